#pragma once
// The process environment and the few facts about the user and the process that go with it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {

/// The value of the environment variable `name`; nothing when it is not set or its value is not
/// valid UTF-8.
std::optional<std::string> env_var(std::string_view name);

/// A snapshot of the environment child processes start from, one "NAME=VALUE" entry per variable:
/// the process's own environment in the order the system keeps it; on Windows refreshed with the
/// variables stored in the registry for the machine and then for the user (names matched without
/// regard to case, the user's PATH after the machine's), so that new shells see what the user
/// changed there without the host being restarted.
std::vector<std::string> process_environment();

/// The process's current directory, or nothing when it cannot be determined.
std::optional<std::string> current_directory();

/// The home directory recorded for the current user's account (the password database; on Windows
/// the profile folder), or nothing.
std::optional<std::string> account_home_dir();

} // namespace tarnwick::platform
