#include "platform/fs.hpp"
#include "support/in_child.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace tarnwick::testing;

// Each case sets the environment in a child process, so the test's own environment stays as it was.
TEST(AppConfigDir, PrefersAnAbsoluteXdgConfigHomeThenHome) {
    const struct {
        const char* xdg;
        const char* home;
        const char* dir;
    } cases[] = {
        {"/xdg", "/home/u", "/xdg/com.tarnwick.terminal"},
        {"relative", "/home/u", "/home/u/.config/com.tarnwick.terminal"},
        {"", "/home/u", "/home/u/.config/com.tarnwick.terminal"},
        {nullptr, "/home/u", "/home/u/.config/com.tarnwick.terminal"},
        {nullptr, "", "error"},
        {nullptr, nullptr, "error"},
    };
    for (const auto& c : cases) {
        const std::string dir = in_child([&] {
            const auto set = [](const char* name, const char* value) {
                value ? ::setenv(name, value, 1) : ::unsetenv(name);
            };
            set("XDG_CONFIG_HOME", c.xdg);
            set("HOME", c.home);
            const auto found = tarnwick::platform::app_config_dir("com.tarnwick.terminal");
            return found.ok() ? found->string() : std::string("error");
        });
        EXPECT_EQ(dir, c.dir) << (c.xdg ? c.xdg : "unset") << " " << (c.home ? c.home : "unset");
    }
}

TEST(FileServices, CopyReplacesTheTargetAndRenameReplacesAtomically) {
    const TempDir dir;
    write_bytes(dir / "a", "new");
    write_bytes(dir / "b", "an older and longer content");
    ASSERT_TRUE(tarnwick::platform::copy_file(dir / "a", dir / "b").ok());
    EXPECT_EQ(read_bytes(dir / "b"), "new");
    EXPECT_FALSE(tarnwick::platform::copy_file(dir / "missing", dir / "b").ok());
    EXPECT_EQ(read_bytes(dir / "b"), "new");

    write_bytes(dir / "c", "renamed");
    ASSERT_TRUE(tarnwick::platform::rename_file(dir / "c", dir / "b").ok());
    EXPECT_EQ(read_bytes(dir / "b"), "renamed");
    EXPECT_FALSE(fs::exists(dir / "c"));
    EXPECT_EQ(tarnwick::platform::read_file(dir / "missing").error(), "No such file or directory");
}

} // namespace
