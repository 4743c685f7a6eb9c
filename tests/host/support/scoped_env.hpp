#pragma once
// Test support: an environment variable set (or unset) for a scope, and put back at its end.

#include <initializer_list>
#include <optional>
#include <string>

#ifdef _WIN32
#include "platform/windows/win32.hpp"
#else
#include <cstdlib>
#endif

namespace tarnwick::testing {

/// Sets (or, given nothing, unsets) an environment variable of the test process for a scope. The
/// name and the value are UTF-8 text; on Windows they are set through the system's UTF-16 calls,
/// which the platform layer reads.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)), old_(get(name_)) {
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
#ifdef _WIN32
    static std::optional<std::string> get(const std::string& name) {
        std::wstring value(32767, L'\0');
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length =
            ::GetEnvironmentVariableW(platform::win32::wide(name).c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        value.resize(length);
        return platform::win32::narrow(value);
    }
    void set(const std::optional<std::string>& value) const {
        ::SetEnvironmentVariableW(platform::win32::wide(name_).c_str(),
                                  value ? platform::win32::wide(*value).c_str() : nullptr);
    }
#else
    static std::optional<std::string> get(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    void set(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
#endif

    std::string name_;
    std::optional<std::string> old_;
};

/// A PATH value of the folders given, in order, joined by the system's separator.
inline std::string path_list(std::initializer_list<std::string> dirs) {
#ifdef _WIN32
    constexpr char separator = ';';
#else
    constexpr char separator = ':';
#endif
    std::string list;
    for (const auto& dir : dirs) {
        if (!list.empty()) {
            list.push_back(separator);
        }
        list += dir;
    }
    return list;
}

} // namespace tarnwick::testing
