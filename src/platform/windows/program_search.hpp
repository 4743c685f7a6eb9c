#pragma once
// Within the Windows implementation: finding a program by the system's rules, a PATH value split
// at ";" outside double quotes and the extensions of a PATHEXT value. Used by the search behind
// `which` and by the start of a child in a pseudo-console.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform::win32 {

/// The extensions a PATHEXT value lists, split at ";", empty pieces dropped, lower-cased; those
/// of ".EXE;.CMD;.BAT;.COM" when there is no value.
std::vector<std::string> executable_extensions(const std::optional<std::string>& pathext);

/// Whether the last component of `program` carries an extension: a "." anywhere but at its start.
bool has_extension(std::string_view program);

/// Whether `program` names a folder of its own (a separator or a drive) rather than a bare name.
bool has_directory(std::string_view program);

/// The first file (not a folder) among the candidates for `program` in the folders of
/// `path_list`, in order; within one folder, each name of `names_in_order` (made from the program
/// by the caller's rule) in turn. The folder is joined as written, with one separator.
std::optional<std::string> search_path(std::string_view path_list,
                                       const std::vector<std::string>& names_in_order);

} // namespace tarnwick::platform::win32
