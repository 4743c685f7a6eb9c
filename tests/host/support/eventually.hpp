#pragma once
// Test support: waiting for what nothing signals (a thread or a process going away).

#include <chrono>
#include <functional>
#include <thread>

namespace tarnwick::testing {

/// Waits until `condition` holds, checking now and then; false when it still does not after
/// `limit`.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace tarnwick::testing
