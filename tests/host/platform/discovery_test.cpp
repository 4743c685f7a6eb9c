// The operating system's part of finding shells: the search of PATH, the login shell and the
// home directory, each read afresh from the environment.
#include "platform/discovery.hpp"
#include "platform/env.hpp"
#include "platform/file_info.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace tarnwick::platform;
namespace fs = std::filesystem;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;
using tarnwick::testing::write_program;

TEST(Which, FindsTheFirstExecutableFileInPathOrder) {
    TempDir t;
    write_program(t / "plain/prog");
    fs::permissions(t / "plain/prog", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(t / "dir/prog");
    write_program(t / "first/prog");
    write_program(t / "second/prog");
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

TEST(SystemShell, IsTheLoginShellAsItStandsElseBinSh) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"/no/such/zsh", "/no/such/zsh"},
        {"", ""},
        {std::nullopt, "/bin/sh"},
    };
    for (const auto& [shell, expected] : cases) {
        const ScopedEnv variable("SHELL", shell);
        EXPECT_EQ(system_shell(), expected) << shell.value_or("unset");
    }
}

TEST(UserHomeDir, TakesHomeOnlyWhenItIsAnExistingDirectory) {
    TempDir t;
    fs::create_directories(t / "home");
    {
        const ScopedEnv home("HOME", t / "home");
        EXPECT_EQ(user_home_dir(), t / "home");
    }
    // Passed over: the account's own home directory comes next, when it is one.
    const auto account = account_home_dir();
    const auto next = account && is_directory(*account) ? account : std::nullopt;
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(t / "missing"), std::optional<std::string>(std::nullopt)}) {
        const ScopedEnv home("HOME", value);
        EXPECT_EQ(user_home_dir(), next);
    }
}

} // namespace
