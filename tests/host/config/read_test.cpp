/*
 * Tests read_config, which turns a parsed JSON tree into a ConfigFile or returns the first fault
 * as a message in a fixed wording. A struct may come either as an object with named keys or as an
 * array of its fields in declaration order. Layout nodes are tagged by "type", given as a variant
 * name or an index. Most cases edit the sample configuration's tree through JSON pointers and
 * compare the exact message. The generic record reader used for the dispatcher's arguments,
 * read_record with RecordField, is tested at the end with the u16 and string-map readers.
 */
#include "common/json_read.hpp"
#include "config/read.hpp"
#include "config/write.hpp"
#include "support/config_samples.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

using namespace config_test;
using nlohmann::json;

// The sample's first tab, whose layout is a pane.
constexpr const char* tab1 = "/workspaces/0/tabs/0";
// The sample's second tab's layout, which is a split with two children.
constexpr const char* split_layout = "/workspaces/0/tabs/1/layout";

/// One change to the sample configuration's tree: a new value (JSON text) at a pointer, or, with
/// no value, the removal of the member there.
struct Edit {
    std::string pointer;
    std::optional<std::string> value;
};

// Edits apply in order, so a later edit sees the earlier ones.
json edited_sample(const std::vector<Edit>& edits) {
    json tree = json::parse(write_config_compact(sample_config()));
    for (const Edit& edit : edits) {
        const json::json_pointer pointer(edit.pointer);
        if (edit.value) {
            // Assigning through a pointer creates missing members, and appends an element when the
            // index equals the array's size.
            tree[pointer] = json::parse(*edit.value);
        } else {
            tree[pointer.parent_pointer()].erase(pointer.back());
        }
    }
    return tree;
}

Result<ConfigFile> read_edited(const std::vector<Edit>& edits) {
    return read_config(edited_sample(edits));
}

TEST(ReadConfig, ReportsTheFirstFaultInReadingOrder) {
    const std::string tab = tab1;
    const std::string layout = split_layout;
    // Fields are read in declaration order and only the first fault is reported, so with two
    // faults the earlier field names the message. Keys are case-sensitive. A u32 rejects any JSON
    // float, even a whole one such as 8.0, and a number too large for 64 bits arrives as a float.
    // Out-of-range integers give "invalid value", wrong kinds give "invalid type". Arrays of the
    // wrong length are reported with their own length.
    const struct {
        std::vector<Edit> edits;
        std::string message;
    } cases[] = {
        {{{"/settings/fontSize", {}}}, "missing field `fontSize`"},
        {{{"/settings/fontFamily", {}}, {"/settings/theme", {}}}, "missing field `fontFamily`"},
        {{{"/settings/fontSize", R"("14")"}, {"/settings/cursorBlink", "1"}},
         "invalid type: integer `1`, expected a boolean"},
        {{{"/settings/fontSize", {}}, {"/settings/FontSize", "14"}}, "missing field `fontSize`"},
        {{{"/settings/scrollback", "100000.0"}}, "invalid type: floating point `100000.0`, expected u32"},
        {{{"/settings/scrollback", "8.0"}}, "invalid type: floating point `8.0`, expected u32"},
        {{{"/settings/scrollback", "1e3"}}, "invalid type: floating point `1000.0`, expected u32"},
        {{{"/settings/scrollback", "18446744073709551616"}},
         "invalid type: floating point `1.8446744073709552e+19`, expected u32"},
        {{{"/settings/scrollback", "-1"}}, "invalid value: integer `-1`, expected u32"},
        {{{"/settings/padding", "4294967296"}}, "invalid value: integer `4294967296`, expected u32"},
        {{{"/settings/padding", "true"}}, "invalid type: boolean `true`, expected u32"},
        {{{"/settings/fontSize", "null"}}, "invalid type: null, expected f32"},
        {{{"/settings/shellArgs", "null"}}, "invalid type: null, expected a sequence"},
        {{{"/settings/shellArgs", R"(["-l", 5])"}}, "invalid type: integer `5`, expected a string"},
        {{{"/settings/cursorBlink", R"("a\"b\\c\td\n\r\u0000\u001b\u007f日")"}},
         R"(invalid type: string "a\"b\\c\td\n\r\0\u{1b}\u{7f}日", expected a boolean)"},
        {{{"/activeWorkspaceId", "7"}}, "invalid type: integer `7`, expected a string"},
        {{{"/settings", "null"}}, "invalid type: null, expected struct Settings"},
        {{{"/settings", R"("text")"}}, R"(invalid type: string "text", expected struct Settings)"},
        {{{"/window", "[1280, 800]"}}, "invalid length 2, expected struct WindowState with 3 elements"},
        {{{"/window", "[1280, 800, true, 1]"}}, "invalid length 4, expected fewer elements in array"},
        {{{"/workspaces", "{}"}}, "invalid type: map, expected a sequence"},
        {{{"/workspaces/0/root", {}}}, "missing field `root`"},
        {{{"/workspaces/0/id", "5"}, {"/workspaces/0/name", "6"}},
         "invalid type: integer `5`, expected a string"},
        {{{tab + "/layout", {}}}, "missing field `layout`"},
        {{{tab, R"(["t1"])"}}, "invalid length 3, expected struct Tab with 5 elements"},
        {{{tab + "/layout/type", R"("leaf")"}}, "unknown variant `leaf`, expected `pane` or `split`"},
        {{{tab + "/layout/type", R"("leaf")"}, {tab + "/layout/id", "5"}},
         "unknown variant `leaf`, expected `pane` or `split`"},
        {{{tab + "/layout/id", "5"}}, "invalid type: integer `5`, expected a string"},
        {{{tab + "/layout/type", {}}}, "missing field `type`"},
        {{{tab + "/layout/type", "0"}}, "invalid type: integer `0`, expected variant identifier"},
        {{{tab + "/layout", R"("x")"}},
         R"(invalid type: string "x", expected internally tagged enum LayoutNode)"},
        {{{tab + "/layout", "[]"}}, "missing field `type`"},
        {{{tab + "/layout", R"(["pane"])"}}, "invalid length 0, expected struct PaneNode with 2 elements"},
        {{{tab + "/layout", R"(["pane", "a", null, 1])"}},
         "invalid length 3, expected 2 elements in sequence"},
        {{{tab + "/layout", R"(["split", "vertical"])"}},
         "invalid length 1, expected struct SplitNode with 3 elements"},
        {{{layout + "/children/0/type", "2"}},
         "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {{{layout + "/children/0/type", "-1"}}, "invalid type: integer `-1`, expected variant identifier"},
        {{{layout + "/children/0/type", "true"}},
         "invalid type: boolean `true`, expected variant identifier"},
        {{{layout + "/children", R"([{"type": "pane", "id": "a"}])"}},
         "invalid length 1, expected an array of length 2"},
        {{{layout + "/children", "[]"}}, "invalid length 0, expected an array of length 2"},
        {{{layout + "/children/2", R"({"type": "pane", "id": "c"})"}},
         "invalid length 3, expected 2 elements in sequence"},
        {{{layout + "/children", R"("x")"}}, R"(invalid type: string "x", expected an array of length 2)"},
        {{{layout + "/children/1/type", {}}, {layout + "/direction", "1"}}, "missing field `type`"},
        {{{layout + "/direction", R"("diagonal")"}},
         "unknown variant `diagonal`, expected `horizontal` or `vertical`"},
        {{{layout + "/direction", "1"}}, "invalid type: integer `1`, expected string or map"},
        {{{layout + "/direction", "null"}}, "invalid type: null, expected string or map"},
        {{{layout + "/direction", "{}"}}, "invalid value: map, expected map with a single key"},
        {{{layout + "/direction", R"({"vertical": null, "horizontal": null})"}},
         "invalid value: map, expected map with a single key"},
        {{{layout + "/direction", R"({"vertical": 1})"}}, "invalid type: integer `1`, expected unit"},
        {{{layout + "/direction", R"({"up": null})"}},
         "unknown variant `up`, expected `horizontal` or `vertical`"},
        {{{layout + "/ratio", R"("0.5")"}}, R"(invalid type: string "0.5", expected f32)"},
    };
    for (const auto& c : cases) {
        const auto config = read_edited(c.edits);
        // ASSERT stops at the first case that is wrongly accepted, since error() would then have
        // no message to compare.
        ASSERT_FALSE(config.ok()) << c.message;
        EXPECT_EQ(config.error(), c.message);
    }
    // The top level follows the same rules: an array must hold the five fields, and a scalar is a
    // type error.
    EXPECT_EQ(read_config(json::parse("[]")).error(),
              "invalid length 0, expected struct ConfigFile with 5 elements");
    EXPECT_EQ(read_config(json::parse("5")).error(), "invalid type: integer `5`, expected struct ConfigFile");
}

TEST(ReadConfig, AcceptsMissingValuesAndTheOtherForms) {
    // Absent optional fields take defaults, an integer is accepted for f32, the u32 maximum fits,
    // the window comes as an array, a pane ignores unknown keys and `children`, 1e40 overflows
    // f32, a direction can be a one-key map, and a node's type can be an index (0 pane, 1 split),
    // with nodes written as arrays.
    const auto config = read_edited({
        {"/settings/locale", {}},
        {"/settings/shellArgs", {}},
        {"/settings/fontSize", "16"},
        {"/settings/padding", "4294967295"},
        {"/activeWorkspaceId", {}},
        {"/window", "[1280, 800, true]"},
        {"/workspaces/0/tabs/0/title", {}},
        {"/workspaces/0/tabs/0/layout/children", R"([{"type": "pane", "id": "z"}])"},
        {"/workspaces/0/tabs/0/layout/Extra", "[1, {}]"},
        {"/workspaces/0/tabs/1/layout/ratio", "1e40"},
        {"/workspaces/0/tabs/1/layout/direction", R"({"horizontal": {}})"},
        {"/workspaces/0/tabs/1/layout/children/0/type", "1"},
        {"/workspaces/0/tabs/1/layout/children/0/direction", R"({"vertical": null})"},
        {"/workspaces/0/tabs/1/layout/children/0/ratio", "-1e40"},
        {"/workspaces/0/tabs/1/layout/children/0/children",
         R"([["split", "vertical", 0.5, [[0, "p"], ["pane", "q", "/q"]]], {"type": 0, "id": "r"}])"},
    });
    ASSERT_TRUE(config.ok()) << config.error();
    const Settings& settings = config->settings;
    EXPECT_EQ(settings.locale, "system");
    EXPECT_TRUE(settings.shell_args.empty());
    EXPECT_EQ(settings.font_size, 16.0F);
    EXPECT_EQ(settings.padding, 4294967295U);
    EXPECT_EQ(config->active_workspace_id, std::nullopt);
    EXPECT_EQ(config->window, (WindowState{1280, 800, true}));

    const Workspace& workspace = config->workspaces.at(0);
    EXPECT_EQ(workspace.tabs[0].title, std::nullopt);
    EXPECT_EQ(workspace.tabs[0].layout, pane("pane-1", R"(D:\work)")); // a pane skips `children`

    const SplitNode& root = workspace.tabs[1].layout.split();
    EXPECT_EQ(root.direction, SplitDirection::horizontal);
    // 1e40 exceeds the f32 range and is read as infinity; reading does no clamping.
    EXPECT_EQ(root.ratio, std::numeric_limits<float>::infinity());
    const SplitNode& first = root.children[0]->split();
    EXPECT_EQ(first.direction, SplitDirection::vertical);
    EXPECT_EQ(first.ratio, -std::numeric_limits<float>::infinity());
    // Array nodes list their fields in order: a split as type, direction, ratio and children, and
    // a pane as type, id and an optional cwd.
    EXPECT_EQ(*first.children[0], split(SplitDirection::vertical, 0.5F, pane("p"), pane("q", "/q")));
    EXPECT_EQ(*first.children[1], pane("r"));
}

TEST(ReadConfig, NullCountsAsAbsentOnlyForOptionalTexts) {
    // null stands for absent on the optional texts, the active workspace id and the tab's cwd.
    const auto config = read_edited({{"/activeWorkspaceId", "null"}, {"/workspaces/0/tabs/0/cwd", "null"}});
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(config->active_workspace_id, std::nullopt);
    EXPECT_EQ(config->workspaces[0].tabs[0].cwd, std::nullopt);
    // A required list or a required text still refuses null.
    EXPECT_EQ(read_edited({{"/workspaces/0/tabs", "null"}}).error(),
              "invalid type: null, expected a sequence");
    EXPECT_EQ(read_edited({{"/workspaces/0/name", "null"}}).error(), "invalid type: null, expected a string");
}

TEST(ReadConfig, AWorkspaceWithoutTabsAndAConfigAsArrayAreRead) {
    const json sample = json::parse(write_config_compact(sample_config()));
    // The top-level struct in its array form, with the five fields in declaration order.
    json as_array = json::array({sample["schemaVersion"], sample["settings"], sample["activeWorkspaceId"],
                                 sample["window"], sample["workspaces"]});
    // A workspace without `tabs` is read with an empty list.
    as_array[4][0].erase("tabs");
    const auto config = read_config(as_array);
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(config->settings, sample_config().settings);
    EXPECT_TRUE(config->workspaces.at(0).tabs.empty());
}

TEST(ReadConfig, TheParserKeepsTheLastOfARepeatedKey) {
    json tree = json::parse(write_config_compact(default_config()));
    std::string text = tree.dump();
    // This relies on the compact writer putting 14.0 as the font size; find would otherwise return
    // npos.
    const std::string key = "\"fontSize\":14.0";
    text.replace(text.find(key), key.size(), "\"fontSize\":12,\"fontSize\":20");
    // nlohmann's parser keeps the last value of a repeated key, so 20 wins.
    const auto config = read_config(json::parse(text));
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(config->settings.font_size, 20.0F);
}

TEST(ReadConfig, RefusesLayoutsNestedBeyondTheDepthLimitWithoutCrashing) {
    // Deep enough that an unguarded recursive reader would exhaust the stack.
    std::string deep = R"(["split","vertical",0.5,[)";
    // Each step opens one more split as the first child of the previous one, 100001 levels in all.
    for (int i = 0; i < 100000; ++i) {
        deep += R"([1,"vertical",0.5,[)";
    }
    deep += R"([0,"p"])";
    // Each level is closed with a pane as its second child, keeping the array well formed.
    for (int i = 0; i <= 100000; ++i) {
        deep += R"(,[0,"q"]]])";
    }
    const auto config = read_edited({{std::string(tab1) + "/layout", deep}});
    // The reader refuses the layout with a message instead of exhausting the stack.
    EXPECT_EQ(config.error(), "layout nested deeper than 1000 levels");
}

TEST(JsonRead, ArgumentReadersForTheDispatcher) {
    // u16 accepts 0 to 65535; values outside that range are invalid values, while floats and null
    // are invalid types.
    EXPECT_EQ(read_u16(json(65535)).value(), 65535);
    EXPECT_EQ(read_u16(json(0)).value(), 0);
    EXPECT_EQ(read_u16(json(70000)).error(), "invalid value: integer `70000`, expected u16");
    EXPECT_EQ(read_u16(json(-1)).error(), "invalid value: integer `-1`, expected u16");
    EXPECT_EQ(read_u16(json(80.5)).error(), "invalid type: floating point `80.5`, expected u16");
    EXPECT_EQ(read_u16(json()).error(), "invalid type: null, expected u16");

    // Read into pairs in key order, since nlohmann's default object type keeps its keys sorted.
    const auto env = read_string_map(json::parse(R"({"b": "2", "a": "1"})"));
    ASSERT_TRUE(env.ok());
    EXPECT_EQ(env.value(), (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(read_string_map(json()).error(), "invalid type: null, expected a map");
    EXPECT_EQ(read_string_map(json::parse(R"({"a": 1})")).error(),
              "invalid type: integer `1`, expected a string");

    // A record of eight fields, the first required: the shapes the dispatcher's arguments take.
    struct Options {
        // Only `cols` has a real reader, so the test can tell whether it was filled in.
        std::uint16_t cols = 80;
    };
    // Accepts any value, standing for the other fields' readers.
    constexpr auto any = [](Options&, const json&) { return Result<void>(); };
    // Eight fields, only "id" required; "cols" is read through read_member with read_u16.
    constexpr RecordField<Options> fields[] = {
        {"id", true, any},    {"shell", false, any}, {"args", false, any},
        {"cwd", false, any},  {"theme", false, any}, {"cols", false, read_member<&Options::cols, read_u16>},
        {"rows", false, any}, {"env", false, any},
    };
    const auto read = [&](const char* text) {
        Options options;
        // "SpawnOptions" is the struct name shown in the messages.
        auto result = read_record(json::parse(text), {"SpawnOptions", fields}, options);
        // Gives either the cols value as text or the error, so each case compares one string.
        return result.ok() ? std::to_string(options.cols) : std::move(result).error();
    };
    EXPECT_EQ(read(R"({"id": "p1"})"), "80");
    // Array form: the sixth element is cols, nulls skip optional fields, and the missing last two
    // elements are allowed because only the first field is required.
    EXPECT_EQ(read(R"(["p1", null, [], null, null, 100])"), "100");
    EXPECT_EQ(read("{}"), "missing field `id`");
    // An array that is too short is reported against the full field count of eight.
    EXPECT_EQ(read("[]"), "invalid length 0, expected struct SpawnOptions with 8 elements");
    // Nine elements is one more than the record has.
    EXPECT_EQ(read("[1,2,3,4,5,6,7,8,9]"), "invalid length 9, expected fewer elements in array");
    EXPECT_EQ(read("null"), "invalid type: null, expected struct SpawnOptions");
}

} // namespace
