#pragma once
// The sessions' own threads: started detached under a name, never joined.

#include "platform/thread_name.hpp"

#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace tarnwick::pty {

/// Starts `body(args...)` on a new thread of its own named `name`, never joined. False when the
/// thread cannot be started; the arguments are then released.
template <class Body, class... Args>
bool start_named_thread(std::string name, Body body, Args&&... args) {
    try {
        std::thread(
            [body](std::string thread_name, std::decay_t<Args>... values) {
                platform::set_current_thread_name(thread_name);
                body(std::move(values)...);
            },
            std::move(name), std::forward<Args>(args)...)
            .detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace tarnwick::pty
