#pragma once
// Test support: the system's own words for a failure, which the host passes on after its prefix.

#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/windows/win32.hpp"
#endif

namespace tarnwick::testing {

/// Error codes of Windows that the tests expect, by name.
namespace windows_error {
inline constexpr unsigned long file_not_found = 2;
inline constexpr unsigned long path_not_found = 3;
inline constexpr unsigned long access_denied = 5;
inline constexpr unsigned long invalid_handle = 6;
inline constexpr unsigned long already_exists = 183;
} // namespace windows_error

/// The system's text for a failure: on POSIX systems `posix` as it stands, on Windows the
/// system's text for the error `windows_code`, as the platform layer words it.
inline std::string system_text([[maybe_unused]] std::string_view posix,
                               [[maybe_unused]] unsigned long windows_code) {
#ifdef _WIN32
    return platform::win32::error_text(windows_code);
#else
    return std::string(posix);
#endif
}

} // namespace tarnwick::testing
