#include "discovery/shell_discovery.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick::discovery;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;
using tarnwick::testing::write_program;

TEST(DefaultShell, PrefersPowerShellThenTheSystemShell) {
    TempDir t;
    write_program(t / "both/pwsh");
    write_program(t / "both/powershell");
    write_program(t / "legacy/powershell");
    const ScopedEnv shell("SHELL", "/bin/bash");
    const std::pair<std::string, std::string> cases[] = {
        {t / "legacy" + ":" + t / "both", t / "both/pwsh"},
        {t / "legacy", t / "legacy/powershell"},
        {t / "none", "/bin/bash"},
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
