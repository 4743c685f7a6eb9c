#pragma once
// A session's two output threads: the reader takes raw bytes from the terminal and queues them;
// the pump gathers what is queued into batches and emits them as "pty:output" events, then one
// "pty:exit" when the output has ended.

#include "platform/terminal.hpp"
#include "pty/channel.hpp"
#include "pty/credit.hpp"
#include "pty/event_sink.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::pty {

/// The most bytes one read takes from the terminal.
inline constexpr std::size_t read_block_size = 32768;
/// A batch stops taking queued blocks once it holds this many bytes or more.
inline constexpr std::size_t batch_limit = 524288;

/// The body of the reader thread: reads until the terminal's output ends or the pump is gone,
/// waiting before each read while `credit` has no room.
void run_pty_reader(BlockSender sender, platform::PtyReader reader, std::shared_ptr<OutputCredit> credit);

/// The body of the pump thread: emits the queued output of session `id` to `sink` until the
/// channel is closed or an emit fails, then emits "pty:exit".
void run_pty_pump(BlockReceiver receiver, std::shared_ptr<EventSink> sink, std::string id);

/// The "pty:exit" payload of session `id`.
std::string pty_exit_payload(std::string_view id);

} // namespace tarnwick::pty
