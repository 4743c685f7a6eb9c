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

/// A snapshot of the whole process environment, one "NAME=VALUE" entry per variable, in the
/// order the system keeps them. Child processes start from this.
std::vector<std::string> process_environment();

/// The process's current directory, or nothing when it cannot be determined.
std::optional<std::string> current_directory();

/// The home directory recorded for the current user in the account database, or nothing.
std::optional<std::string> account_home_dir();

} // namespace tarnwick::platform
