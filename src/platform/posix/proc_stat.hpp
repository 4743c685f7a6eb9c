#pragma once
// Within the POSIX implementation: what /proc tells about each process, for the process services
// and for hanging up a terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform::posix {

/// The fields of /proc/<pid>/stat that the host uses.
struct ProcStat {
    std::string name;
    char state = '?';
    std::uint32_t parent = 0;
    std::uint32_t session = 0;

    /// Ended but not yet waited for (a zombie), or on its way out.
    bool ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

/// The stat fields of process `pid` (its id as text), or nothing when it is gone.
std::optional<ProcStat> read_proc_stat(std::string_view pid);

/// The content of a small /proc file, or nothing when it cannot be read.
std::optional<std::string> read_proc_file(const std::string& path);

/// The ids of every process the system lists now, as text (the names of /proc's process folders).
std::vector<std::string> listed_process_ids();

} // namespace tarnwick::platform::posix
