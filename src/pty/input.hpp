#pragma once
// A session's input, written in the order it was asked for. What the terminal takes at once is
// written on the calling thread (the main thread, for a keystroke); whatever it cannot take yet
// goes to a writer thread of the session's own, so a program that does not read its input (a
// paste into `sleep`) never holds up the window or the other sessions.

#include "common/result.hpp"
#include "platform/terminal.hpp"

#include <functional>
#include <memory>
#include <string>

namespace tarnwick::pty {

/// Told the outcome of one write, once: on the calling thread when the terminal took every byte
/// at once, otherwise later, on the session's writer thread. The error texts are
/// "写入 PTY 失败: {}" and "刷新 PTY 失败: {}".
using WriteDone = std::function<void(Result<void>)>;

namespace detail {
struct InputState;
}

class SessionInput {
  public:
    /// `thread_name` names the writer thread whenever one is needed.
    SessionInput(platform::PtyWriter writer, std::string thread_name);
    SessionInput(SessionInput&&) noexcept = default;
    SessionInput& operator=(SessionInput&&) noexcept = default;

    /// Writes every byte of `data` after everything written before it, then flushes. Writes still
    /// waiting when the terminal's master side is dropped fail.
    void write(std::string data, WriteDone done);

  private:
    std::shared_ptr<detail::InputState> state_;
};

} // namespace tarnwick::pty
