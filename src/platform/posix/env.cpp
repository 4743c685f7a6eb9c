/*
 * Reads the process environment and the user's account: single variables, every entry as a
 * NAME=value string, the working directory, and the account's home directory from the password
 * database.
 */
#include "platform/env.hpp"

#include "common/text.hpp"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

extern char** environ; // NOLINT: the POSIX process environment

namespace tarnwick::platform {

std::optional<std::string> env_var(std::string_view name) {
    const std::string key(name);
    const char* value = std::getenv(key.c_str());
    // An unset variable and one whose value is not valid UTF-8 both give nullopt.
    if (value == nullptr || !is_valid_utf8(value)) {
        return std::nullopt;
    }
    return std::string(value);
}

std::vector<std::string> process_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

std::optional<std::string> current_directory() {
    std::string buffer(256, '\0');
    while (true) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
        // ERANGE means the path did not fit, so the buffer is doubled (256, then 512, and so on)
        // and the call is tried again.
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> account_home_dir() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no limit (-1), so 16384 bytes are tried first and doubled on ERANGE.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    while (true) {
        const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown user or an empty home field gives nullopt.
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
            return std::nullopt;
        }
        return std::string(found->pw_dir);
    }
}

} // namespace tarnwick::platform
