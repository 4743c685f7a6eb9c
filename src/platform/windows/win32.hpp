#pragma once
// What the Windows implementations of the platform headers share: the conversions between the
// program's UTF-8 text and the UTF-16 of the system's API, the system's error texts, an owned
// handle, and what a path names with links followed. Seen only by the files of this folder.

#include "common/text.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <windows.h>

namespace tarnwick::platform::win32 {

/// `text` (UTF-8) in the system's UTF-16; what is not UTF-8 becomes U+FFFD.
inline std::wstring wide(std::string_view text) {
    const std::u16string units = utf8_to_utf16_lossy(text);
    return std::wstring(units.begin(), units.end());
}

/// The system's UTF-16 `text` as UTF-8; unpaired surrogates become U+FFFD.
inline std::string narrow(std::wstring_view text) {
    return utf16_to_utf8_lossy(std::u16string(text.begin(), text.end()));
}

/// The system's description of the error `code`, without its closing full stop and line break.
std::string error_text(DWORD code);

/// The description of the calling thread's last error.
inline std::string last_error_text() {
    return error_text(::GetLastError());
}

/// Owns one kernel handle and closes it when dropped. Move-only; null and INVALID_HANDLE_VALUE
/// both mean "none" (the system's functions give one or the other on failure).
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.handle_, nullptr));
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return valid(); }
    void reset(HANDLE handle = nullptr) {
        if (valid()) {
            ::CloseHandle(handle_);
        }
        handle_ = handle;
    }

  private:
    HANDLE handle_ = nullptr;
};

/// The attributes of what `path` names, links followed; nothing when it cannot be opened.
std::optional<DWORD> followed_attributes(const std::wstring& path);

} // namespace tarnwick::platform::win32
