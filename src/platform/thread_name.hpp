#pragma once

#include <string_view>

namespace tarnwick::platform {

/// Names the calling thread for debuggers and process listings. The system may keep only the
/// first bytes of the name (15 on Linux); the rest is cut off.
void set_current_thread_name(std::string_view name);

} // namespace tarnwick::platform
