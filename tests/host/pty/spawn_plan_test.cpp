/*
 * Checks how plan_spawn builds a child's command and environment and how serialize_spawn_result
 * writes its JSON. The tests cover the order and values of the environment, COLORFGBG chosen from
 * the theme, when PowerShell gets -NoLogo, and the exact compact JSON text. env_value reads the
 * planned environment list the way the child will see it.
 */
#include "pty/spawn.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick::pty;

// Gives "<unset>" when the name is absent, so a missing variable fails the comparison instead of
// matching an empty value.
std::string env_value(const SpawnPlan& plan, const std::string& name) {
    std::string value = "<unset>";
    for (const auto& [key, v] : plan.command.env) {
        if (key == name) {
            value = v; // the last setting wins, as in the child
        }
    }
    return value;
}

TEST(SpawnPlan, TheFixedVariablesComeFirstInOrderThenEnv) {
    SpawnOptions options;
    options.id = "p";
    options.env = {{"TERM", "dumb"}, {"A", "1"}};
    const auto plan = plan_spawn(options);
    std::vector<std::string> names;
    for (const auto& [name, value] : plan.command.env) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PYTHONIOENCODING", "TERM", "COLORTERM", "COLORFGBG",
                                               "TARNWICK", "A", "TERM"}));
    EXPECT_EQ(env_value(plan, "PYTHONIOENCODING"), "utf-8");
    EXPECT_EQ(env_value(plan, "COLORTERM"), "truecolor");
    EXPECT_EQ(env_value(plan, "TARNWICK"), "1");
    EXPECT_EQ(env_value(plan, "TERM"), "dumb");
}

TEST(SpawnPlan, ColorFgBgIsLightOnlyForTheTwoLightThemesExactly) {
    // Only the exact texts "tarn-light" and "system:light" give "0;15". A different case, a
    // leading space, any other theme or no theme at all gives "15;0".
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"tarn-light", "0;15"}, {"system:light", "0;15"}, {"tarn-dark", "15;0"},   {"system:dark", "15;0"},
        {"system", "15;0"},     {"Tarn-Light", "15;0"},   {" tarn-light", "15;0"}, {std::nullopt, "15;0"},
    };
    for (const auto& [theme, value] : cases) {
        SpawnOptions options;
        options.theme = theme;
        EXPECT_EQ(env_value(plan_spawn(options), "COLORFGBG"), value) << theme.value_or("<none>");
    }
}

TEST(SpawnPlan, PowerShellAnywhereInTheShellTextGetsNoLogoWhenNoArgsAreGiven) {
    struct Case {
        std::string shell;
        std::vector<std::string> args;
        std::vector<std::string> expected;
    };
    // The match is on "powershell" or "pwsh" in any case anywhere in the path, so even a bash
    // under a PowerShellTools folder gets -NoLogo. Args that are given are passed through
    // unchanged.
    const Case cases[] = {
        {"pwsh", {}, {"-NoLogo"}},
        {"/opt/PowerShell/7/PWSH", {}, {"-NoLogo"}},
        {"/opt/PowerShellTools/bash", {}, {"-NoLogo"}},
        {"/opt/powershell/pwsh", {"-File", "x.ps1"}, {"-File", "x.ps1"}},
        {"/bin/bash", {}, {}},
        {"cmd.exe", {}, {}},
    };
    for (const auto& c : cases) {
        SpawnOptions options;
        options.shell = c.shell;
        options.args = c.args;
        EXPECT_EQ(plan_spawn(options).command.args, c.expected) << c.shell;
    }
}

TEST(SpawnResultJson, IsCompactWithTheKeysInOrder) {
    // The quotes and backslash in the strings must come out escaped; with pid and requested_cwd
    // empty, both keys are still written, as null.
    SpawnResult result{"pane-\"1\"", 4242, "/bin/sh", "/home/u", true, "C:\\missing"};
    EXPECT_EQ(serialize_spawn_result(result),
              R"({"id":"pane-\"1\"","pid":4242,"shell":"/bin/sh","cwd":"/home/u","cwdFallback":true,)"
              R"("requestedCwd":"C:\\missing"})");
    result.pid.reset();
    result.cwd_fallback = false;
    result.requested_cwd.reset();
    EXPECT_EQ(serialize_spawn_result(result),
              R"({"id":"pane-\"1\"","pid":null,"shell":"/bin/sh","cwd":"/home/u","cwdFallback":false,)"
              R"("requestedCwd":null})");
}

} // namespace
