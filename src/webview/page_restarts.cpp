/*
 * Slides a 30-second window over recorded process ends and refuses the reload once it holds three.
 */
#include "webview/page_restarts.hpp"

namespace tarnwick::webview {

bool PageRestarts::allow(Clock::time_point now) {
    while (!ends_.empty() && now - ends_.front() >= period) {
        ends_.pop_front();
    }
    ends_.push_back(now);
    // With ends at 0 s, 10 s and 20 s, the third is refused; at 45 s the ends at 0 s and 10 s are
    // dropped, leaving two, so the reload is allowed.
    return ends_.size() < static_cast<std::size_t>(limit);
}

} // namespace tarnwick::webview
