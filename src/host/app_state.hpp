#pragma once
// AppState: the host's one shared record, made by the setup hook and kept by the web-view layer as
// managed state. Its three tables each have their own mutex, and nothing holds two of them at once.

#include "config/config_path.hpp"
#include "pty/session.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace tarnwick::host {

/// The child process id of each session started with a known id, behind its own mutex. An entry
/// outlives its shell: only `pty_kill` removes it (and the loss of the page, which ends every
/// session).
class ProcessIds {
  public:
    using Map = std::unordered_map<std::string, std::uint32_t>;

    /// Records the process of session `id`, in place of one recorded before.
    void remember(const std::string& id, std::uint32_t pid) {
        const std::scoped_lock lock(mutex_);
        pids_.insert_or_assign(id, pid);
    }
    void forget(const std::string& id) {
        const std::scoped_lock lock(mutex_);
        pids_.erase(id);
    }
    void forget_all() {
        const std::scoped_lock lock(mutex_);
        pids_.clear();
    }
    /// A copy, taken under the lock, so that the caller asks the system about them without it.
    Map copy() const {
        const std::scoped_lock lock(mutex_);
        return pids_;
    }

  private:
    mutable std::mutex mutex_;
    Map pids_;
};

struct AppState {
    explicit AppState(std::filesystem::path config_path) : config_file_path(std::move(config_path)) {}

    pty::SessionTable sessions;
    config::ConfigFilePath config_file_path;
    ProcessIds process_ids;
};

} // namespace tarnwick::host
