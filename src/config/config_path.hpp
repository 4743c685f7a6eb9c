#pragma once
// The configuration file's path, shared by the host's commands behind its own lock.

#include <filesystem>
#include <mutex>
#include <utility>

namespace tarnwick::config {

/// The configuration file's path behind its own mutex; fixed when the shared state is made.
class ConfigFilePath {
  public:
    explicit ConfigFilePath(std::filesystem::path path) : path_(std::move(path)) {}
    ConfigFilePath(const ConfigFilePath&) = delete;
    ConfigFilePath& operator=(const ConfigFilePath&) = delete;

  private:
    friend std::filesystem::path current_config_path(const ConfigFilePath& shared);

    mutable std::mutex mutex_;
    std::filesystem::path path_;
};

/// A copy of the path, taken under the lock, which is released at once: every user of the path
/// works on its own copy without holding the lock.
inline std::filesystem::path current_config_path(const ConfigFilePath& shared) {
    const std::scoped_lock lock(shared.mutex_);
    return shared.path_;
}

} // namespace tarnwick::config
