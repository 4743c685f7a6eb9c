/*
 * Keeps the count of read, unacknowledged bytes under one mutex and wakes the waiting reader
 * whenever an acknowledgement or close may have made room.
 */
#include "pty/credit.hpp"

#include <algorithm>

namespace tarnwick::pty {

void OutputCredit::wait_for_room() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return closed_ || !acknowledging_ || outstanding_ < window_; });
}

void OutputCredit::read(std::size_t bytes) {
    std::scoped_lock lock(mutex_);
    outstanding_ += bytes;
}

void OutputCredit::acknowledge(std::uint64_t bytes, std::optional<std::uint64_t> window) {
    {
        std::scoped_lock lock(mutex_);
        acknowledging_ = true;
        // Never goes below zero: 100 outstanding and 150 acknowledged leave 0. A window of 16 KiB
        // is raised to 64 KiB.
        outstanding_ -= std::min(bytes, outstanding_);
        if (window) {
            window_ = std::clamp(*window, min_output_window, output_window);
        }
    }
    room_.notify_all();
}

void OutputCredit::close() {
    {
        std::scoped_lock lock(mutex_);
        closed_ = true;
    }
    room_.notify_all();
}

} // namespace tarnwick::pty
