/*
 * An unset or non-UTF-8 PATH, or no match, gives nothing; a found path is turned into UTF-8
 * lossily.
 */
#include "platform/discovery.hpp"

#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/path_search.hpp"

namespace tarnwick::platform {

std::optional<std::string> which(std::string_view program) {
    const auto path = env_var("PATH");
    if (!path) {
        return std::nullopt;
    }
    auto found = find_executable(program, *path);
    if (!found) {
        return std::nullopt;
    }
    return to_utf8_lossy(*found);
}

} // namespace tarnwick::platform
