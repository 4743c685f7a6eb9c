// The temporary folder every host test works in: whatever a test leaves in it goes with it, and
// nothing outside it changes, even where a link in it names something else.
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using tarnwick::testing::TempDir;
using tarnwick::testing::write_bytes;

// Checks that the destructor removes a tree the test locked itself out of, and that links inside
// are never followed into another folder.
TEST(TempDir, RemovesWhatATestLockedAndLeavesWhatItsLinksName) {
    // A second TempDir holds the link targets, so their state can be read after the inner folder
    // is gone.
    const TempDir outside;
    write_bytes(outside / "file", "kept");
    fs::create_directory(outside.path() / "folder");
    // Restricted permissions on the targets make any change made through a link show up in the
    // comparison below.
    fs::permissions(outside.path() / "file", fs::perms::owner_read);
    fs::permissions(outside.path() / "folder", fs::perms::owner_read | fs::perms::owner_exec);
    const auto file_before = fs::status(outside.path() / "file").permissions();
    const auto folder_before = fs::status(outside.path() / "folder").permissions();

    fs::path removed;
    {
        const TempDir dir;
        removed = dir.path();
        fs::create_directories(dir.path() / "locked/deeper");
        write_bytes(dir / "locked/deeper/file", "inside");
        // The file and its folder lose every permission, and "locked" keeps read but not execute,
        // so nothing under it can be reached or removed until the destructor adds owner rights
        // back.
        fs::permissions(dir.path() / "locked/deeper/file", fs::perms::none);
        fs::permissions(dir.path() / "locked/deeper", fs::perms::none);
        fs::permissions(dir.path() / "locked", fs::perms::owner_read);
        std::error_code error;
        fs::create_symlink(outside.path() / "file", dir.path() / "to-file", error);
        if (!error) {
            fs::create_directory_symlink(outside.path() / "folder", dir.path() / "to-folder", error);
        }
        // Some systems refuse links to unprivileged users; the skip leaves the scope, and the
        // inner folder is still destroyed.
        if (error) {
            GTEST_SKIP() << "no link could be made here: " << error.message();
        }
    }
    EXPECT_FALSE(fs::exists(removed));
    // Unchanged permissions on the targets show that the destructor's permission changes did not
    // follow the links.
    EXPECT_EQ(fs::status(outside.path() / "file").permissions(), file_before);
    EXPECT_EQ(fs::status(outside.path() / "folder").permissions(), folder_before);
    EXPECT_EQ(tarnwick::testing::read_bytes(outside.path() / "file"), "kept");
}

} // namespace
