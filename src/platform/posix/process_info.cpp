#include "platform/process_info.hpp"

#include "platform/posix/proc_stat.hpp"

#include <charconv>
#include <unistd.h>

namespace tarnwick::platform {

using posix::read_proc_stat;

bool process_alive(std::uint32_t pid) {
    const auto stat = read_proc_stat(std::to_string(pid));
    return stat && !stat->ended();
}

std::optional<std::string> process_cwd(std::uint32_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2); // the target may have been cut: try a larger buffer
    }
}

std::vector<ProcessEntry> running_processes() {
    std::vector<ProcessEntry> processes;
    for (const std::string& id : posix::listed_process_ids()) {
        std::uint32_t pid = 0;
        if (std::from_chars(id.data(), id.data() + id.size(), pid).ec != std::errc{}) {
            continue;
        }
        const auto stat = read_proc_stat(id);
        if (stat && !stat->ended()) {
            processes.push_back(ProcessEntry{pid, stat->parent, stat->name});
        }
    }
    return processes;
}

} // namespace tarnwick::platform
