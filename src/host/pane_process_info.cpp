/*
 * Answers the pane_process_info command. For each id asked, it takes the process id recorded at
 * spawn and asks the platform whether that process lives, where it stands and how many children it
 * has, then writes the answers as JSON. The full process list is fetched at most once per request,
 * and only when listing some live pid's children directly fails. An id with no recorded process
 * gets an entry with alive false, no directory and zero children.
 */
#include "host/pane_process_info.hpp"

#include "common/json_text.hpp"
#include "common/path_name.hpp"
#include "common/text.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace tarnwick::host {
namespace {

/// Helpers of the console that are the shell's children without being programs the user started,
/// by their program files' names.
constexpr std::string_view not_counted[] = {"conhost.exe", "timeout.exe", "openconsole.exe", "conemu.exe"};

/// `processes` gives the system's process list, scanned once for all the panes of one request and
/// only where the system cannot list a process's children directly.
template <class Processes>
PaneProcessInfo probe(const std::string& id, std::uint32_t pid, Processes&& processes) {
    PaneProcessInfo info;
    info.id = id;
    info.alive = platform::process_alive(pid);
    // The directory is looked up whether or not the process is alive.
    if (const auto raw = platform::process_cwd(pid)) {
        info.cwd = clean_cwd(*raw);
    }
    if (info.cwd) {
        info.cwd_name = path_leaf_name(*info.cwd);
    }
    // Children are counted only for a live process, and a dead one keeps 0. processes() runs only
    // when the direct child listing fails.
    if (info.alive) {
        const auto children = platform::child_processes(pid);
        info.children = count_children(pid, children ? *children : processes());
    }
    return info;
}

void append_optional_string(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        append_json_string(out, *text);
    } else {
        out += "null";
    }
}

} // namespace

std::optional<std::string> clean_cwd(std::string_view raw) {
    std::string text = to_utf8_lossy(raw);
    constexpr std::string_view verbatim_prefix = "\\\\?\\";
    std::size_t start = 0;
    // Loops, so a doubled prefix goes too: "\\?\\\?\C:\x" gives "C:\x".
    while (std::string_view(text).substr(start).starts_with(verbatim_prefix)) {
        start += verbatim_prefix.size();
    }
    const std::string_view trimmed = trim_unicode_space(std::string_view(text).substr(start));
    // A text of only prefixes or white space counts as no directory; cwd and cwdName then
    // serialise as null.
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

std::uint32_t count_children(std::uint32_t pid, std::span<const platform::ProcessEntry> processes) {
    std::uint32_t count = 0;
    for (const auto& process : processes) {
        // Example: for pid 40 with children pwsh.exe and conhost.exe, the count is 1, provided
        // runs_program_file matches conhost.exe against its entry.
        const bool excluded = std::ranges::any_of(not_counted, [&](std::string_view name) {
            return platform::runs_program_file(process.name, name);
        });
        if (process.parent == pid && !excluded) {
            ++count;
        }
    }
    return count;
}

std::vector<PaneProcessInfo> pane_process_info(AppState& state, const std::vector<std::string>& ids) {
    // The map is copied so its lock is not held while the system is asked about each process.
    const ProcessIds::Map pids = state.process_ids.copy();
    std::optional<std::vector<platform::ProcessEntry>> processes;
    // Filled lazily, so one scan serves every pane of the request, and no scan happens when every
    // live pane's children can be listed directly.
    const auto listed = [&]() -> const std::vector<platform::ProcessEntry>& {
        if (!processes) {
            processes = platform::running_processes();
        }
        return *processes;
    };
    std::vector<PaneProcessInfo> entries;
    entries.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto found = pids.find(id);
        if (found != pids.end()) {
            entries.push_back(probe(id, found->second, listed));
        } else {
            entries.emplace_back().id = id; // never started, or killed: nothing to ask
        }
    }
    return entries;
}

std::string serialize_pane_process_info(std::span<const PaneProcessInfo> entries) {
    std::string out = "[";
    for (const auto& entry : entries) {
        // out starts as "[", so a size above 1 means an entry is already written and a comma is
        // due.
        if (out.size() > 1) {
            out += ',';
        }
        out += "{\"id\":";
        append_json_string(out, entry.id);
        out += entry.alive ? ",\"alive\":true,\"cwd\":" : ",\"alive\":false,\"cwd\":";
        append_optional_string(out, entry.cwd);
        out += ",\"cwdName\":";
        append_optional_string(out, entry.cwd_name);
        out += ",\"children\":";
        out += std::to_string(entry.children);
        out += '}';
    }
    out += ']';
    return out;
}

} // namespace tarnwick::host
