#include "platform/process_info.hpp"

#include "common/ascii_case.hpp"

#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarnwick::platform {
namespace {

/// The content of a small /proc file, or nothing.
std::optional<std::string> read_proc_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char buffer[1024];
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

/// The fields of /proc/<pid>/stat that matter here. The name sits in parentheses and may hold
/// blanks and parentheses itself, so the fields after it are found from the last ')'.
struct Stat {
    std::string name;
    char state = '?';
    std::uint32_t parent = 0;
};

std::optional<Stat> read_stat(std::string_view pid) {
    const auto content = read_proc_file("/proc/" + std::string(pid) + "/stat");
    if (!content) {
        return std::nullopt;
    }
    const auto open = content->find('(');
    const auto close = content->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        close + 4 > content->size()) {
        return std::nullopt;
    }
    Stat stat;
    stat.name = content->substr(open + 1, close - open - 1);
    stat.state = (*content)[close + 2];
    const char* first = content->data() + close + 4; // after ") S "
    const char* last = content->data() + content->size();
    if (std::from_chars(first, last, stat.parent).ec != std::errc{}) {
        return std::nullopt;
    }
    return stat;
}

bool ended(char state) {
    return state == 'Z' || state == 'X' || state == 'x';
}

/// Whether `path` is the directory that `link` leads to. When the link cannot be followed, a
/// directory that exists under that name is taken to be it.
bool is_directory_of(const std::string& path, const std::string& link) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        return false;
    }
    struct stat actual {};
    if (::stat(link.c_str(), &actual) != 0) {
        return true;
    }
    return named.st_dev == actual.st_dev && named.st_ino == actual.st_ino;
}

/// Linux gives the directory of a process whose directory has been removed as its old path with
/// " (deleted)" appended. The user knows the folder by its own name, so the mark goes, unless the
/// text with the mark is itself the name of the directory the link leads to.
std::string without_removed_mark(std::string target, const std::string& link) {
    constexpr std::string_view mark = " (deleted)";
    if (std::string_view(target).ends_with(mark) && !is_directory_of(target, link)) {
        target.resize(target.size() - mark.size());
    }
    return target;
}

} // namespace

bool process_alive(std::uint32_t pid) {
    const auto stat = read_stat(std::to_string(pid));
    return stat && !ended(stat->state);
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
            return without_removed_mark(std::move(target), link);
        }
        target.resize(target.size() * 2); // the target may have been cut: try a larger buffer
    }
}

std::vector<ProcessEntry> running_processes() {
    std::vector<ProcessEntry> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return processes;
    }
    while (const dirent* entry = ::readdir(proc)) {
        const std::string_view name = entry->d_name;
        std::uint32_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc{} || end != name.data() + name.size()) {
            continue; // not a process folder
        }
        const auto stat = read_stat(name);
        if (stat && !ended(stat->state)) {
            processes.push_back(ProcessEntry{pid, stat->parent, stat->name});
        }
    }
    ::closedir(proc);
    return processes;
}

bool runs_program_file(std::string_view process_name, std::string_view file_name) {
    if (equal_ignoring_ascii_case(process_name, file_name)) {
        return true;
    }
    // The system runs "timeout", not "timeout.exe": its programs have no ending.
    constexpr std::string_view ending = ".exe";
    return file_name.size() > ending.size() &&
           equal_ignoring_ascii_case(file_name.substr(file_name.size() - ending.size()), ending) &&
           equal_ignoring_ascii_case(process_name, file_name.substr(0, file_name.size() - ending.size()));
}

} // namespace tarnwick::platform
