/*
 * Thin helpers over Win32: turning a system error code into readable text, and reading a path's
 * attributes after following any links.
 */
#include "platform/windows/win32.hpp"

namespace tarnwick::platform::win32 {

std::string error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(buffer, length) : std::wstring();
    ::LocalFree(buffer);
    // Trailing line breaks, spaces and full stops are trimmed from the system's message. A code
    // with no message, or one made only of those characters, falls back to its number.
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) {
        return "system error " + std::to_string(code);
    }
    return narrow(message);
}

std::optional<DWORD> followed_attributes(const std::wstring& path) {
    // Opening the path (with no access asked) follows links; the attributes of the path itself
    // would describe the link. Backup semantics let the call open directories.
    const UniqueHandle file(::CreateFileW(path.c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    // Nothing when the path cannot be opened or queried, so a link whose target is gone gives
    // nothing.
    if (!file || !::GetFileInformationByHandle(file.get(), &info)) {
        return std::nullopt;
    }
    return info.dwFileAttributes;
}

} // namespace tarnwick::platform::win32
