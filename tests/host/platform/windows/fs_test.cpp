/*
 * Windows tests of the platform file services and of configuration saving and loading built on
 * them, often in folders with non-ASCII names. A save writes a temporary file that takes the old
 * file's place, and keeps the previous content in a .bak file beside it.
 * expect_replacement_refused runs a save while some hold blocks that replacement, and checks that
 * the old file is unchanged and no temporary file is left. The remaining tests cover the config
 * folder location, recovery of a damaged file, the system's error reasons, bounded reads, refusal
 * of devices, and directory listing.
 */
#include "config/defaults.hpp"
#include "config/load.hpp"
#include "config/save.hpp"
#include "platform/fs.hpp"
#include "support.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace windows_test;
using tarnwick::testing::file_names;
using tarnwick::testing::read_bytes;
namespace platform = tarnwick::platform;
namespace config = tarnwick::config;

TEST(WindowsFiles, TheConfigurationFolderIsInTheRoamingApplicationData) {
    std::wstring appdata(32768, L'\0');
    // GetEnvironmentVariableW returns the number of characters copied, not counting the null, so
    // the resize trims the buffer to the value. If APPDATA is unset, it returns 0 and the string
    // is left empty.
    appdata.resize(::GetEnvironmentVariableW(L"APPDATA", appdata.data(), static_cast<DWORD>(appdata.size())));
    ASSERT_FALSE(appdata.empty());
    const auto dir = platform::app_config_dir("com.tarnwick.terminal");
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_EQ(*dir, std::filesystem::path(appdata) / L"com.tarnwick.terminal");
}

TEST(WindowsFiles, SavingReplacesTheFileAndKeepsThePreviousContentInTheBackup) {
    const WideTempDir dir;
    // The path runs through a subfolder with CJK characters, so the UTF-8 reply and the wide file
    // path must both name it correctly.
    const std::filesystem::path file = dir / "新建\\tarnwick.json";
    const config::ConfigFilePath shared(file);

    const auto first = config::save_config(shared, config::default_config());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, tarnwick::path_text(file)) << "the reply names the file in UTF-8";
    const std::string first_text = read_bytes(file);
    // The first save has no earlier content to back up, so only the file itself is there.
    EXPECT_EQ(file_names(file.parent_path()), std::vector<std::string>{"tarnwick.json"});

    config::ConfigFile changed = config::default_config();
    changed.settings.theme = "tarn-light";
    ASSERT_TRUE(config::save_config(shared, changed).ok());
    // The backup holds exactly the bytes of the first save.
    EXPECT_EQ(read_bytes(file.parent_path() / L"tarnwick.json.bak"), first_text);
    EXPECT_EQ(file_names(file.parent_path()),
              (std::vector<std::string>{"tarnwick.json", "tarnwick.json.bak"}))
        << "the temporary file has taken the old file's place";
    const config::LoadResult loaded = config::load_config(shared);
    // `recovered` is false, so the file parsed without falling back to a recovery path.
    EXPECT_FALSE(loaded.recovered);
    EXPECT_EQ(loaded.config.settings.theme, "tarn-light");
}

/// Saves a changed configuration over `file` while `hold` keeps the old file from being replaced,
/// and checks that the old file and the new text both survive the refusal.
template <class Hold>
void expect_replacement_refused(const WideTempDir& dir, Hold hold) {
    const std::filesystem::path file = dir / "tarnwick.json";
    const config::ConfigFilePath shared(file);
    ASSERT_TRUE(config::save_config(shared, config::default_config()).ok());
    const std::string old_text = read_bytes(file);
    // The hold lasts until the function returns, so it covers the whole save below. A handle in a
    // shared_ptr is closed only when `held` is destroyed.
    [[maybe_unused]] const auto held = hold(file);

    config::ConfigFile changed = config::default_config();
    changed.settings.theme = "tarn-light";
    const auto saved = config::save_config(shared, changed);
    ASSERT_FALSE(saved.ok());
    const std::string prefix = "替换旧配置文件失败: ";
    EXPECT_TRUE(saved.error().starts_with(prefix)) << saved.error();
    EXPECT_GT(saved.error().size(), prefix.size()) << "with the system's reason";
    EXPECT_EQ(read_bytes(file), old_text);
    // The backup is present even though the save failed, so the backup copy is made before the
    // replacement is tried.
    EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"tarnwick.json", "tarnwick.json.bak"}))
        << "no temporary file is left behind";
}

TEST(WindowsFiles, AConfigurationHeldOpenWithoutSharingDeletionIsNotReplaced) {
    const WideTempDir dir;
    expect_replacement_refused(dir, [](const std::filesystem::path& file) {
        // Sharing only reads, and not deletion, stops the open file from being replaced. The
        // deleter closes the handle when the hold ends.
        return std::shared_ptr<void>(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                                     &::CloseHandle);
    });
}

TEST(WindowsFiles, AReadOnlyConfigurationIsNotReplaced) {
    if (running_under_wine()) {
        GTEST_SKIP() << "Wine's MoveFileExW replaces a read-only file, which Windows refuses";
    }
    const WideTempDir dir;
    expect_replacement_refused(dir, [](const std::filesystem::path& file) {
        // Here the attribute itself is the hold. The returned BOOL only gives `held` a value.
        return ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    });
}

TEST(WindowsFiles, ADamagedFileIsCopiedAsideBesideItInAFolderBeyondAscii) {
    const WideTempDir dir;
    const std::filesystem::path file = dir / "tarnwick.json";
    std::ofstream(file, std::ios::binary) << "{ damaged";
    const config::LoadResult loaded = config::load_config(config::ConfigFilePath(file));
    ASSERT_TRUE(loaded.recovered);
    ASSERT_TRUE(loaded.backup_path.has_value());
    // The copy sits in the damaged file's own folder, with a name starting "tarnwick.corrupt-".
    // Its path comes back as UTF-8 and is turned back into a path to read it.
    EXPECT_TRUE(loaded.backup_path->starts_with(dir.text() + "\\tarnwick.corrupt-")) << *loaded.backup_path;
    EXPECT_EQ(read_bytes(tarnwick::path_from_text(*loaded.backup_path)), "{ damaged");
}

TEST(WindowsFiles, FileServicesReportTheSystemsReason) {
    const WideTempDir dir;
    EXPECT_FALSE(platform::has_metadata(dir / "missing"));
    const auto missing = platform::read_file(dir / "missing", 100);
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().empty());
    EXPECT_FALSE(platform::copy_file(dir / "missing", dir / "copy").ok());

    ASSERT_TRUE(platform::create_directories(dir / "a\\b\\c").ok());
    // Creating a folder that already exists succeeds, so a repeated call is harmless.
    ASSERT_TRUE(platform::create_directories(dir / "a\\b").ok()) << "an existing folder is success";
    std::ofstream(dir / "a\\file") << "x";
    // A path that runs through a regular file cannot become a folder.
    EXPECT_FALSE(platform::create_directories(dir / "a\\file\\sub").ok());

    auto out = platform::OutputFile::create(dir / "a\\out");
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_TRUE(out->write_all("content").ok());
    ASSERT_TRUE(out->sync().ok());
    out->close();
    // After close, writes fail instead of reopening the file.
    EXPECT_FALSE(out->write_all("more").ok()) << "a closed file takes no writes";
    EXPECT_EQ(platform::read_file(dir / "a\\out", 100).value(), "content");
}

// Reads are bounded; a copy, the way an oversized file is kept, is not.
TEST(WindowsFiles, OnlyRegularFilesAreReadWithinTheBoundOrCopied) {
    const TempDir dir;
    std::ofstream(dir / "eight", std::ios::binary) << "12345678";
    std::ofstream(dir / "target", std::ios::binary) << "untouched";
    EXPECT_EQ(platform::read_file(dir / "eight", 8).value(), "12345678");
    // The bound is the largest size allowed: 8 bytes pass a bound of 8 and fail a bound of 7.
    EXPECT_EQ(platform::read_file(dir / "eight", 7).error(), "file too large: more than 7 bytes");
    ASSERT_TRUE(platform::copy_file(dir / "eight", dir / "copy").ok());
    EXPECT_EQ(read_bytes(dir / "copy"), "12345678");

    // The null device opens like a file but is none: it could be read for ever.
    const std::filesystem::path device(L"\\\\.\\NUL");
    // The device path opens, but it is refused before any read, which could otherwise go on for
    // ever.
    EXPECT_EQ(platform::read_file(device, 100).error(), "not a regular file");
    EXPECT_EQ(platform::copy_file(device, dir / "target").error(), "not a regular file");
    EXPECT_EQ(platform::OutputFile::create(device).error(), "not a regular file");
    // The refused copy leaves the target unchanged, so the source is checked before the target is
    // written.
    EXPECT_EQ(read_bytes(dir / "target"), "untouched");
}

TEST(WindowsFiles, DirectoryNamesListEveryEntryAndRemovedFilesLeaveIt) {
    const TempDir dir;
    std::ofstream(dir / "a.json") << "x";
    std::ofstream(dir.path() / L"\u00e9t\u00e9.tmp") << "x";
    std::filesystem::create_directory(dir / "folder");
    std::vector<std::string> names = platform::directory_names(dir.path());
    std::ranges::sort(names);
    // Names come back as UTF-8, so é is the bytes C3 A9. A byte-wise sort therefore puts that name
    // after the ASCII ones.
    EXPECT_EQ(names, (std::vector<std::string>{"a.json", "folder", "\xc3\xa9t\xc3\xa9.tmp"}));

    ASSERT_TRUE(platform::remove_file(dir / "a.json").ok());
    EXPECT_FALSE(platform::remove_file(dir / "a.json").ok()) << "a missing file is an error";
    EXPECT_EQ(platform::directory_names(dir.path()).size(), 2u);
    // A missing folder lists as empty rather than failing.
    EXPECT_TRUE(platform::directory_names(dir / "missing").empty());
}

} // namespace
