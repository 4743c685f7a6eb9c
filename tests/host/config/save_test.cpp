#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/save.hpp"
#include "config/write.hpp"
#include "platform/fs.hpp"
#include "support/config_samples.hpp"
#include "support/file_identity.hpp"
#include "support/processes.hpp"
#include "support/system_text.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#ifndef _WIN32
#include "support/devices.hpp"
#include "support/in_child.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#endif

namespace {

using namespace config_test;
using tarnwick::testing::file_identity;
#ifndef _WIN32
using tarnwick::testing::make_zero_device;
#endif
using tarnwick::testing::system_text;
using tarnwick::testing::test_tool;
using tarnwick::testing::TestProcess;
namespace windows_error = tarnwick::testing::windows_error;

std::string temporary_name() {
    return "tarnwick.json.tmp-" + std::to_string(tarnwick::platform::process_id());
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
    const auto first_inode = file_identity(dir / "tarnwick.json");

    // Unchanged: no backup, but the file is still written anew and replaced.
    ASSERT_TRUE(save_config(shared, sample_config()).ok());
    EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"tarnwick.json"});
    EXPECT_NE(file_identity(dir / "tarnwick.json"), first_inode);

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
        EXPECT_EQ(saved.error(),
                  "创建配置目录失败: " + system_text("Not a directory", windows_error::already_exists));
    }
    {
        const TempDir dir;
        fs::create_directory(dir / temporary_name());
        const auto saved = save_config(ConfigFilePath(dir / "tarnwick.json"), default_config());
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error(),
                  "创建临时配置文件失败: " + system_text("Is a directory", windows_error::access_denied));
        EXPECT_FALSE(fs::exists(dir / "tarnwick.json"));
    }
    {
        // An old "file" that cannot be replaced: a folder holding something. The temporary file
        // is removed again.
        const TempDir dir;
        fs::create_directories(dir / "tarnwick.json/inside");
        const auto saved = save_config(ConfigFilePath(dir / "tarnwick.json"), sample_config());
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().starts_with("替换旧配置文件失败: ")) << saved.error();
        EXPECT_TRUE(fs::is_directory(dir / "tarnwick.json/inside"));
        EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"tarnwick.json"});
    }
}

// The new text reaches the device before it takes the old file's place: each temporary file is
// flushed once it holds the whole text and while the file it replaces is still the old one. A
// flush that fails ends the save with its step's text and leaves the old file as it was.
TEST(SaveConfig, EachTemporaryFileIsFlushedBeforeItReplacesAndAFailedFlushKeepsTheOldFile) {
    namespace platform = tarnwick::platform;
    const std::string old_text = write_config_pretty(default_config());
    const std::string new_text = write_config_pretty(normalize_config(sample_config()));
    const std::string pid = std::to_string(platform::process_id());
    {
        const TempDir dir;
        write_bytes(dir / "tarnwick.json", old_text);
        // At each flush: which file is being flushed, whether it holds its whole text, and what
        // the file it replaces holds then.
        std::vector<std::string> flushes;
        const platform::FileSync watching = [&](platform::OutputFile& file) {
            const auto state = [&](const std::string& name, const std::string& whole,
                                   const std::string& replaced) {
                return name + (read_bytes(dir / (name + ".tmp-" + pid)) == whole ? " whole" : " partial") +
                       ", replacing " +
                       (read_bytes(dir / name) == replaced ? "the old file" : "something else");
            };
            flushes.push_back(fs::exists(dir / ("tarnwick.json.bak.tmp-" + pid))
                                  ? state("tarnwick.json.bak", old_text, "")
                                  : state("tarnwick.json", new_text, old_text));
            return platform::sync_file(file);
        };
        const auto saved = save_config(ConfigFilePath(dir / "tarnwick.json"), sample_config(), watching);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(flushes, (std::vector<std::string>{"tarnwick.json.bak whole, replacing the old file",
                                                     "tarnwick.json whole, replacing the old file"}));
        EXPECT_EQ(read_bytes(dir / "tarnwick.json"), new_text);
        EXPECT_EQ(read_bytes(dir / "tarnwick.json.bak"), old_text);
    }
    {
        const TempDir dir;
        write_bytes(dir / "tarnwick.json", old_text);
        const platform::FileSync failing = [](platform::OutputFile&) -> tarnwick::Result<void> {
            return tarnwick::make_error("the device refused the flush");
        };
        const auto saved = save_config(ConfigFilePath(dir / "tarnwick.json"), sample_config(), failing);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error(), "同步临时配置文件失败: the device refused the flush");
        EXPECT_EQ(read_bytes(dir / "tarnwick.json"), old_text);
        // Nor was a backup made whose flush failed; both temporary files are removed again.
        EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"tarnwick.json"});
    }
}

TEST(SaveConfig, AFailedWriteIsReportedAndRemovesItsTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on the size of a process's files to make the write fail";
#else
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
    EXPECT_FALSE(fs::exists(dir / ("tarnwick.json.tmp-" + child_pid)));
    // Nor could the backup be written: its temporary file is gone too, and no torn backup is left.
    EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"tarnwick.json"});
#endif
}

// A configuration kept elsewhere and linked into the folder (a dotfiles set-up): the save replaces
// the file where the links end, with its temporary file beside it, and leaves every link; the
// previous content goes to the backup beside the link, where the corrupt copies of a load go too.
TEST(SaveConfig, ALinkedConfigurationKeepsItsLinksAndItsTargetTakesTheNewText) {
    const std::string previous = write_config_pretty(default_config());
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links; // (link, target) in the order made
        const char* target;                                     // the file where the links end
        bool target_exists;
    } cases[] = {
        {"an absolute link",
         {{"config/tarnwick.json", "<dir>/dotfiles/tarnwick.json"}},
         "dotfiles/tarnwick.json",
         true},
        {"a relative link",
         {{"config/tarnwick.json", "../dotfiles/tarnwick.json"}},
         "dotfiles/tarnwick.json",
         true},
        {"a chain of links",
         {{"dotfiles/current.json", "settings.json"}, {"config/tarnwick.json", "../dotfiles/current.json"}},
         "dotfiles/settings.json",
         true},
        {"a link to a file not yet made",
         {{"config/tarnwick.json", "../dotfiles/tarnwick.json"}},
         "dotfiles/tarnwick.json",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "dotfiles");
        if (c.target_exists) {
            write_bytes(dir / c.target, previous);
        }
        for (const auto& [link, target] : c.links) {
            std::string text = target;
            if (text.starts_with("<dir>")) {
                text.replace(0, 5, dir.text());
            }
            std::error_code error;
            fs::create_symlink(fs::path(path_from_text(text)).make_preferred(), dir / link, error);
            if (error || !fs::is_symlink(dir / link)) {
                GTEST_SKIP() << "no link could be made here: "
                             << (error ? error.message() : "the system said it made one, but made none");
            }
        }
        const ConfigFilePath shared(dir / "config/tarnwick.json");

        const auto saved = save_config(shared, sample_config());
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(*saved, dir / "config/tarnwick.json");
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
        }
        EXPECT_EQ(read_bytes(dir / c.target), write_config_pretty(sample_config()));
        std::vector<std::string> beside_link{"tarnwick.json"};
        if (c.target_exists) {
            beside_link.push_back("tarnwick.json.bak");
            EXPECT_EQ(read_bytes(dir / "config/tarnwick.json.bak"), previous);
        }
        EXPECT_EQ(file_names(dir / "config"), beside_link);
        std::vector<std::string> beside_target;
        for (const auto& [link, target] : c.links) {
            if (std::string_view(link).starts_with("dotfiles/")) {
                beside_target.push_back(fs::path(link).filename().string());
            }
        }
        beside_target.push_back(fs::path(c.target).filename().string());
        std::sort(beside_target.begin(), beside_target.end());
        EXPECT_EQ(file_names(dir / "dotfiles"), beside_target) << "no temporary file stays";
        const LoadResult loaded = load_config(shared);
        EXPECT_FALSE(loaded.recovered);
        EXPECT_EQ(loaded.config, normalize_config(sample_config()));
    }
}

// FIFOs, devices, forked children and mounts are POSIX's.
#ifndef _WIN32
// A plain open of a FIFO waits for its other end and a device like /dev/zero never ends: in the
// configuration's place or the backup's, neither may hold up a save, which replaces them with
// regular files and leaves the device where a link led as it was. The device is the test's own
// (see make_zero_device). The saves run in a child that is stopped after 10 s and at 1 GiB.
TEST(SaveConfig, AFifoOrADeviceInTheFolderDoesNotHoldUpTheSave) {
    const auto make_fifo = [](const fs::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; };
    // A device of the folder's own, "zero", and a link to it at `path`.
    const auto link_device = [](const fs::path& path) {
        if (!make_zero_device(path.parent_path() / "zero")) {
            return false;
        }
        fs::create_symlink("zero", path);
        return true;
    };
    const std::string previous = write_config_pretty(default_config());
    const struct {
        const char* what;
        std::function<bool(const fs::path& dir)> make; // false: it cannot be made here
        const char* backup; // what "tarnwick.json.bak" holds afterwards; null for none
    } cases[] = {
        {"a FIFO as the configuration", [&](const fs::path& dir) { return make_fifo(dir / "tarnwick.json"); },
         nullptr},
        {"a link to a device as the configuration",
         [&](const fs::path& dir) { return link_device(dir / "tarnwick.json"); }, nullptr},
        {"a FIFO as the backup",
         [&](const fs::path& dir) {
             write_bytes(dir / "tarnwick.json", previous);
             return make_fifo(dir / "tarnwick.json.bak");
         },
         previous.c_str()},
        {"a link to a device as the backup",
         [&](const fs::path& dir) {
             write_bytes(dir / "tarnwick.json", previous);
             return link_device(dir / "tarnwick.json.bak");
         },
         previous.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        if (!c.make(dir.path())) {
            std::cout << "left out, it cannot be made here: " << c.what << "\n";
            continue;
        }
        const auto device = fs::symlink_status(dir / "zero").type();
        const std::string outcome = in_bounded_child(10, [&] {
            const auto saved = save_config(ConfigFilePath(dir / "tarnwick.json"), sample_config());
            return saved.ok() ? std::string("saved") : saved.error();
        });
        EXPECT_EQ(outcome, "saved");
        // Read only what became a regular file: reading what stayed a FIFO would hang the test.
        const auto regular = [](const fs::path& file) {
            return fs::is_regular_file(fs::symlink_status(file));
        };
        ASSERT_TRUE(regular(dir / "tarnwick.json"));
        EXPECT_EQ(read_bytes(dir / "tarnwick.json"), write_config_pretty(sample_config()));
        std::vector<std::string> names{"tarnwick.json"};
        if (c.backup != nullptr) {
            ASSERT_TRUE(regular(dir / "tarnwick.json.bak"));
            EXPECT_EQ(read_bytes(dir / "tarnwick.json.bak"), c.backup);
            names.push_back("tarnwick.json.bak");
        }
        if (device != fs::file_type::not_found) {
            EXPECT_EQ(fs::symlink_status(dir / "zero").type(), device) << "the device was replaced";
            names.push_back("zero");
        }
        EXPECT_EQ(file_names(dir.path()), names);
    }
}

// The file where the link ends cannot be replaced atomically from a folder that cannot be written:
// the save fails and the link and its target stay as they were, rather than the link being
// replaced by a file of its own. Run as a user that the folder's permissions bind.
TEST(SaveConfig, ALinkIntoAReadOnlyFolderFailsAndLeavesTheLinkAndItsTarget) {
    const TempDir dir;
    const std::string previous = write_config_pretty(default_config());
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "dotfiles");
    write_bytes(dir / "dotfiles/tarnwick.json", previous);
    fs::create_symlink("../dotfiles/tarnwick.json", dir / "config/tarnwick.json");
    // Anyone may write the link's folder and the file, no one but root the file's folder.
    ASSERT_EQ(::chmod((dir / "config").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "dotfiles/tarnwick.json").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir / "dotfiles").c_str(), 0555), 0);
    const std::string outcome = in_child([&] {
        if (!drop_root()) {
            return std::string("could not drop root");
        }
        const auto saved = save_config(ConfigFilePath(dir / "config/tarnwick.json"), sample_config());
        return saved.ok() ? std::string("saved") : saved.error();
    });
    EXPECT_EQ(outcome, "创建临时配置文件失败: Permission denied");
    EXPECT_TRUE(fs::is_symlink(dir / "config/tarnwick.json"));
    EXPECT_EQ(read_bytes(dir / "dotfiles/tarnwick.json"), previous);
    EXPECT_EQ(file_names(dir / "dotfiles"), std::vector<std::string>{"tarnwick.json"});
}

std::string octal(mode_t mode) {
    std::ostringstream text;
    text << '0' << std::oct << mode;
    return text.str();
}

// A file kept private stays so: the new file and its backup get the old file's permission bits,
// whatever the umask, and its owner (which root can give); without an old file the umask rules.
TEST(SaveConfig, TheNewFileAndItsBackupKeepTheOldFilesPermissionsAndOwner) {
    const struct {
        const char* what;
        std::optional<mode_t> old_mode; // none: no old file
        mode_t umask;
        mode_t expected;
    } cases[] = {
        {"a private file", 0600, 022, 0600},
        {"a file the group may read", 0640, 077, 0640},
        {"a file the group may write", 0664, 022, 0664},
        {"a file only its owner may read", 0400, 022, 0400},
        {"no old file", std::nullopt, 027, 0640},
    };
    const bool root = ::geteuid() == 0;
    constexpr uid_t other_user = 4321;
    constexpr gid_t other_group = 4322;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const fs::path file = dir / "tarnwick.json";
        if (c.old_mode) {
            write_bytes(file, write_config_pretty(default_config()));
            ASSERT_EQ(::chmod(file.c_str(), *c.old_mode), 0);
            write_bytes(dir / "tarnwick.json.bak", "an older backup, readable by all");
            ASSERT_EQ(::chmod((dir / "tarnwick.json.bak").c_str(), 0644), 0);
            if (root) {
                ASSERT_EQ(::chown(file.c_str(), other_user, other_group), 0);
            }
        }
        const mode_t umask_before = ::umask(c.umask);
        const auto saved = save_config(ConfigFilePath(file), sample_config());
        ::umask(umask_before);
        ASSERT_TRUE(saved.ok()) << saved.error();
        const auto mode_and_owner = [](const fs::path& path) {
            struct stat info {};
            EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
            return std::tuple(octal(info.st_mode & 07777), info.st_uid, info.st_gid);
        };
        const auto [mode, uid, gid] = mode_and_owner(file);
        EXPECT_EQ(mode, octal(c.expected));
        if (c.old_mode) {
            const auto [backup_mode, backup_uid, backup_gid] = mode_and_owner(dir / "tarnwick.json.bak");
            EXPECT_EQ(backup_mode, octal(c.expected));
            EXPECT_EQ(read_bytes(dir / "tarnwick.json.bak"), write_config_pretty(default_config()));
            if (root) {
                EXPECT_EQ(std::pair(uid, gid), std::pair(other_user, other_group));
                EXPECT_EQ(std::pair(backup_uid, backup_gid), std::pair(other_user, other_group));
            }
        }
    }
}

#endif

// The temporary files of a save killed half-way are removed by the next save; those of a running
// process are not, since another instance may be saving right then.
TEST(SaveConfig, RemovesTheTemporaryFilesOfProcessesThatNoLongerRun) {
#ifdef _WIN32
    // Kept open until the test's end, the ended process's handle keeps its id from being reused.
    TestProcess ended_child(test_tool("tarnwick-test-child"), {"exit", "0"});
    ASSERT_EQ(ended_child.wait(), 0);
    const std::uint32_t ended = ended_child.pid();
    const TestProcess running_child(test_tool("tarnwick-test-child"), {"wait"});
    ASSERT_TRUE(running_child.started());
    const std::string running = std::to_string(running_child.pid());
#else
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    const std::string running = std::to_string(::getppid());
#endif
    const TempDir dir;
    const std::vector<std::string> kept = {
        "tarnwick.json.tmp-" + running, "tarnwick.json.bak.tmp-" + running,        "tarnwick.json.tmp-",
        "tarnwick.json.tmp-12x",        "other.json.tmp-" + std::to_string(ended),
    };
    for (const std::string& name : kept) {
        write_bytes(dir / name, "{");
    }
    write_bytes(dir / ("tarnwick.json.tmp-" + std::to_string(ended)), "{");
    write_bytes(dir / ("tarnwick.json.bak.tmp-" + std::to_string(ended)), "{");

    ASSERT_TRUE(save_config(ConfigFilePath(dir / "tarnwick.json"), sample_config()).ok());
    std::vector<std::string> expected = kept;
    expected.push_back("tarnwick.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(file_names(dir.path()), expected);

    // Through a link, the configuration's are beside the file where the link ends (where links
    // can be made).
    const TempDir linked;
    fs::create_directories(linked / "dotfiles");
    write_bytes(linked / "dotfiles/tarnwick.json", "{}");
    write_bytes(linked / ("dotfiles/tarnwick.json.tmp-" + std::to_string(ended)), "{");
    std::error_code error;
    fs::create_symlink(fs::path(path_from_text("dotfiles/tarnwick.json")).make_preferred(),
                       linked / "tarnwick.json", error);
    if (!error && fs::is_symlink(linked / "tarnwick.json")) {
        ASSERT_TRUE(save_config(ConfigFilePath(linked / "tarnwick.json"), sample_config()).ok());
        EXPECT_EQ(file_names(linked / "dotfiles"), std::vector<std::string>{"tarnwick.json"});
    }
}

#ifndef _WIN32
// A full disk must not tear the backup either: the save fails with the step's text and leaves both
// files as they were, and once there is room again the next save goes through. On a small tmpfs,
// mounted in a mount namespace of the child's own, which needs root.
TEST(SaveConfig, AFullDiskLeavesTheFileAndItsBackupWhole) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const TempDir dir;
    const ConfigFile first = default_config();
    const ConfigFile second = large_config(); // several pages, larger than the first
    ConfigFile third = second;
    third.settings.theme = "tarn-light";

    const std::string outcome = in_bounded_child(30, [&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tarnwick-test", dir.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
            return std::string("skip: no tmpfs could be mounted: ") + std::strerror(errno);
        }
        const ConfigFilePath shared(dir / "tarnwick.json");
        if (!save_config(shared, first).ok() || !save_config(shared, second).ok()) {
            return std::string("the first saves failed");
        }
        const int filler = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        ::close(filler);

        const auto full = save_config(shared, third);
        std::string out = full.ok() ? "saved" : full.error();
        const auto holds = [](const fs::path& file, const ConfigFile& config) {
            return read_bytes(file) == write_config_pretty(normalize_config(config)) ? " whole" : " torn";
        };
        out = out + "; file" + holds(dir / "tarnwick.json", second) + "; backup" +
              holds(dir / "tarnwick.json.bak", first) + ";";
        for (const std::string& name : file_names(dir.path())) {
            out += " " + name;
        }
        fs::remove(dir / "filler");
        const auto roomy = save_config(shared, third);
        return out + "\n" + (roomy.ok() ? "saved" : roomy.error()) + "; file" +
               holds(dir / "tarnwick.json", third) + "; backup" + holds(dir / "tarnwick.json.bak", second);
    });
    if (outcome.starts_with("skip: ")) {
        GTEST_SKIP() << outcome.substr(6);
    }
    EXPECT_EQ(outcome, "写入临时配置文件失败: No space left on device; file whole; backup whole; "
                       "filler tarnwick.json tarnwick.json.bak\n"
                       "saved; file whole; backup whole");
}
#endif

} // namespace
