#pragma once
// The operating system's part of finding shells and the user's home: the search of PATH by the
// system's rules, the system's own shell, and the home directory the user's account names. Nothing
// is cached: every call reads the environment and the file system afresh.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::platform {

/// The first executable file named `program` in the directories of PATH, as the directory joined
/// with the name (bytes that are not UTF-8 become U+FFFD); nothing when PATH is not set or nothing
/// matches.
std::optional<std::string> which(std::string_view program);

/// The shell to start when no PowerShell is found: the user's login shell (SHELL, as it stands,
/// also when it is empty), else "/bin/sh".
std::string system_shell();

/// The user's home directory: HOME, then the account database's entry, each only when it names
/// an existing directory; nothing when neither does.
std::optional<std::string> user_home_dir();

} // namespace tarnwick::platform
