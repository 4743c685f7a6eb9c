#pragma once
// Whether a page whose content process has ended is loaded again: a page that keeps losing its
// process would otherwise be reloaded for ever.

#include <chrono>
#include <deque>

namespace tarnwick::webview {

/// Counts the ends of a page's content process: the third within 30 seconds gives up.
class PageRestarts {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int limit = 3;
    static constexpr std::chrono::seconds period{30};

    /// Records an end at `now`; true when the page may be loaded again.
    bool allow(Clock::time_point now);

  private:
    std::deque<Clock::time_point> ends_;
};

} // namespace tarnwick::webview
