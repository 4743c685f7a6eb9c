#pragma once
// Finding shells: the default shell, the home directory and the list of known shells on PATH,
// built on the platform's search of PATH and its stand-ins for the user's shell and home. Nothing
// is cached: every call reads the environment and the file system afresh.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::discovery {

/// The program to start when none is named: pwsh or powershell when found on PATH, else the
/// system's shell (see platform::system_shell).
std::string default_shell();

/// The user's home directory (see platform::user_home_dir); then the current directory; then
/// ".". Each as path_to_plain_string gives it.
std::string home_dir();

/// `path` as UTF-8 text (bytes that are not UTF-8 become U+FFFD) without a leading "\\?\".
std::string path_to_plain_string(std::string_view path);

/// One entry of the `list_shells` answer.
struct ShellEntry {
    std::string name;
    std::string path;
};

/// The known shells found on PATH, in the order of the candidate table; the default shell alone
/// when none is found.
std::vector<ShellEntry> list_shells();

} // namespace tarnwick::discovery
