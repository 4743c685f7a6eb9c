#pragma once
// Within the platform layer, for both systems: how far a hang-up has come, shared by the thread
// that carries it out and whoever waits for it.

#include "platform/child_process.hpp"

#include <condition_variable>
#include <mutex>

namespace tarnwick::platform {

/// Whether the hang-up has done all it does to the processes; set once.
struct HangUp::State {
    /// Marks the hang-up done and wakes every waiter.
    void finish();

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

} // namespace tarnwick::platform
