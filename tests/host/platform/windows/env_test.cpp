/*
 * Windows tests of env_var and process_environment. ScopedEnv changes process variables for one
 * scope. ScopedStoredVariable does the same for values under the current user's registry
 * Environment key and restores the previous value and type when it is destroyed. The first test
 * checks that names match without regard to case and that a value with no UTF-8 form counts as
 * absent. The second test stores values after the process started and checks that
 * process_environment merges them in. It checks three things: expandable values are resolved
 * against process variables, a stored name replaces a process name in another case, and the user's
 * Path extends the machine's.
 */
#include "platform/env.hpp"
#include "support.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace windows_test;
using tarnwick::platform::env_var;
using tarnwick::platform::process_environment;

TEST(WindowsEnvironment, NamesAreMatchedWithoutRegardToCase) {
    // The non-ASCII character checks that the value comes back as the same UTF-8 text.
    const ScopedEnv set("Tarnwick_Case_Test", "value ü");
    EXPECT_EQ(env_var("TARNWICK_CASE_TEST"), "value ü");
    EXPECT_EQ(env_var("tarnwick_case_test"), "value ü");
    {
        const ScopedEnv empty("TARNWICK_CASE_TEST", "");
        EXPECT_EQ(env_var("Tarnwick_Case_Test"), "") << "an empty value is a value";
    }
    {
        const ScopedEnv removed("TARNWICK_CASE_TEST", std::nullopt);
        EXPECT_EQ(env_var("Tarnwick_Case_Test"), std::nullopt);
    }
    // A value UTF-8 cannot carry, set through the system's own call.
    const ScopedEnv unpaired("TARNWICK_UNPAIRED", std::nullopt);
    ::SetEnvironmentVariableW(L"TARNWICK_UNPAIRED", std::wstring{L'a', wchar_t{0xD800}}.c_str());
    // A lone high surrogate (0xD800) after 'a' has no UTF-8 encoding, so env_var reports no value
    // rather than a changed one.
    EXPECT_EQ(env_var("TARNWICK_UNPAIRED"), std::nullopt)
        << "a value that is not valid Unicode is not available";
}

/// Sets a value under the current user's stored environment for a scope.
class ScopedStoredVariable {
  public:
    // Creates the key if it is missing. The first query passes no buffer and only learns the old
    // value's type and size in bytes. The second query fills `old_`, which keeps the terminating
    // null. The new value is written with its null terminator, so "ab" is written as 6 bytes.
    ScopedStoredVariable(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) : name_(name) {
        HKEY key = nullptr;
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        DWORD old_size = 0;
        if (::RegQueryValueExW(key, name, nullptr, &old_type_, nullptr, &old_size) == ERROR_SUCCESS) {
            old_.emplace(old_size / sizeof(wchar_t), L'\0');
            ::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(old_->data()), &old_size);
        }
        ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    // Writes the old value back with its original type and byte length. If there was no old value,
    // it deletes the value so the key is left as it was.
    ~ScopedStoredVariable() {
        HKEY key = nullptr;
        ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_ALL_ACCESS, &key);
        if (old_) {
            ::RegSetValueExW(key, name_.c_str(), 0, old_type_, reinterpret_cast<const BYTE*>(old_->data()),
                             static_cast<DWORD>(old_->size() * sizeof(wchar_t)));
        } else {
            ::RegDeleteValueW(key, name_.c_str());
        }
        ::RegCloseKey(key);
    }
    ScopedStoredVariable(const ScopedStoredVariable&) = delete;
    ScopedStoredVariable& operator=(const ScopedStoredVariable&) = delete;

  private:
    std::wstring name_;
    DWORD old_type_ = REG_SZ;
    // Empty when the name had no stored value before the constructor ran.
    std::optional<std::wstring> old_;
};

// The name ends at the first '=' found from the second character onward, so an entry whose name
// begins with '=' keeps that sign in its name. An entry with no '=' is compared whole. Both sides
// are widened from UTF-8 and compared ordinally, ignoring case.
std::vector<std::string> entries_named(const std::vector<std::string>& entries, std::string_view name) {
    std::vector<std::string> found;
    for (const std::string& entry : entries) {
        const std::wstring wide_name = tarnwick::path_from_text(entry.substr(0, entry.find('=', 1))).native();
        const std::wstring wanted = tarnwick::path_from_text(name).native();
        if (::CompareStringOrdinal(wide_name.c_str(), -1, wanted.c_str(), -1, TRUE) == CSTR_EQUAL) {
            found.push_back(entry);
        }
    }
    return found;
}

// RegGetValueW reports the size in bytes, including the terminating null. For "C:\x" that is 10
// bytes, so the resize keeps 10/2 - 1 = 4 characters. A failed read returns an empty string, which
// the test rejects.
std::wstring machine_path() {
    std::wstring value(32767, L'\0');
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_LOCAL_MACHINE,
                       L"System\\CurrentControlSet\\Control\\Session Manager\\Environment", L"PATH",
                       RRF_RT_REG_SZ, nullptr, value.data(), &size) != ERROR_SUCCESS) {
        return L"";
    }
    value.resize(size / sizeof(wchar_t) - 1);
    return value;
}

TEST(WindowsEnvironment, ChildrenStartFromTheEnvironmentRefreshedFromTheRegistry) {
    // Values stored after the host started: a shell started now must see them.
    const ScopedEnv base("TARNWICK_BASE", "C:\\base");
    const ScopedEnv process_value("TARNWICK_CASE", "from the process");
    const ScopedStoredVariable stored(L"TARNWICK_STORED", L"stored 日志");
    // Expands against the process value of TARNWICK_BASE set above, giving C:\base\bin.
    const ScopedStoredVariable expandable(L"TARNWICK_EXPANDED", L"%TARNWICK_BASE%\\bin", REG_EXPAND_SZ);
    // Same letters as the process's TARNWICK_CASE but in lower case, so the merge has to match
    // names without regard to case.
    const ScopedStoredVariable other_case(L"tarnwick_case", L"from the registry");
    const ScopedStoredVariable user_path(L"Path", L"C:\\user-bin");

    const auto entries = process_environment();
    EXPECT_EQ(entries_named(entries, "TARNWICK_STORED"),
              std::vector<std::string>{"TARNWICK_STORED=stored 日志"});
    EXPECT_EQ(entries_named(entries, "TARNWICK_EXPANDED"),
              std::vector<std::string>{"TARNWICK_EXPANDED=C:\\base\\bin"});
    EXPECT_EQ(entries_named(entries, "TARNWICK_CASE"),
              std::vector<std::string>{"tarnwick_case=from the registry"})
        << "a stored value replaces the process's own of the same name, in the stored name's case";
    const std::wstring machine = machine_path();
    // Without a machine PATH, the expected combined value would not test the joining at all.
    ASSERT_FALSE(machine.empty());
    // The machine value comes first, then ';', then the user value, all under the user entry's
    // spelling "Path".
    EXPECT_EQ(entries_named(entries, "PATH"),
              std::vector<std::string>{"Path=" + tarnwick::path_text(machine) + ";C:\\user-bin"})
        << "the user's PATH extends the machine's";
    EXPECT_EQ(entries_named(entries, "TARNWICK_BASE"), std::vector<std::string>{"TARNWICK_BASE=C:\\base"})
        << "the process's own variables stay";
}

} // namespace
