/*
 * Quotes one argument for a Windows command line so that the receiving program's usual splitting
 * rules give it back unchanged, adding quotes only for empty text, blanks or quotes.
 */
#include "platform/windows/command_line.hpp"

namespace tarnwick::platform::win32 {

std::wstring quoted_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes are doubled because the closing quote follows them: `a b\` becomes `"a
    // b\\"`.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

} // namespace tarnwick::platform::win32
