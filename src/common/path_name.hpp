#pragma once
// The name a path ends in, as a workspace or a shell entry is named after its folder or program.

#include <string>
#include <string_view>

namespace tarnwick {

/// The last component of a path by Windows path rules ("\" and "/" separate, trailing separators
/// and "." components are ignored), or the whole path when it has no ordinary last name: empty,
/// ending in "..", or only a drive, a root or a share ("C:", "C:\", "\\server\share", "/").
std::string path_leaf_name(std::string_view path);

} // namespace tarnwick
