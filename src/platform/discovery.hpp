#pragma once
// The operating system's part of finding shells and the user's home: the search of PATH by the
// system's rules, the system's own shell, and the home directory the user's account names. Nothing
// is cached: every call reads the environment and the file system afresh.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::platform {

/// The first executable file named `program` in the directories of PATH (see find_executable),
/// as the directory joined with the name (what is not UTF-8 becomes U+FFFD); nothing when PATH is
/// not set or nothing matches.
std::optional<std::string> which(std::string_view program);

/// The shell to start when no PowerShell is found: the system's command interpreter on Windows
/// (COMSPEC, as it stands, also when it is empty, else "cmd.exe"); elsewhere the user's login
/// shell (SHELL, on the same terms, else "/bin/sh").
std::string system_shell();

/// The user's home directory, each candidate only when it names an existing directory: on Windows
/// USERPROFILE, then HOME; elsewhere HOME, then the account database's entry. Nothing when none
/// does.
std::optional<std::string> user_home_dir();

} // namespace tarnwick::platform
