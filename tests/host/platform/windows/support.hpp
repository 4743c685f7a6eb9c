#pragma once
// Helpers of the Windows platform tests: a temporary folder with a name beyond ASCII, a variable
// of the process's environment set for a scope, and the path of a program beside the tests.

#include "common/text.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <windows.h>

namespace windows_test {

/// A fresh folder under the temporary folder, its name holding characters beyond ASCII (which a
/// narrow-string path would lose), removed with everything in it.
class TempDir {
  public:
    TempDir() {
        static int counter = 0;
        const std::wstring name = L"tarnwick-测试-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++counter);
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / tarnwick::path_from_text(name); }
    /// The folder as the program's UTF-8 text.
    std::string text() const { return tarnwick::path_text(path_); }

  private:
    std::filesystem::path path_;
};

/// Sets (or, given nothing, removes) a variable of the process's environment for a scope.
class ScopedEnv {
  public:
    ScopedEnv(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
        std::wstring old(32767, L'\0');
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size()));
        if (length > 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
            old.resize(length);
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::wstring>& value) {
        ::SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
    }

    std::wstring name_;
    std::optional<std::wstring> old_;
};

/// Whether the tests run under Wine rather than on Windows itself, for what Wine does differently.
inline bool running_under_wine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

/// The path of `name` in the folder of the running test executable.
inline std::filesystem::path beside_tests(const wchar_t* name) {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return std::filesystem::path(self).parent_path() / name;
}

} // namespace windows_test
