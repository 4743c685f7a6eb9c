#include "platform/discovery.hpp"

#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/file_info.hpp"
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

std::string system_shell() {
    if (auto shell = env_var("SHELL")) {
        return std::move(*shell);
    }
    return "/bin/sh";
}

std::optional<std::string> user_home_dir() {
    for (auto candidate : {env_var("HOME"), account_home_dir()}) {
        if (candidate && is_directory(*candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::platform
