#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/save.hpp"
#include "config/write.hpp"
#include "support/config_samples.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace config_test;

ino_t inode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

std::string temporary_name() {
    return "tarnwick.json.tmp-" + std::to_string(::getpid());
}

TEST(SaveConfig, FirstSaveCreatesTheFoldersAndWritesTheNormalisedText) {
    const TempDir dir;
    const fs::path file = dir / "a/b/tarnwick.json";
    const ConfigFilePath shared(file);
    ConfigFile config = sample_config();
    config.settings.font_size = 100;

    const auto saved = save_config(shared, config);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, file.string());
    EXPECT_EQ(config.settings.font_size, 100.0F); // the caller's configuration is not changed
    const std::string text = read_bytes(file);
    EXPECT_EQ(text, write_config_pretty(normalize_config(config)));
    EXPECT_NE(text.find("\n    \"fontSize\": 40.0,\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n}"));
    EXPECT_EQ(file_names(file.parent_path()),
              std::vector<std::string>{"tarnwick.json"}); // no .bak, no temporary
}

TEST(SaveConfig, KeepsThePreviousBytesInTheBackupOnlyWhenTheyDiffer) {
    const TempDir dir;
    const ConfigFilePath shared(dir / "tarnwick.json");
    ASSERT_TRUE(save_config(shared, sample_config()).ok());
    const ino_t first_inode = inode_of(dir / "tarnwick.json");

    // Unchanged: no backup, but the file is still written anew and replaced.
    ASSERT_TRUE(save_config(shared, sample_config()).ok());
    EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"tarnwick.json"});
    EXPECT_NE(inode_of(dir / "tarnwick.json"), first_inode);

    const std::string first_text = read_bytes(dir / "tarnwick.json");
    ConfigFile changed = sample_config();
    changed.settings.theme = "tarn-light";
    ASSERT_TRUE(save_config(shared, changed).ok());
    EXPECT_EQ(read_bytes(dir / "tarnwick.json.bak"), first_text);

    ConfigFile again = changed;
    again.window.maximized = true;
    ASSERT_TRUE(save_config(shared, again).ok());
    EXPECT_EQ(read_bytes(dir / "tarnwick.json.bak"), write_config_pretty(changed)); // the older .bak replaced
    EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"tarnwick.json", "tarnwick.json.bak"}));
}

TEST(SaveConfig, ASaveAfterAFailedLoadReplacesTheDamagedFileAndKeepsItsBytes) {
    const TempDir dir;
    const ConfigFilePath shared(dir / "tarnwick.json");
    write_bytes(dir / "tarnwick.json", "{ damaged");
    ASSERT_TRUE(load_config(shared).recovered);
    ASSERT_TRUE(save_config(shared, default_config()).ok());
    EXPECT_EQ(read_bytes(dir / "tarnwick.json.bak"), "{ damaged");
    const LoadResult reloaded = load_config(shared);
    EXPECT_FALSE(reloaded.recovered);
    EXPECT_EQ(reloaded.config, default_config());
}

TEST(SaveConfig, FailuresNameTheStepAndLeaveTheOldFile) {
    {
        const TempDir dir;
        write_bytes(dir / "occupied", "a file, not a folder");
        const auto saved = save_config(ConfigFilePath(dir / "occupied/tarnwick.json"), default_config());
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error(), "创建配置目录失败: Not a directory");
    }
    {
        const TempDir dir;
        fs::create_directory(dir / temporary_name());
        const auto saved = save_config(ConfigFilePath(dir / "tarnwick.json"), default_config());
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error(), "创建临时配置文件失败: Is a directory");
        EXPECT_FALSE(fs::exists(dir / "tarnwick.json"));
    }
    {
        // An old "file" that cannot be replaced: a folder holding something.
        const TempDir dir;
        fs::create_directories(dir / "tarnwick.json/inside");
        const auto saved = save_config(ConfigFilePath(dir / "tarnwick.json"), sample_config());
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().starts_with("替换旧配置文件失败: ")) << saved.error();
        EXPECT_TRUE(fs::is_directory(dir / "tarnwick.json/inside"));
        EXPECT_EQ(read_bytes(dir / temporary_name()), write_config_pretty(sample_config()));
    }
}

TEST(SaveConfig, AFailedWriteIsReportedAndLeavesThePartialTemporaryFile) {
    const TempDir dir;
    write_bytes(dir / "tarnwick.json", write_config_pretty(default_config()));
    // In a child limited to files of 100 bytes, the write of the temporary file fails.
    const std::string child_reply = in_child([&] {
        const rlimit limit{100, 100};
        std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto saved = save_config(ConfigFilePath(dir / "tarnwick.json"), sample_config());
        return (saved.ok() ? "saved " : "failed ") + (saved.ok() ? *saved : saved.error()) + "\n" +
               std::to_string(::getpid());
    });
    const std::string message = child_reply.substr(0, child_reply.find('\n'));
    const std::string child_pid = child_reply.substr(child_reply.find('\n') + 1);
    EXPECT_EQ(message, "failed 写入临时配置文件失败: File too large");
    EXPECT_EQ(read_bytes(dir / "tarnwick.json"), write_config_pretty(default_config()));
    EXPECT_EQ(fs::file_size(dir / ("tarnwick.json.tmp-" + child_pid)), 100U);
}

} // namespace
