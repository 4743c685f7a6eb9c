// A child for the process tests: "wait" idles until it is ended (at most a minute), "parent"
// starts a waiting child of its own and then waits, "exit N" ends at once with the code N.
#include <cstdlib>
#include <cwchar>
#include <string>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"wait";
    if (mode == L"exit" && argc > 2) {
        return static_cast<int>(std::wcstoul(argv[2], nullptr, 10));
    }
    if (mode == L"parent") {
        std::wstring command = L"\"" + std::wstring(argv[0]) + L"\" wait";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &started)) {
            return 2;
        }
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
    }
    ::Sleep(60000);
    return 0;
}
