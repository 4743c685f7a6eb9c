#pragma once
// What the file system says about one path, links followed.

#include <string_view>

namespace tarnwick::platform {

/// True when `path` names an existing directory (links followed).
bool is_directory(std::string_view path);

/// True when `path` names a regular file (links followed) that this process may execute.
bool is_executable_file(std::string_view path);

} // namespace tarnwick::platform
