#pragma once
// What the system tells about other processes: whether one still runs, the directory it stands
// in, its children, and the list of running processes with their parents.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {

/// Whether the process exists and has not ended. A process that has ended but has not been
/// waited for yet (a zombie) has ended. On Windows the exit code decides: 259 (STILL_ACTIVE) is
/// running, also for a process that ended with that code.
bool process_alive(std::uint32_t pid);

/// The process's current directory as the system gives it, or nothing when it cannot be read: the
/// process has ended or belongs to another user. On Linux the link's bytes (not necessarily UTF-8),
/// and a directory that has been removed is given by the path it had, without any mark the system
/// adds for that; on Windows the text of the process's parameters, with the trailing separator the
/// system keeps.
std::optional<std::string> process_cwd(std::uint32_t pid);

/// One running process.
struct ProcessEntry {
    std::uint32_t pid = 0;
    std::uint32_t parent = 0;
    std::string name; // the executable's name as the system keeps it (15 bytes at most on Linux)
};

/// Every running process of the system, from one scan; processes that have ended are left out.
/// Empty when the list cannot be read.
std::vector<ProcessEntry> running_processes();

/// The running children of process `pid`, when the system lists them without a scan of every
/// process (Linux: /proc/<pid>/task/<tid>/children); nothing where it does not (Windows, or a
/// kernel without those files), and then `running_processes` has them. Empty when `pid` has ended.
std::optional<std::vector<ProcessEntry>> child_processes(std::uint32_t pid);

/// Whether a process of this name (as `ProcessEntry::name` holds it) runs the program file
/// `file_name`, an ASCII name written as on Windows ("timeout.exe"); letters match in either case.
/// Where programs carry no ".exe" ending, "timeout" runs "timeout.exe" as well.
bool runs_program_file(std::string_view process_name, std::string_view file_name);

} // namespace tarnwick::platform
