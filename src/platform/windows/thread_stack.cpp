#include "platform/thread_stack.hpp"

#include "platform/thread_name.hpp"
#include "platform/windows/win32.hpp"

#include <process.h>
#include <string>

namespace tarnwick::platform {
namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

unsigned __stdcall thread_main(void* data) {
    auto& start = *static_cast<ThreadStart*>(data);
    set_current_thread_name(start.name);
    start.body();
    return 0;
}

} // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                      std::function<void()> body) {
    ThreadStart start{std::string(name), std::move(body)};
    // The C runtime's own thread start, so the runtime's per-thread data is set up and released;
    // the size is reserved, not committed, as for the main thread.
    const auto thread = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), thread_main, &start,
                                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) {
        return make_error(win32::last_error_text());
    }
    const win32::UniqueHandle handle(reinterpret_cast<HANDLE>(thread));
    ::WaitForSingleObject(handle.get(), INFINITE);
    return {};
}

} // namespace tarnwick::platform
