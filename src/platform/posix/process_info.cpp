#include "platform/process_info.hpp"

#include "common/ascii_case.hpp"
#include "platform/fs.hpp"
#include "platform/posix/proc_stat.hpp"
#include "platform/posix/read_link.hpp"

#include <charconv>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarnwick::platform {
namespace {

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

using posix::read_proc_stat;

bool process_alive(std::uint32_t pid) {
    const auto stat = read_proc_stat(std::to_string(pid));
    return stat && !stat->ended();
}

std::optional<std::string> process_cwd(std::uint32_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
    auto target = posix::read_link(link);
    if (!target) {
        return std::nullopt;
    }
    return without_removed_mark(std::move(*target), link);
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

std::optional<std::vector<ProcessEntry>> child_processes(std::uint32_t pid) {
    // Kernels built without them have no children files at all, this thread's included.
    static const bool listed_by_kernel = ::access("/proc/thread-self/children", R_OK) == 0;
    if (!listed_by_kernel) {
        return std::nullopt;
    }
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    std::vector<ProcessEntry> children;
    // Every thread's children: a child is listed under the thread that started it.
    for (const std::string& task : directory_names(tasks)) {
        const auto listed = posix::read_proc_file(tasks + task + "/children");
        if (!listed) {
            continue; // the thread has just ended
        }
        const char* at = listed->data();
        const char* const last = at + listed->size();
        while (at < last) {
            std::uint32_t child = 0;
            const auto [end, error] = std::from_chars(at, last, child);
            if (error != std::errc{}) {
                ++at; // the blank after an id
                continue;
            }
            at = end;
            const auto stat = read_proc_stat(std::to_string(child));
            if (stat && !stat->ended()) {
                children.push_back(ProcessEntry{child, stat->parent, stat->name});
            }
        }
    }
    return children;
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
