/*
 * Reads single environment variables and builds the full environment that child processes start
 * from. It also reports the current directory and the account's profile folder. The full
 * environment is the process's own block, overlaid by the variables the registry stores for the
 * machine and then for the user. Stored values go through stored_variables, which expands the
 * expandable ones with expand.
 */
#include "platform/env.hpp"

#include "platform/windows/environment.hpp"
#include "platform/windows/win32.hpp"

#include <memory>
#include <shlobj.h>

namespace tarnwick::platform {
namespace {

/// Whether `units` is well-formed UTF-16 (every surrogate paired), so that it is valid Unicode.
bool is_valid_utf16(std::wstring_view units) {
    // A high surrogate followed by a low one is skipped as a pair; a lone low surrogate, or a high
    // one without a low after it, makes the text invalid.
    for (std::size_t pos = 0; pos < units.size(); ++pos) {
        const wchar_t unit = units[pos];
        if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < units.size() && units[pos + 1] >= 0xDC00 &&
            units[pos + 1] <= 0xDFFF) {
            ++pos;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

/// `text` with its %NAME% references replaced from the process's environment.
std::wstring expand(const std::wstring& text) {
    // Starts with 64 units of room beyond the text; the loop grows the buffer to the size the call
    // reports until the expansion fits.
    std::wstring out(text.size() + 64, L'\0');
    for (;;) {
        const DWORD needed =
            ::ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
        // A failed expansion keeps the text as stored instead of dropping the variable.
        if (needed == 0) {
            return text;
        }
        // The count includes the terminating zero: expanding to "C:\ab" reports 6, and the text is
        // cut to 5.
        if (needed <= out.size()) {
            out.resize(needed - 1);
            return out;
        }
        out.resize(needed);
    }
}

/// One value stored under an environment key of the registry.
struct StoredVariable {
    std::wstring name;
    std::wstring value;
};

/// The text values under `key` of `root`, the expandable ones expanded; empty when the key cannot
/// be opened.
std::vector<StoredVariable> stored_variables(HKEY root, const wchar_t* key) {
    std::vector<StoredVariable> variables;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return variables;
    }
    // Closes the opened key on every return below.
    const std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&::RegCloseKey)> guard(opened,
                                                                                       &::RegCloseKey);
    DWORD name_room = 0;
    DWORD value_room = 0;
    if (::RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &name_room,
                           &value_room, nullptr, nullptr) != ERROR_SUCCESS) {
        return variables;
    }
    // The longest name is reported in characters without its zero, hence the extra unit; the
    // longest value is in bytes, turned into wide characters with one to spare.
    std::wstring name(name_room + 1, L'\0');
    std::wstring value(value_room / sizeof(wchar_t) + 1, L'\0');
    // Enumerates by index until ERROR_NO_MORE_ITEMS; a value that cannot be read, or is not text,
    // is skipped without ending the loop.
    for (DWORD index = 0;; ++index) {
        DWORD name_length = static_cast<DWORD>(name.size());
        DWORD value_bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        DWORD type = 0;
        const LONG status = ::RegEnumValueW(opened, index, name.data(), &name_length, nullptr, &type,
                                            reinterpret_cast<BYTE*>(value.data()), &value_bytes);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            continue;
        }
        // value_bytes is what was stored for this value; trailing zeros kept in the registry are
        // stripped, so "abc\0" gives "abc".
        std::wstring text(value.data(), value_bytes / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') {
            text.pop_back();
        }
        variables.push_back(
            {std::wstring(name.data(), name_length), type == REG_EXPAND_SZ ? expand(text) : text});
    }
    return variables;
}

} // namespace

std::optional<std::string> env_var(std::string_view name) {
    const std::wstring key = win32::wide(name);
    // An empty name, or one holding "=", is refused without asking the system.
    if (key.empty() || key.find(L'=') != std::wstring::npos) {
        return std::nullopt;
    }
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length =
            ::GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        // A length below the buffer size is the value's length without its zero; otherwise it is
        // the room needed with the zero, and the call is made again.
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.resize(length); // the size asked for includes the terminating zero
    }
    // A value that is not valid Unicode counts as unset rather than being narrowed.
    if (!is_valid_utf16(value)) {
        return std::nullopt;
    }
    return win32::narrow(value);
}

std::vector<std::string> process_environment() {
    std::vector<std::string> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        // Each entry ends at a zero, and the block ends at an empty entry.
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            entries.push_back(win32::narrow(entry));
        }
        ::FreeEnvironmentStringsW(block);
    }
    // The variables stored for the machine and then for the user, so that a shell started after
    // the user changed them sees the new values without the host being restarted. The user's PATH
    // extends the machine's.
    std::optional<std::wstring> machine_path;
    // Stored values overwrite the process's own, the machine's first and then the user's, so the
    // user's value wins for a name both store.
    for (auto& [name, value] : stored_variables(
             HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager\\Environment")) {
        const std::string text = win32::narrow(name);
        // A USERNAME stored for the machine is skipped, keeping the process's value.
        if (win32::same_variable_name(text, "username")) {
            continue;
        }
        if (win32::same_variable_name(text, "path")) {
            machine_path = value;
        }
        win32::set_variable(entries, text, win32::narrow(value));
    }
    for (auto& [name, value] : stored_variables(HKEY_CURRENT_USER, L"Environment")) {
        const std::string text = win32::narrow(name);
        // The user's PATH is joined after the machine's only when the machine stores one: "C:\a"
        // and "D:\b" give "C:\a;D:\b".
        if (win32::same_variable_name(text, "path") && machine_path) {
            value = *machine_path + L";" + value;
        }
        win32::set_variable(entries, text, win32::narrow(value));
    }
    return entries;
}

std::optional<std::string> current_directory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            return std::nullopt;
        }
        // A length below the buffer size is the path's length; otherwise it is the room needed
        // with the zero, and the call is made again.
        if (length < buffer.size()) {
            buffer.resize(length);
            return win32::narrow(buffer);
        }
        buffer.resize(length);
    }
}

std::optional<std::string> account_home_dir() {
    // The profile folder recorded for the user's account.
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder);
    std::optional<std::string> home;
    // A failed call or an empty path gives nothing; the returned memory is freed either way.
    if (SUCCEEDED(result) && folder != nullptr && folder[0] != L'\0') {
        home = win32::narrow(folder);
    }
    ::CoTaskMemFree(folder);
    return home;
}

} // namespace tarnwick::platform
