/*
 * Finds the first directory in a colon-separated list that holds an executable named `program`,
 * joining each directory and the name with one '/' and testing the result with is_executable_file.
 */
#include "platform/path_search.hpp"

#include "platform/file_info.hpp"

namespace tarnwick::platform {

std::optional<std::string> find_executable(std::string_view program, std::string_view path_list) {
    std::string candidate;
    while (!path_list.empty()) {
        const std::size_t colon = path_list.find(':');
        const std::string_view dir = path_list.substr(0, colon);
        path_list = colon == std::string_view::npos ? std::string_view{} : path_list.substr(colon + 1);
        // Empty entries, as in "a::b" or a leading colon, are skipped, so `candidate.back()` below
        // always has a character.
        if (dir.empty()) {
            continue;
        }
        candidate.assign(dir);
        if (candidate.back() != '/') {
            candidate.push_back('/');
        }
        candidate.append(program);
        if (is_executable_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::platform
