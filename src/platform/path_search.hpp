#pragma once
// The system's rule for finding a program by name in a search path.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::platform {

/// Searches the directories of `path_list` (a PATH value, split by the system's rule, empty
/// entries skipped) in order for `program` and gives the first candidate that is an executable
/// file, as the directory joined with the name. Nothing when there is no match.
std::optional<std::string> find_executable(std::string_view program, std::string_view path_list);

} // namespace tarnwick::platform
