#pragma once
// Handing an address to the desktop's default program for it.

#include "common/result.hpp"

#include <string_view>

namespace tarnwick::platform {

/// Starts the system's opener for addresses with `url` as its one argument and the host's
/// environment: "xdg-open" on Linux, "rundll32" "url.dll,FileProtocolHandler" on Windows. Nothing
/// waits for it and it leaves no zombie behind. Fails, with the system's error text alone, when the
/// program cannot be started.
Result<void> open_in_default_program(std::string_view url);

} // namespace tarnwick::platform
