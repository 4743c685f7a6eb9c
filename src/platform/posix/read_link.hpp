#pragma once
// Within the POSIX implementation: reading a symbolic link.

#include <cstddef>
#include <optional>
#include <string>
#include <unistd.h>

namespace tarnwick::platform::posix {

/// The target of the symbolic link at `path` as the link holds it; none when there is no link to
/// read. The buffer grows until the whole target fits, since the size a link reports may be 0.
inline std::optional<std::string> read_link(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2); // the target may have been cut: try a larger buffer
    }
}

} // namespace tarnwick::platform::posix
