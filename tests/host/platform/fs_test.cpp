#include "platform/fs.hpp"
#include "support/devices.hpp"
#include "support/in_child.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_EQ(tarnwick::platform::read_file(dir / "missing", 100).error(), "No such file or directory");
}

// A file too large to be read is still copied whole, streamed: the copy is how such a file is kept.
TEST(FileServices, AFileLargerThanTheBoundIsNotReadButIsCopiedWhole) {
    const TempDir dir;
    write_bytes(dir / "eight", "12345678");
    EXPECT_EQ(tarnwick::platform::read_file(dir / "eight", 8).value(), "12345678");
    EXPECT_EQ(tarnwick::platform::read_file(dir / "eight", 7).error(), "file too large: more than 7 bytes");

    std::string large(200'000, 'x');
    large.replace(large.size() - 4, 4, "last");
    write_bytes(dir / "large", large);
    ASSERT_TRUE(tarnwick::platform::copy_file(dir / "large", dir / "copy").ok());
    EXPECT_EQ(read_bytes(dir / "copy"), large);
}

// A FIFO without a peer blocks a plain open for ever, and a device can be read for ever: each
// call must come back at once with a refusal (the child is stopped after 10 s and at 1 GiB). The
// device is the test's own (see make_zero_device), and stays as it was.
TEST(FileServices, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    const TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    if (!make_zero_device(dir / "device")) {
        GTEST_SKIP() << "no device can be made here";
    }
    fs::create_symlink("device", dir / "zero");
    const auto device = fs::symlink_status(dir / "device").type();
    fs::create_directory(dir / "folder");
    write_bytes(dir / "file", "content");
    namespace platform = tarnwick::platform;
    const std::string outcomes = in_bounded_child(10, [&] {
        const auto said = [](const auto& result) { return result.ok() ? std::string("ok") : result.error(); };
        std::string out;
        for (const char* name : {"fifo", "zero", "folder"}) {
            out += said(platform::read_file(dir / name, 1 << 20)) + "; ";
            out += said(platform::copy_file(dir / name, dir / "copy")) + "; ";
            out += said(platform::copy_file(dir / "file", dir / name)) + "; ";
            out += said(platform::OutputFile::create(dir / name)) + "\n";
        }
        return out;
    });
    EXPECT_EQ(outcomes, "not a regular file; not a regular file; No such device or address; "
                        "No such device or address\n"
                        "not a regular file; not a regular file; not a regular file; not a regular file\n"
                        "Is a directory; Is a directory; Is a directory; Is a directory\n");
    EXPECT_FALSE(fs::exists(dir / "copy"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(fs::symlink_status(dir / "device").type(), device);
    EXPECT_TRUE(fs::is_symlink(dir / "zero"));
}

} // namespace
