#include "platform/thread_name.hpp"

#include <pthread.h>
#include <string>

namespace tarnwick::platform {

void set_current_thread_name(std::string_view name) {
    constexpr std::size_t kernel_limit = 15; // bytes, without the terminating zero
    const std::string cut(name.substr(0, kernel_limit));
    ::pthread_setname_np(::pthread_self(), cut.c_str());
}

} // namespace tarnwick::platform
