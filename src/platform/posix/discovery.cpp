/*
 * Finds the user's shell, falling back to /bin/sh, and the user's home directory.
 */
#include "platform/discovery.hpp"

#include "platform/env.hpp"
#include "platform/file_info.hpp"

namespace tarnwick::platform {

std::string system_shell() {
    if (auto shell = env_var("SHELL")) {
        return std::move(*shell);
    }
    return "/bin/sh";
}

std::optional<std::string> user_home_dir() {
    // HOME is tried before the account's record, and each counts only if it is an existing
    // directory.
    for (auto candidate : {env_var("HOME"), account_home_dir()}) {
        if (candidate && is_directory(*candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tarnwick::platform
