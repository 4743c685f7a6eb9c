/*
 * Reads small /proc files whole, and from /proc/<pid>/stat takes the name, state, parent and
 * session that read_proc_stat returns; listed_process_ids gives the numeric folder names to pass
 * it.
 */
#include "platform/posix/proc_stat.hpp"

#include "platform/fs.hpp"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwick::platform::posix {

std::optional<std::string> read_proc_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char buffer[1024];
    // Reads until end of file; a failing read also ends the loop and keeps what was read so far.
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

std::optional<ProcStat> read_proc_stat(std::string_view pid) {
    const auto content = read_proc_file("/proc/" + std::string(pid) + "/stat");
    if (!content) {
        return std::nullopt;
    }
    // The name sits in parentheses and may hold blanks and parentheses itself, so the fields
    // after it are found from the last ')': state, parent, process group, session.
    const auto open = content->find('(');
    const auto close = content->rfind(')');
    // For "12 (a b) S 1 12 12 ...", the state is at close+2 and the numbers start at close+4; the
    // size test makes close+3 the lowest allowed end.
    if (open == std::string::npos || close == std::string::npos || close < open ||
        close + 4 > content->size()) {
        return std::nullopt;
    }
    ProcStat stat;
    stat.name = content->substr(open + 1, close - open - 1);
    stat.state = (*content)[close + 2];
    const char* at = content->data() + close + 4; // after ") S "
    const char* const last = content->data() + content->size();
    std::uint32_t group = 0;
    // Parent, group and session are each followed by one blank; the group is read only to step
    // past it, and a number running to the very end is refused.
    for (std::uint32_t* field : {&stat.parent, &group, &stat.session}) {
        const auto [end, error] = std::from_chars(at, last, *field);
        if (error != std::errc{} || end == last) {
            return std::nullopt;
        }
        at = end + 1;
    }
    return stat;
}

std::vector<std::string> listed_process_ids() {
    std::vector<std::string> ids = directory_names("/proc");
    std::erase_if(ids, [](const std::string& name) {
        return name.empty() || name.find_first_not_of("0123456789") != std::string::npos;
    });
    return ids;
}

} // namespace tarnwick::platform::posix
