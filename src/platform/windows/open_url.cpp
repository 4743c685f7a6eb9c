#include "platform/open_url.hpp"

#include "platform/windows/command_line.hpp"
#include "platform/windows/win32.hpp"

namespace tarnwick::platform {

Result<void> open_in_default_program(std::string_view url) {
    // The system's own rundll32, from the system folder rather than wherever a search would find a
    // program of that name first (the current directory comes early in that search).
    std::wstring program(MAX_PATH, L'\0');
    const UINT length = ::GetSystemDirectoryW(program.data(), static_cast<UINT>(program.size()));
    if (length == 0 || length >= program.size()) {
        return make_error(win32::last_error_text());
    }
    program.resize(length);
    program += L"\\rundll32.exe";
    std::wstring command_line =
        L"rundll32 url.dll,FileProtocolHandler " + win32::quoted_argument(win32::wide(url));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started)) {
        return make_error(win32::last_error_text());
    }
    // Nothing waits for the opener.
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return {};
}

} // namespace tarnwick::platform
