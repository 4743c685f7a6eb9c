#pragma once
// How far a session's reading may run ahead of what the page has taken in. The page acknowledges
// the bytes its terminal has consumed; while the window's bytes or more are read and not yet
// acknowledged, the reader waits, and the program's own writes then block on the full terminal, as
// they would on any slow terminal. That bounds what a flood can pile up between the terminal and
// the screen. The page may make the window smaller, down to `min_output_window`: it sizes it by
// what its terminal can parse in a short time, since all of that output stands between a key and
// its answer. Until the first acknowledgement nothing waits: a consumer that never acknowledges
// (the headless host, a test's sink) gets the output as fast as it comes.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace tarnwick::pty {

/// Bytes read and not yet acknowledged at which the reader stops reading: three frames of the
/// page's terminal budget. The page acknowledges a frame's batch only once it is parsed, and more
/// output takes about a frame to arrive after that; with two frames the page found its queue
/// short of a full budget at most frames of a flood (a third fewer bytes per frame). A much larger
/// window makes a Ctrl+C in one of eight flooding panes wait seconds for the output already on its
/// way.
inline constexpr std::uint64_t output_window = 768u << 10;
/// The smallest window a page may ask for: two reads, so that output goes on while one is parsed.
inline constexpr std::uint64_t min_output_window = 64u << 10;

class OutputCredit {
  public:
    /// Waits while the window is full, until an acknowledgement or `close` makes room.
    void wait_for_room();
    /// The reader has read `bytes` more.
    void read(std::size_t bytes);
    /// The consumer has taken in `bytes` more (more than are outstanding counts as all of them)
    /// and, when given, wants at most `window` bytes outstanding from now on (held to
    /// `min_output_window` and `output_window`).
    void acknowledge(std::uint64_t bytes, std::optional<std::uint64_t> window = std::nullopt);
    /// Ends every wait for good: the session is going.
    void close();

  private:
    std::mutex mutex_;
    std::condition_variable room_;
    std::uint64_t outstanding_ = 0;
    std::uint64_t window_ = output_window;
    bool acknowledging_ = false;
    bool closed_ = false;
};

/// The session's hold on its credit: dropping it (with the session) closes the credit, so a
/// reader waiting for room goes on, and finds the terminal closed.
class CreditHold {
  public:
    explicit CreditHold(std::shared_ptr<OutputCredit> credit) : credit_(std::move(credit)) {}
    CreditHold(CreditHold&&) noexcept = default;
    CreditHold& operator=(CreditHold&&) = delete;
    ~CreditHold() {
        if (credit_) {
            credit_->close();
        }
    }
    OutputCredit& operator*() const { return *credit_; }

  private:
    std::shared_ptr<OutputCredit> credit_;
};

} // namespace tarnwick::pty
