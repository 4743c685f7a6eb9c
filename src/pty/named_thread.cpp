/*
 * Runs the work on a detached std::thread that first names itself; std::thread's constructor
 * throws std::system_error when no thread can start, and that error's message is returned.
 */
#include "pty/named_thread.hpp"

#include "platform/thread_name.hpp"

#include <system_error>
#include <thread>

namespace tarnwick::pty {

Result<void> start_named_thread(std::string name, ThreadWork work) {
    try {
        std::thread([thread_name = std::move(name), body = std::move(work)]() mutable {
            platform::set_current_thread_name(thread_name);
            body();
        }).detach();
        return {};
    } catch (const std::system_error& error) {
        return make_error(error.code().message());
    }
}

} // namespace tarnwick::pty
