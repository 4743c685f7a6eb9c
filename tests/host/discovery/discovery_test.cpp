/*
 * Tests shell discovery: which program default_shell picks from PATH and the system shell
 * variable, and how path_to_plain_string turns a path into plain text.
 */
#include "discovery/shell_discovery.hpp"
#include "support/scoped_env.hpp"
#include "support/session_program.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick::discovery;
using tarnwick::testing::path_list;
using tarnwick::testing::program_file_name;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;
using tarnwick::testing::write_program;

// PATH lists legacy before both, yet pwsh in both wins over powershell in legacy, so the pwsh name
// ranks above search order. With neither name found, the system shell variable's value is the
// answer.
TEST(DefaultShell, PrefersPowerShellThenTheSystemShell) {
    TempDir t;
    for (const char* program : {"both/pwsh", "both/powershell", "legacy/powershell"}) {
        write_program(t / program_file_name(program));
    }
#ifdef _WIN32
    const std::string system_shell = "C:\\Tools\\cmd.exe";
    const ScopedEnv shell("COMSPEC", system_shell);
#else
    const std::string system_shell = "/bin/bash";
    const ScopedEnv shell("SHELL", system_shell);
#endif
    const std::pair<std::string, std::string> cases[] = {
        {path_list({t / "legacy", t / "both"}), t / program_file_name("both/pwsh")},
        {t / "legacy", t / program_file_name("legacy/powershell")},
        {t / "none", system_shell},
    };
    for (const auto& [path, expected] : cases) {
        const ScopedEnv variable("PATH", path);
        EXPECT_EQ(default_shell(), expected) << path;
    }
}

TEST(PathToPlainString, DropsOneLeadingVerbatimPrefixAndMendsBadBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"\\\\?\\C:\\work", "C:\\work"},
        {"\\\\?\\", ""},
        {"\\\\?\\\\\\?\\x", "\\\\?\\x"},
        {"C:\\a\\\\?\\b", "C:\\a\\\\?\\b"},
        {"/home/u/\xff.txt", "/home/u/\xef\xbf\xbd.txt"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(path_to_plain_string(in), out) << in;
    }
}

} // namespace
