#include "platform/thread_name.hpp"

#include "platform/windows/win32.hpp"

namespace tarnwick::platform {

void set_current_thread_name(std::string_view name) {
    // A thread description keeps the whole name. It is looked up at run time: the compiler's
    // headers may not declare it.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description != nullptr) {
        (void)set_description(::GetCurrentThread(), win32::wide(name).c_str());
    }
}

} // namespace tarnwick::platform
