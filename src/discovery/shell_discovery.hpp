#pragma once
// Finding shells: the default shell, the home directory and the search of PATH. Nothing is
// cached: every call reads the environment and the file system afresh.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::host {

/// The first executable file named `program` in the directories of PATH, as the directory joined
/// with the name; nothing when PATH is not set or nothing matches.
std::optional<std::string> which(std::string_view program);

/// The program to start when none is named: pwsh or powershell when found on PATH, else the
/// user's login shell (SHELL, as it stands), else "/bin/sh".
std::string default_shell();

/// The user's home directory: HOME, then the account database's entry, each only when it names
/// an existing directory; then the current directory; then ".".
std::string home_dir();

/// `path` as UTF-8 text (bytes that are not UTF-8 become U+FFFD) without a leading "\\?\".
std::string path_to_plain_string(std::string_view path);

} // namespace tarnwick::host
