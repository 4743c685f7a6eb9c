/*
 * Runs `body` on a new thread with a chosen stack size and name, and joins it before returning, so
 * the caller waits as if it had run the body itself.
 */
#include "platform/thread_stack.hpp"

#include "platform/posix/errors.hpp"
#include "platform/thread_name.hpp"

#include <pthread.h>
#include <string>

namespace tarnwick::platform {
namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* data) {
    auto& start = *static_cast<ThreadStart*>(data);
    set_current_thread_name(start.name);
    start.body();
    return nullptr;
}

} // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                      std::function<void()> body) {
    ThreadStart start{std::string(name), std::move(body)};
    pthread_attr_t attributes;
    if (const int error = ::pthread_attr_init(&attributes); error != 0) {
        return make_error(posix::system_message(error));
    }
    // When the size is refused, no thread is started, and that error is returned once the
    // attributes are destroyed.
    int error = ::pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread{};
    if (error == 0) {
        // The thread gets the address of the local `start`, which stays valid because the join
        // below keeps this frame alive until the body returns.
        error = ::pthread_create(&thread, &attributes, thread_main, &start);
    }
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        return make_error(posix::system_message(error));
    }
    ::pthread_join(thread, nullptr);
    return {};
}

} // namespace tarnwick::platform
