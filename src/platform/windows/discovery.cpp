/*
 * Finds the shell in COMSPEC, or falls back to cmd.exe, and the home folder in USERPROFILE and
 * then HOME, taking the first that names an existing folder.
 */
#include "platform/discovery.hpp"

#include "platform/env.hpp"
#include "platform/file_info.hpp"

namespace tarnwick::platform {

std::string system_shell() {
    if (auto shell = env_var("COMSPEC")) {
        return std::move(*shell);
    }
    return "cmd.exe";
}

std::optional<std::string> user_home_dir() {
    for (auto candidate : {env_var("USERPROFILE"), env_var("HOME")}) {
        if (candidate && is_directory(*candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::platform
