/*
 * Finds the last name in a path by Windows path rules. prefix_length first skips a drive, share,
 * verbatim or device prefix so that it is never taken for a name. path_leaf_name then walks the
 * remaining components with component_end, skipping runs of separators and "." components, and
 * keeps the last one. When no component is left, or the last one is "..", the whole path is
 * returned unchanged.
 */
#include "common/path_name.hpp"

#include <optional>

namespace tarnwick {
namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

/// The end of the component that begins at `pos`.
std::size_t component_end(std::string_view path, std::size_t pos) {
    while (pos < path.size() && !is_separator(path[pos])) {
        ++pos;
    }
    return pos;
}

/// The length of a Windows path prefix: a drive ("C:"), a share ("\\server\share"), or a verbatim
/// or device form ("\\?\C:", "\\?\UNC\server\share", "\\.\device").
std::size_t prefix_length(std::string_view path) {
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
            const std::string_view rest = path.substr(4);
            if (path[2] == '?' && rest.size() >= 4 && rest.substr(0, 3) == "UNC" && is_separator(rest[3])) {
                // Offset 8 is just past the eight characters of "\\?\UNC\", where the server name
                // starts; "\\?\UNC\srv\share\x" gives 17, the end of "share", so "x" is the first
                // name.
                const std::size_t server_end = component_end(path, 8);
                return server_end < path.size() ? component_end(path, server_end + 1) : server_end;
            }
            if (path[2] == '?' && rest.size() >= 2 && rest[1] == ':') {
                return 6;
            }
            return component_end(path, 4);
        }
        // For a plain share, "\\srv\share\dir" gives 11, so "dir" is the first name; with no
        // separator after the server, the prefix ends with the server.
        const std::size_t server_end = component_end(path, 2);
        return server_end < path.size() ? component_end(path, server_end + 1) : server_end;
    }
    const bool drive_letter = path.size() >= 2 && path[1] == ':' &&
                              ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive_letter ? 2 : 0;
}

} // namespace

std::string path_leaf_name(std::string_view path) {
    std::optional<std::string_view> last; // the last component that is not "."
    for (std::size_t pos = prefix_length(path); pos < path.size();) {
        if (is_separator(path[pos])) {
            ++pos;
            continue;
        }
        const std::size_t end = component_end(path, pos);
        const std::string_view component = path.substr(pos, end - pos);
        if (component != ".") {
            last = component;
        }
        pos = end;
    }
    // Nothing after the prefix, as in "C:\" or "/", or a path ending in "..", leaves no ordinary
    // name to return.
    if (!last || *last == "..") {
        return std::string(path);
    }
    return std::string(*last);
}

} // namespace tarnwick
