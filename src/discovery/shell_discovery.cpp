#include "discovery/shell_discovery.hpp"

#include "common/text.hpp"
#include "platform/env.hpp"
#include "platform/file_info.hpp"
#include "platform/path_search.hpp"

namespace tarnwick::host {

std::optional<std::string> which(std::string_view program) {
    const auto path = platform::env_var("PATH");
    if (!path) {
        return std::nullopt;
    }
    auto found = platform::find_executable(program, *path);
    if (!found) {
        return std::nullopt;
    }
    return to_utf8_lossy(*found);
}

std::string default_shell() {
    for (const char* candidate : {"pwsh", "powershell"}) {
        if (auto found = which(candidate)) {
            return std::move(*found);
        }
    }
    if (auto shell = platform::env_var("SHELL")) {
        return std::move(*shell);
    }
    return "/bin/sh";
}

std::string home_dir() {
    for (auto candidate : {platform::env_var("HOME"), platform::account_home_dir()}) {
        if (candidate && platform::is_directory(*candidate)) {
            return path_to_plain_string(*candidate);
        }
    }
    if (auto cwd = platform::current_directory()) {
        return path_to_plain_string(*cwd);
    }
    return ".";
}

std::string path_to_plain_string(std::string_view path) {
    std::string text = to_utf8_lossy(path);
    constexpr std::string_view verbatim_prefix = "\\\\?\\";
    if (text.starts_with(verbatim_prefix)) {
        text.erase(0, verbatim_prefix.size());
    }
    return text;
}

} // namespace tarnwick::host
