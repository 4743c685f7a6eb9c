#pragma once
// Helpers shared by the configuration store's tests: temporary directories, raw file access and
// small sample configurations.

#include "common/result.hpp"
#include "config/defaults.hpp"
#include "config/model.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace config_test {

namespace fs = std::filesystem;
using namespace tarnwick::config;
using namespace tarnwick;
using tarnwick::Result;

/// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tarnwick-config-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_bytes(const fs::path& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, n);
        }
        std::fclose(file);
    }
    return bytes;
}

/// The names in `dir`, sorted.
inline std::vector<std::string> file_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// Runs `body` in a forked child process and returns the text it returned.
inline std::string in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = body();
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

/// In a child of in_child: gives up root's power to ignore file permissions (a no-op for others).
inline bool drop_root() {
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

inline LayoutNode pane(std::string id, std::optional<std::string> cwd = std::nullopt) {
    return LayoutNode{PaneNode{std::move(id), std::move(cwd)}};
}

inline LayoutNode split(SplitDirection direction, float ratio, LayoutNode first, LayoutNode second) {
    return LayoutNode{SplitNode{direction, ratio, {std::move(first), std::move(second)}}};
}

/// The defaults with one workspace of two tabs: a single pane, and a vertical split.
inline ConfigFile sample_config() {
    ConfigFile config = default_config();
    Workspace workspace{"ws-1", "proj", R"(D:\work)", {}, "tab-1"};
    workspace.tabs.push_back(
        Tab{"tab-1", std::nullopt, R"(D:\work)", pane("pane-1", R"(D:\work)"), "pane-1"});
    workspace.tabs.push_back(
        Tab{"tab-2", "build\n日志", std::nullopt,
            split(SplitDirection::vertical, 0.25F, pane("pane-2"), pane("pane-3", "/tmp")), "pane-3"});
    config.workspaces.push_back(std::move(workspace));
    config.active_workspace_id = "ws-1";
    return config;
}

} // namespace config_test
