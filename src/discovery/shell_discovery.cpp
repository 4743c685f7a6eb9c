/*
 * Finds the shell to start, the directory to start in and the shells on offer, asking the platform
 * layer afresh on every call. default_shell tries pwsh and then powershell on PATH before falling
 * back to the system shell. list_shells walks a fixed candidate table and skips any path already
 * listed, comparing ASCII letters without case. When nothing is found, it falls back to
 * default_shell, so the list is never empty.
 */
#include "discovery/shell_discovery.hpp"

#include "common/ascii_case.hpp"
#include "common/path_name.hpp"
#include "common/text.hpp"
#include "platform/discovery.hpp"
#include "platform/env.hpp"

#include <algorithm>

namespace tarnwick::discovery {

std::string default_shell() {
    // Order matters: when both are on PATH, pwsh is returned.
    for (const char* candidate : {"pwsh", "powershell"}) {
        if (auto found = platform::which(candidate)) {
            return std::move(*found);
        }
    }
    return platform::system_shell();
}

std::string home_dir() {
    if (auto home = platform::user_home_dir()) {
        return path_to_plain_string(*home);
    }
    if (auto cwd = platform::current_directory()) {
        return path_to_plain_string(*cwd);
    }
    return ".";
}

std::string path_to_plain_string(std::string_view path) {
    std::string text = to_utf8_lossy(path);
    // Only one leading copy is removed, unlike clean_cwd, which strips repeats; "\\?\C:\Tools"
    // becomes "C:\Tools".
    constexpr std::string_view verbatim_prefix = "\\\\?\\";
    if (text.starts_with(verbatim_prefix)) {
        text.erase(0, verbatim_prefix.size());
    }
    return text;
}

namespace {

/// Appends the entry unless a listed entry has the same path, ASCII letters compared without case.
void push_unique_shell(std::vector<ShellEntry>& shells, std::string name, std::string path) {
    // Compared by path, not name, so two candidates that resolve to the same file keep only the
    // one earlier in the table.
    const bool listed = std::ranges::any_of(
        shells, [&](const ShellEntry& entry) { return equal_ignoring_ascii_case(entry.path, path); });
    if (!listed) {
        shells.push_back(ShellEntry{std::move(name), std::move(path)});
    }
}

} // namespace

std::vector<ShellEntry> list_shells() {
    struct Candidate {
        std::string_view program;
        std::string_view name;
    };
    constexpr Candidate candidates[] = {
        {"pwsh", "PowerShell 7 (pwsh)"},
        {"powershell", "Windows PowerShell"},
        {"cmd", "命令提示符 (cmd)"},
        {"git-bash", "Git Bash"},
        {"wsl", "WSL"},
        {"nu", "Nushell"},
    };
    std::vector<ShellEntry> shells;
    for (const Candidate& candidate : candidates) {
        auto found = platform::which(candidate.program);
        if (found) {
            push_unique_shell(shells, std::string(candidate.name), std::move(*found));
        } else if (candidate.program == "git-bash") {
            // bash stands in for Git Bash only when there is none; a Git Bash dropped as a
            // duplicate does not bring bash in.
            if (auto bash = platform::which("bash")) {
                push_unique_shell(shells, "bash", std::move(*bash));
            }
        }
    }
    // Reached only when no candidate, not even bash, was found; the entry is named by the leaf of
    // the fallback's path.
    if (shells.empty()) {
        std::string fallback = default_shell();
        std::string name = path_leaf_name(to_utf8_lossy(fallback));
        shells.push_back(ShellEntry{std::move(name), std::move(fallback)});
    }
    return shells;
}

} // namespace tarnwick::discovery
