#pragma once

#include <string_view>

namespace tarnwick::platform {

/// The operating system's name as reported to the page: "linux" or "windows".
std::string_view os_name();

} // namespace tarnwick::platform
