#pragma once

#include "common/result.hpp"

#include <string>
#include <string_view>

namespace tarnwick::pty {

/// Where a session's events go: the host delivers them to the page, tests record them. Called
/// from the sessions' own threads; a failed emit ends that session's output stream.
class EventSink {
  public:
    virtual ~EventSink() = default;
    /// Delivers event `event` with its payload, a compact JSON object.
    virtual Result<void> emit(std::string_view event, std::string payload_json) = 0;
};

} // namespace tarnwick::pty
