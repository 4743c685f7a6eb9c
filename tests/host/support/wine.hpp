#pragma once
// Test support: whether the tests run under Wine rather than on Windows itself, for what Wine
// cannot do or does differently.

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick::testing {

inline bool running_under_wine() {
#ifdef _WIN32
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace tarnwick::testing
