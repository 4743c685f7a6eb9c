/*
 * Finds a program's file the way Windows does: PATH is split into folders, each folder is tried
 * with each candidate name in the caller's order, and the first executable file wins. The
 * extensions of PATHEXT are split and lower-cased by Unicode rules, ready for building those
 * names.
 */
#include "platform/windows/program_search.hpp"

#include "platform/file_info.hpp"
#include "platform/windows/win32.hpp"

#include <algorithm>

namespace tarnwick::platform::win32 {
namespace {

// Used only when PATHEXT is unset; a value that is set but empty yields no extensions at all.
constexpr std::string_view default_extensions = ".EXE;.CMD;.BAT;.COM";

/// `text` lower-cased by the Unicode rules.
std::string lower_case(std::string_view text) {
    std::wstring units = wide(text);
    if (!units.empty()) {
        ::CharLowerBuffW(units.data(), static_cast<DWORD>(units.size()));
    }
    return narrow(units);
}

/// The directories of a PATH value: split at ";" except between double quotes, every double quote
/// removed, empty entries skipped.
std::vector<std::string> path_directories(std::string_view path_list) {
    std::vector<std::string> directories;
    std::string current;
    bool quoted = false;
    for (const char c : path_list) {
        // A quote toggles quoting, so "C:\a;b" stays one folder, C:\a;b, with its quotes dropped.
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            if (!current.empty()) {
                directories.push_back(std::move(current));
            }
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        directories.push_back(std::move(current));
    }
    return directories;
}

std::string joined(std::string_view dir, std::string_view name) {
    std::string path(dir);
    // dir is never empty here, since path_directories drops empty entries; a trailing slash of
    // either kind is kept rather than doubled.
    if (path.back() != '\\' && path.back() != '/') {
        path.push_back('\\');
    }
    path.append(name);
    return path;
}

} // namespace

std::vector<std::string> executable_extensions(const std::optional<std::string>& pathext) {
    const std::string_view list = pathext ? std::string_view(*pathext) : default_extensions;
    std::vector<std::string> extensions;
    // start can pass the end by one after a trailing ';'. For ".EXE;;.BAT;" the pieces are .exe
    // and .bat, and the empty ones are skipped.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (end > start) {
            extensions.push_back(lower_case(list.substr(start, end - start)));
        }
        start = end + 1;
    }
    return extensions;
}

bool has_extension(std::string_view program) {
    const std::size_t separator = program.find_last_of("\\/");
    const std::string_view leaf =
        separator == std::string_view::npos ? program : program.substr(separator + 1);
    // The search for '.' starts at 1, so ".profile" has no extension and "a.b" has one; ".." would
    // count, so it is excluded outright.
    return !leaf.empty() && leaf != ".." && leaf.find('.', 1) != std::string_view::npos;
}

bool has_directory(std::string_view program) {
    return program.find_first_of("\\/:") != std::string_view::npos;
}

std::optional<std::string> search_path(std::string_view path_list,
                                       const std::vector<std::string>& names_in_order) {
    // Folders outrank names: every name is tried in the first folder before any name in the next.
    for (const std::string& dir : path_directories(path_list)) {
        for (const std::string& name : names_in_order) {
            std::string candidate = joined(dir, name);
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::platform::win32
