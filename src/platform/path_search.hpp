#pragma once
// The system's rule for finding a program by name in a search path.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::platform {

/// Searches the directories of `path_list` (a PATH value, split by the system's rule, empty
/// entries skipped) in order for `program` and gives the first candidate that is an executable
/// file, as the directory joined with the name. Nothing when there is no match.
/// On Windows the list is split at ";" outside double quotes (which are removed), a name without
/// an extension is tried with each extension of PATHEXT in turn (lower-cased; ".EXE;.CMD;.BAT;.COM"
/// when it is not set) in each directory, and any file that is not a directory matches. Elsewhere
/// it is split at ":" and a match is an executable regular file.
std::optional<std::string> find_executable(std::string_view program, std::string_view path_list);

} // namespace tarnwick::platform
