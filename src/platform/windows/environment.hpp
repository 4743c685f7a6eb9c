#pragma once
// Environment entries ("NAME=VALUE") by the rules of Windows, where variable names are matched
// without regard to case. Used for the base environment of child processes.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform::win32 {

/// The name of an entry: up to its first "=" after the first character (names such as "=C:", which
/// hold a drive's current directory, begin with one).
std::string_view variable_name(std::string_view entry);

/// Whether two variable names are the same by the system's rule: compared without regard to case.
bool same_variable_name(std::string_view a, std::string_view b);

/// Sets `name` to `value`: an entry of the same name replaces the old one in its place, and the name
/// takes the letter case given here; a new name is appended.
void set_variable(std::vector<std::string>& entries, std::string_view name, std::string_view value);

} // namespace tarnwick::platform::win32
