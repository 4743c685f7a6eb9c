#pragma once
// Within the Windows implementation: a program's command line, the one text a new process gets
// and splits into its arguments itself.

#include <string>

namespace tarnwick::platform::win32 {

/// `argument` as one argument of a command line, quoted by the rules programs use to split their
/// command line, and only when it needs quotes.
std::wstring quoted_argument(const std::wstring& argument);

} // namespace tarnwick::platform::win32
