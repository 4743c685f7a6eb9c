#pragma once
// Whether each pane's shell still runs, the directory it stands in and how many programs it has
// started that are still running.

#include "host/app_state.hpp"
#include "platform/process_info.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::host {

struct PaneProcessInfo {
    std::string id;
    bool alive = false;
    std::optional<std::string> cwd;
    std::optional<std::string> cwd_name;
    std::uint32_t children = 0;
};

/// The shell's current directory as text: invalid UTF-8 replaced by U+FFFD, every leading "\\?\"
/// removed, then Unicode white space trimmed; nothing when that leaves nothing.
std::optional<std::string> clean_cwd(std::string_view raw);

/// The number of processes whose parent is `pid`, leaving out console hosts and the like.
std::uint32_t count_children(std::uint32_t pid, std::span<const platform::ProcessEntry> processes);

/// One entry per id asked, in the order asked, from a copy of `process_ids` taken under its lock.
std::vector<PaneProcessInfo> pane_process_info(AppState& state, const std::vector<std::string>& ids);

/// The entries as a compact JSON array with the keys id, alive, cwd, cwdName, children.
std::string serialize_pane_process_info(std::span<const PaneProcessInfo> entries);

} // namespace tarnwick::host
