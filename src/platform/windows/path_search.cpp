#include "platform/path_search.hpp"

#include "platform/env.hpp"
#include "platform/file_info.hpp"
#include "platform/windows/win32.hpp"

#include <vector>

namespace tarnwick::platform {
namespace {

constexpr std::string_view default_extensions = ".EXE;.CMD;.BAT;.COM";

/// `text` lower-cased by the Unicode rules.
std::string lower_case(std::string_view text) {
    std::wstring units = win32::wide(text);
    if (!units.empty()) {
        ::CharLowerBuffW(units.data(), static_cast<DWORD>(units.size()));
    }
    return win32::narrow(units);
}

/// The extensions to try, from PATHEXT: split at ";", empty pieces dropped, lower-cased.
std::vector<std::string> executable_extensions() {
    const std::string list = env_var("PATHEXT").value_or(std::string(default_extensions));
    std::vector<std::string> extensions;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (end > start) {
            extensions.push_back(lower_case(std::string_view(list).substr(start, end - start)));
        }
        start = end + 1;
    }
    return extensions;
}

/// The directories of a PATH value: split at ";" except between double quotes, every double quote
/// removed, empty entries skipped.
std::vector<std::string> path_directories(std::string_view path_list) {
    std::vector<std::string> directories;
    std::string current;
    bool quoted = false;
    for (const char c : path_list) {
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

/// Whether the last component of `program` carries an extension: a "." anywhere but at its start.
bool has_extension(std::string_view program) {
    const std::size_t separator = program.find_last_of("\\/");
    const std::string_view leaf = separator == std::string_view::npos ? program : program.substr(separator + 1);
    return !leaf.empty() && leaf != ".." && leaf.find('.', 1) != std::string_view::npos;
}

std::string joined(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (path.back() != '\\' && path.back() != '/') {
        path.push_back('\\');
    }
    path.append(name);
    return path;
}

} // namespace

std::optional<std::string> find_executable(std::string_view program, std::string_view path_list) {
    const bool named_with_extension = has_extension(program);
    const std::vector<std::string> extensions = named_with_extension ? std::vector<std::string>{""}
                                                                     : executable_extensions();
    for (const std::string& dir : path_directories(path_list)) {
        for (const std::string& extension : extensions) {
            std::string candidate = joined(dir, program) + extension;
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::platform
