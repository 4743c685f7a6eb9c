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

/// The child process id of each session started with a known id. An entry outlives its shell:
/// only `pty_kill` removes it.
struct ProcessIds {
    std::mutex mutex;
    std::unordered_map<std::string, std::uint32_t> pids;
};

struct AppState {
    explicit AppState(std::filesystem::path config_path) : config_file_path(std::move(config_path)) {}

    pty::SessionTable sessions;
    config::ConfigFilePath config_file_path;
    ProcessIds process_ids;
};

} // namespace tarnwick::host
