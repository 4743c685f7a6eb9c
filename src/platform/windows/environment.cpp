/*
 * Looks up and replaces "NAME=VALUE" entries, comparing names by the system's ordinal, case-blind
 * comparison of their UTF-16 forms.
 */
#include "platform/windows/environment.hpp"

#include "platform/windows/win32.hpp"

#include <algorithm>

namespace tarnwick::platform::win32 {

std::string_view variable_name(std::string_view entry) {
    // Searching from the second character keeps a leading "=" in the name: "=C:=C:\x" gives "=C:".
    // An entry with no "=" is all name.
    const std::size_t equals = entry.find('=', 1);
    return entry.substr(0, equals);
}

bool same_variable_name(std::string_view a, std::string_view b) {
    const std::wstring left = wide(a);
    const std::wstring right = wide(b);
    return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                  static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

void set_variable(std::vector<std::string>& entries, std::string_view name, std::string_view value) {
    std::string entry = std::string(name) + "=" + std::string(value);
    // Only the first entry with a matching name is replaced; a later one that differs only in case
    // stays.
    const auto found = std::ranges::find_if(entries, [&](const std::string& existing) {
        return same_variable_name(variable_name(existing), name);
    });
    if (found != entries.end()) {
        *found = std::move(entry);
    } else {
        entries.push_back(std::move(entry));
    }
}

} // namespace tarnwick::platform::win32
