/*
 * Checks that a thread started with a requested stack size gets that stack and its name, and that
 * a thread name is kept whole as the thread's description. The description is read back through
 * GetThreadDescription.
 */
#include "platform/thread_name.hpp"
#include "platform/thread_stack.hpp"
#include "support.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace {

namespace platform = tarnwick::platform;

/// The calling thread's description, or nothing when the system keeps none.
std::optional<std::string> current_thread_description() {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Looked up at run time, so a system without GetThreadDescription gives std::nullopt instead
    // of failing to load the test.
    const auto get_description = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    wchar_t* description = nullptr;
    if (get_description == nullptr || FAILED(get_description(::GetCurrentThread(), &description))) {
        return std::nullopt;
    }
    // The system allocates the description; it is converted to UTF-8 first and then freed with
    // LocalFree.
    std::string text = tarnwick::path_text(description);
    ::LocalFree(description);
    return text;
}

TEST(WindowsThreads, TheStartUpThreadHasItsStackAndItsName) {
    constexpr std::size_t eight_mib = 8 * 1024 * 1024;
    DWORD thread_id = 0;
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    std::optional<std::string> name;
    const auto ran = platform::run_on_thread_with_stack(eight_mib, "build-context", [&] {
        thread_id = ::GetCurrentThreadId();
        ::GetCurrentThreadStackLimits(&low, &high);
        name = current_thread_description();
    });
    ASSERT_TRUE(ran.ok()) << ran.error();
    // The work must run on a thread other than the test's own.
    EXPECT_NE(thread_id, ::GetCurrentThreadId());
    // The limits span the thread's whole reserved stack, so at least the 8 MiB asked for.
    EXPECT_GE(high - low, eight_mib);
    EXPECT_EQ(name, "build-context");
}

TEST(WindowsThreads, ADescriptionKeepsTheWholeName) {
    std::optional<std::string> name;
    std::thread([&] {
        platform::set_current_thread_name("pty-read-pane-lx2k9a-17 日志");
        name = current_thread_description();
    }).join();
    // The name is 30 bytes in UTF-8 and includes characters beyond ASCII; it must come back
    // unchanged.
    EXPECT_EQ(name, "pty-read-pane-lx2k9a-17 日志") << "no cut at 15 bytes as on Linux";
}

} // namespace
