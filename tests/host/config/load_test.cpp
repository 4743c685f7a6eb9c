/*
 * Tests load_config against a temporary directory, together with the helpers it uses:
 * decode_config_text, merge_defaults and serialize_load_result. Each load test writes raw bytes to
 * the configuration file, calls load, and then checks the returned LoadResult and the directory
 * listing. An unusable file is expected to be copied aside under a time-stamped corrupt name while
 * the defaults are returned. Missing keys are merged in from the defaults without a copy, and
 * range repairs do not count as a recovery. The POSIX-only cases run the load in a child process,
 * so a hang or runaway allocation fails one test instead of stopping the whole run.
 */
#include "common/text.hpp"
#include "config/load.hpp"
#include "config/normalize.hpp"
#include "config/write.hpp"
#include "support/config_samples.hpp"
#include "support/system_text.hpp"
#ifndef _WIN32
#include "support/devices.hpp"
#include "support/in_child.hpp"
#endif

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace config_test;
using nlohmann::json;
using tarnwick::testing::system_text;
namespace windows_error = tarnwick::testing::windows_error;

// The exact recover_reason expected when keys were filled in from the defaults; it is compared
// whole, not as a prefix.
constexpr const char* filled_in = "配置缺少字段，已按默认值补齐";

/// A temporary directory holding the configuration file "tarnwick.json".
struct ConfigDir {
    TempDir dir;
    // Members initialise in declaration order, so `dir` must stay declared above this line;
    // otherwise `file` would be built from a directory that does not exist yet.
    fs::path file = dir / "tarnwick.json";
    ConfigFilePath shared{file};

    // Each call reads the file afresh, so a test can rewrite the file and load again in the same
    // directory.
    LoadResult load() const { return load_config(shared); }
    void write(const std::string& bytes) const { write_bytes(file, bytes); }
};

/// The current UTC time to the second, read from the clock the load reads: `std::time` may lag it
/// by a tick, and a stamp taken across a second's turn would then match neither reading.
std::string utc_stamp_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::tm utc = *std::gmtime(&now);
    char stamp[32];
    // Gives fifteen characters such as 20261214T100000, the same shape the backup name is matched
    // against below.
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
    return stamp;
}

/// The sample configuration's tree with the member at `pointer` removed.
std::string sample_without(const std::string& pointer) {
    // Round-tripping through the compact writer makes the pointers refer to the keys as they are
    // written in a file, not to the C++ field names.
    json tree = json::parse(write_config_compact(sample_config()));
    const json::json_pointer at(pointer);
    // Erases by the pointer's last token from its parent, so "/workspaces/0/root" removes "root"
    // from the first workspace object.
    tree[at.parent_pointer()].erase(at.back());
    return tree.dump();
}

TEST(LoadConfig, WithoutAFileGivesTheDefaultsAndWritesNothing) {
    const ConfigDir config;
    const LoadResult result = config.load();
    EXPECT_EQ(result.config, default_config());
    EXPECT_FALSE(result.recovered);
    EXPECT_EQ(result.backup_path, std::nullopt);
    EXPECT_EQ(result.recover_reason, std::nullopt);
    EXPECT_EQ(result.path, config.file.string());
    // Not even the configuration file itself is created.
    EXPECT_TRUE(file_names(config.dir.path()).empty());
}

TEST(LoadConfig, AnUnusableFileIsCopiedAsideAndTheDefaultsTakeItsPlace) {
    const struct {
        std::string bytes;
        std::string reason; // a prefix for the reasons that carry a description
    } cases[] = {
        {"", "配置文件为空"},
        {" \r\n\t ", "配置文件为空"},
        {"\xEF\xBB\xBF", "配置文件为空"},
        {"\xFF\xFE", "配置文件为空"},
        {"\xE3\x80\x80\n", "配置文件为空"},
        {"{", "配置文件 JSON 解析失败: parse error at line 1, column 2"},
        {"{}\n x", "配置文件 JSON 解析失败: parse error at line 2, column 2"},
        {"[]", "配置文件顶层不是对象"},
        {R"("text")", "配置文件顶层不是对象"},
        {R"({"settings": null})", "配置文件字段不合法: invalid type: null, expected struct Settings"},
        {R"({"settings": "text"})",
         R"(配置文件字段不合法: invalid type: string "text", expected struct Settings)"},
        {sample_without("/workspaces/0/root"), "配置文件字段不合法: missing field `root`"},
    };
    // A fresh directory per case keeps one case's corrupt copy from being counted or overwritten
    // by the next.
    for (const auto& c : cases) {
        const ConfigDir config;
        config.write(c.bytes);
        // The two stamps bracket the load, so the backup's stamp must equal one of them as long as
        // the load takes under a second.
        const std::string before = utc_stamp_now();
        const LoadResult result = config.load();
        const std::string after = utc_stamp_now();

        SCOPED_TRACE(c.reason);
        EXPECT_EQ(result.config, default_config());
        EXPECT_TRUE(result.recovered);
        ASSERT_TRUE(result.recover_reason.has_value());
        // A prefix match is used because parse errors may carry more text after the line and
        // column.
        EXPECT_TRUE(result.recover_reason->starts_with(c.reason)) << *result.recover_reason;
        ASSERT_TRUE(result.backup_path.has_value());
        const std::string prefix = config.dir / "tarnwick.corrupt-";
        ASSERT_TRUE(result.backup_path->starts_with(prefix)) << *result.backup_path;
        const std::string name_end = result.backup_path->substr(prefix.size());
        std::smatch stamp;
        // The rest of the name must be exactly a stamp plus ".json", for example
        // "20261214T100000.json".
        ASSERT_TRUE(std::regex_match(name_end, stamp, std::regex("([0-9]{8}T[0-9]{6})[.]json"))) << name_end;
        EXPECT_TRUE(stamp[1] == before || stamp[1] == after) << stamp[1];
        EXPECT_EQ(read_bytes(*result.backup_path), c.bytes);
        EXPECT_EQ(read_bytes(config.file), c.bytes); // the load never writes the file itself
    }
}

TEST(LoadConfig, MissingKeysAreFilledInFromTheDefaultsWithoutACopy) {
    const ConfigDir config;
    // An empty object lacks every key, so the whole tree comes from the defaults.
    config.write("{}");
    LoadResult result = config.load();
    EXPECT_EQ(result.config, default_config());
    EXPECT_TRUE(result.recovered);
    EXPECT_EQ(result.recover_reason, filled_in);
    EXPECT_EQ(result.backup_path, std::nullopt);
    // Only the original file is present: filling in keys writes no corrupt copy.
    EXPECT_EQ(file_names(config.dir.path()), std::vector<std::string>{"tarnwick.json"});

    config.write(sample_without("/activeWorkspaceId"));
    result = config.load();
    EXPECT_EQ(result.config, sample_config()); // the file's content, the active id repaired
    EXPECT_TRUE(result.recovered);
    EXPECT_EQ(result.recover_reason, filled_in);

    config.write(sample_without("/settings/scrollback"));
    // The removed key takes the default configuration's value.
    EXPECT_EQ(config.load().config.settings.scrollback, 100000U);
}

TEST(LoadConfig, RepairsAreNotARecovery) {
    const ConfigDir config;
    ConfigFile stored = sample_config();
    // Both values lie out of range; normalisation clamps the font size down to 40 and raises the
    // width to 520.
    stored.settings.font_size = 100;
    stored.window.width = 100;
    config.write(write_config_pretty(stored));
    const LoadResult result = config.load();
    EXPECT_EQ(result.config.settings.font_size, 40.0F);
    EXPECT_EQ(result.config.window.width, 520U);
    // Clamping alone leaves recovered false, unlike a parse failure or a missing key.
    EXPECT_FALSE(result.recovered);
    EXPECT_EQ(result.recover_reason, std::nullopt);
}

TEST(LoadConfig, ReadsUtf16WithAByteOrderMarkLikeUtf8) {
    ConfigFile stored = sample_config();
    stored.workspaces[0].name = "项目 🚀";
    const std::string text = write_config_pretty(stored);
    std::u16string units;
    for (std::size_t pos = 0; pos < text.size();) {
        // Returns the code point and the number of bytes it took, which moves `pos` on.
        const Utf8Step step = decode_utf8_at(text, pos);
        pos += step.length;
        // Code points above U+FFFF become a surrogate pair; for U+1F680, 0x1F680 - 0x10000 =
        // 0xF680 gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x280 = 0xDE80.
        if (step.code_point >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((step.code_point - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((step.code_point - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(step.code_point));
        }
    }
    // Both byte orders are tried, each written with its own byte order mark first.
    for (const bool little : {true, false}) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t unit : units) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        const ConfigDir config;
        config.write(bytes);
        const LoadResult result = config.load();
        // On failure the reason is printed, or an empty text if there is none.
        EXPECT_FALSE(result.recovered) << result.recover_reason.value_or("");
        EXPECT_EQ(result.config, stored);
    }
}

TEST(LoadConfig, AFileThatCannotBeReadIsReported) {
    const ConfigDir config;
    // A directory at the file's path exists but cannot be read as a file.
    fs::create_directory(config.file);
    const LoadResult result = config.load();
    EXPECT_TRUE(result.recovered);
    EXPECT_EQ(result.recover_reason,
              "读取配置文件失败: " + system_text("Is a directory", windows_error::access_denied));
    EXPECT_EQ(result.backup_path, std::nullopt); // nor can it be copied
    EXPECT_EQ(result.config, default_config());
}

// FIFOs, devices and bounded children are POSIX's.
#ifndef _WIN32
// A FIFO blocks a plain open until a writer comes, a device like /dev/zero never ends and a huge
// file fills the memory: each is unreadable at once. The FIFO and the device (the test's own, see
// make_zero_device) are not copied either; the oversized file, a real file of the user's, is kept
// whole in the corrupt copy before a save replaces it. The load runs in a child that is stopped
// after 10 s and at 1 GiB.
TEST(LoadConfig, AFifoADeviceOrAnOversizedFileIsUnreadableWithoutWaiting) {
    // 17 MiB is 17825792 bytes, one MiB over the 16777216-byte limit named in the reason.
    constexpr std::uintmax_t oversized = 17u << 20;
    const struct {
        const char* what;
        bool (*make)(const fs::path& file); // false: it cannot be made here
        const char* reason;
        bool copied;
    } cases[] = {
        {"a FIFO", [](const fs::path& file) { return ::mkfifo(file.c_str(), 0600) == 0; },
         "读取配置文件失败: not a regular file", false},
        {"a link to a device",
         [](const fs::path& file) {
             // Making the device can fail here; the case is then reported and skipped instead of
             // failed.
             if (!tarnwick::testing::make_zero_device(file.parent_path() / "zero")) {
                 return false;
             }
             // The relative target resolves inside the same temporary directory, so the
             // configuration path is a link to the device.
             fs::create_symlink("zero", file);
             return true;
         },
         "读取配置文件失败: not a regular file", false},
        {"a sparse file of 17 MiB",
         [](const fs::path& file) {
             write_bytes(file, "{}");
             // Extending the file with resize_file gives the required size without writing 17 MiB
             // of data.
             fs::resize_file(file, oversized);
             return true;
         },
         "读取配置文件失败: file too large: more than 16777216 bytes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfigDir config;
        if (!c.make(config.file)) {
            std::cout << "left out, it cannot be made here: " << c.what << "\n";
            continue;
        }
        // The listing is taken before the load so the uncopied cases can prove that nothing was
        // added.
        const auto names_before = file_names(config.dir.path());
        // The result crosses back from the child as JSON text; an empty reply means the child was
        // stopped before it answered.
        const std::string reply = in_bounded_child(10, [&] { return serialize_load_result(config.load()); });
        if (reply.empty()) {
            ADD_FAILURE() << "the load hung or ran out of memory";
            continue;
        }
        const json result = json::parse(reply);
        EXPECT_EQ(result["recovered"], true);
        EXPECT_EQ(result["recoverReason"], std::string(c.reason));
        EXPECT_EQ(result["config"], json::parse(write_config_compact(default_config())));
        if (c.copied) {
            const fs::path copy = result["backupPath"].get<std::string>();
            // The copy holds the whole oversized file, not a truncated part of it.
            EXPECT_EQ(fs::file_size(copy), oversized);
            // The original file plus its corrupt copy.
            EXPECT_EQ(file_names(config.dir.path()).size(), 2u);
        } else {
            EXPECT_EQ(result["backupPath"], nullptr);
            EXPECT_EQ(file_names(config.dir.path()), names_before);
        }
    }
}
#endif

TEST(LoadConfig, ACopyThatCannotBeWrittenLeavesTheBackupPathNull) {
#ifdef _WIN32
    GTEST_SKIP()
        << "a folder is made unwritable on Windows by its access-control list, which Wine does not enforce";
#else
    using tarnwick::testing::drop_root;
    using tarnwick::testing::in_child;
    const ConfigDir config;
    // An unparseable file, which the load would normally copy aside.
    config.write("{");
    // Readable and searchable by everyone (the child may run as nobody), writable by no one.
    fs::permissions(config.dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    // The load runs in a child that gives up root, because root would bypass the folder's missing
    // write permission and the copy would succeed.
    const json reply = json::parse(in_child([&] {
        // If root cannot be dropped, the reply is a bare JSON string, so the member checks below
        // cannot pass.
        return drop_root() ? serialize_load_result(config.load()) : std::string("\"could not drop root\"");
    }));
    EXPECT_EQ(reply["recovered"], true);
    EXPECT_EQ(reply["backupPath"], nullptr);
    EXPECT_TRUE(reply["recoverReason"].get<std::string>().starts_with("配置文件 JSON 解析失败: "));
    // The failed copy leaves nothing behind in the directory.
    EXPECT_EQ(file_names(config.dir.path()), std::vector<std::string>{"tarnwick.json"});
#endif
}

TEST(LoadConfig, CopiesWithinOneSecondShareOneName) {
    const ConfigDir config;
    config.write("[]");
    // Two loads in a row normally fall within one second, so the second copy reuses the first
    // one's name and overwrites it.
    const auto first = config.load().backup_path;
    const auto second = config.load().backup_path;
    ASSERT_TRUE(first && second);
    // Two files when both copies share a name; three when a second boundary fell between the
    // loads.
    EXPECT_EQ(file_names(config.dir.path()).size(), *first == *second ? 2U : 3U);

    const std::string stamp = utc_stamp_now();
    // Polls every 20 ms until the clock's second turns, so the next copy must get a new stamp.
    while (utc_stamp_now() == stamp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto third = config.load().backup_path;
    ASSERT_TRUE(third);
    EXPECT_NE(*third, *second);
    // The new copy holds the file's bytes unchanged.
    EXPECT_EQ(read_bytes(*third), "[]");
}

TEST(DecodeConfigText, DropsMarksConvertsUtf16AndReplacesInvalidBytes) {
    // U+FFFD, the replacement character in UTF-8, which stands in for each invalid sequence.
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"{\"a\":1}", "{\"a\":1}"},
        {"\xEF\xBB\xBF{}", "{}"},
        {"\xEF\xBB", fffd},                        // a cut mark is one invalid sequence
        {std::string("\xFF\xFE{\0}\0!", 7), "{}"}, // the odd last byte is ignored
        {std::string("\xFE\xFF\0{\xD8\x3D\xDE\x80\0}", 10), "{\xF0\x9F\x9A\x80}"},
        {std::string("\xFF\xFE\x00\xD8\x41\x00", 6), fffd + "A"}, // an unpaired high surrogate
        {std::string("\xFF\xFE\x00\xDC", 4), fffd},               // an unpaired low surrogate
        // The Unicode Standard's example of maximal subparts: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
        {"\xC0\xAF", fffd + fffd},                       // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},            // an encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\xE2\x82", fffd},                              // cut short at the end
        {"\xF0\x9F\x9A\x80", "\xF0\x9F\x9A\x80"},
    };
    for (const auto& c : cases) {
        // decode_config_text takes raw file bytes and returns UTF-8 text with any byte order mark
        // removed.
        EXPECT_EQ(decode_config_text(c.bytes), c.text);
    }
}

TEST(MergeDefaults, AddsOnlyMissingKeysAndDescendsIntoObjects) {
    const json defaults = json::parse(R"({"a": 1, "s": {"x": 1, "y": 2}, "l": [1], "n": {"k": 1}})");
    json target = json::parse(R"({"s": {"x": 9}, "l": [], "n": null, "extra": true})");
    // Returns true because at least one key was added.
    EXPECT_TRUE(merge_defaults(target, defaults));
    // Only absent keys are added: "n" stays null even though its default is an object, "l" keeps
    // its empty array, and "extra" survives.
    EXPECT_EQ(target, json::parse(R"({"a": 1, "s": {"x": 9, "y": 2}, "l": [], "n": null, "extra": true})"));
    // A second merge finds nothing missing and returns false, so merging twice is harmless.
    EXPECT_FALSE(merge_defaults(target, defaults));

    json nested_only = json::parse(R"({"a": 2, "s": {"x": 1}, "l": [], "n": 5})");
    // A missing key only inside a nested object, here "s"/"y", still counts as a change.
    EXPECT_TRUE(merge_defaults(nested_only, defaults));
    json not_object = json::array();
    // A target that is not an object is left alone and reported unchanged.
    EXPECT_FALSE(merge_defaults(not_object, defaults));
}

TEST(SerializeLoadResult, WritesTheFiveMembersCompactly) {
    LoadResult result{default_config(), true, R"(C:\cfg\tarnwick.corrupt-20261214T100000.json)",
                      "配置文件为空", "/home/u/.config/tarnwick.json"};
    EXPECT_EQ(serialize_load_result(result),
              R"({"config":)" + write_config_compact(default_config()) +
                  R"(,"recovered":true,"backupPath":"C:\\cfg\\tarnwick.corrupt-20261214T100000.json",)"
                  R"("recoverReason":"配置文件为空","path":"/home/u/.config/tarnwick.json"})");
    result.recovered = false;
    result.backup_path.reset();
    result.recover_reason.reset();
    // Absent optionals are written as null, keeping all five members present in the same order.
    EXPECT_TRUE(serialize_load_result(result).ends_with(
        R"(,"recovered":false,"backupPath":null,"recoverReason":null,"path":"/home/u/.config/tarnwick.json"})"));
}

} // namespace
