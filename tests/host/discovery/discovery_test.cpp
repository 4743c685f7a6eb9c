#include "support/scoped_env.hpp"
#include "discovery/shell_discovery.hpp"
#include "platform/env.hpp"
#include "platform/file_info.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace tarnwick::host;
namespace fs = std::filesystem;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;

void make_file(const std::string& path, fs::perms perms) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
}

void make_program(const std::string& path) {
    make_file(path, fs::perms::owner_all);
}

TEST(Which, FindsTheFirstExecutableFileInPathOrder) {
    TempDir t;
    make_file(t / "plain/prog", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(t / "dir/prog");
    make_program(t / "first/prog");
    make_program(t / "second/prog");
    // Empty entries, a file without execute permission and a directory of that name are passed over.
    const ScopedEnv path("PATH", ":" + (t / "missing") + "::" + (t / "plain") + ":" + (t / "dir") + ":" +
                                     (t / "first") + "/:" + (t / "second"));
    EXPECT_EQ(which("prog"), t / "first/prog");
    EXPECT_EQ(which("absent"), std::nullopt);
}

TEST(Which, FindsNothingWithoutPath) {
    const ScopedEnv path("PATH", std::nullopt);
    EXPECT_EQ(which("sh"), std::nullopt);
}

TEST(DefaultShell, PrefersPowerShellThenTheLoginShellThenBinSh) {
    TempDir t;
    make_program(t / "both/pwsh");
    make_program(t / "both/powershell");
    make_program(t / "legacy/powershell");
    struct Case {
        std::string path;
        std::optional<std::string> shell;
        std::string expected;
    };
    const Case cases[] = {
        {t / "legacy" + ":" + t / "both", "/bin/bash", t / "both/pwsh"},
        {t / "legacy", "/bin/bash", t / "legacy/powershell"},
        {t / "none", "/no/such/zsh", "/no/such/zsh"},
        {t / "none", "", ""},
        {t / "none", std::nullopt, "/bin/sh"},
    };
    for (const auto& c : cases) {
        const ScopedEnv path("PATH", c.path);
        const ScopedEnv shell("SHELL", c.shell);
        EXPECT_EQ(default_shell(), c.expected) << c.path;
    }
}

TEST(HomeDir, TakesHomeOnlyWhenItIsAnExistingDirectory) {
    TempDir t;
    fs::create_directories(t / "home");
    {
        const ScopedEnv home("HOME", t / "home");
        EXPECT_EQ(home_dir(), t / "home");
    }
    // Passed over: the account's own home directory comes next, then the current directory.
    const auto account = tarnwick::platform::account_home_dir();
    const std::string next = account && tarnwick::platform::is_directory(*account)
                                 ? *account
                                 : tarnwick::platform::current_directory().value_or(".");
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(t / "missing"), std::optional<std::string>(std::nullopt)}) {
        const ScopedEnv home("HOME", value);
        EXPECT_EQ(home_dir(), next);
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
