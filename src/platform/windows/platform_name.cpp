/*
 * Gives the fixed operating-system name this Windows build reports.
 */
#include "platform/platform_name.hpp"

namespace tarnwick::platform {

std::string_view os_name() { return "windows"; }

} // namespace tarnwick::platform
