/*
 * Tests normalize_config and normalize_layout, which repair a configuration that has already been
 * read. They clamp numeric settings into ranges, replace unknown or blank texts, fill in blank ids
 * and names, repoint active references and cut overly deep layouts. Each settings case starts from
 * the defaults, applies one change and compares the whole Settings against the defaults carrying
 * the expected change, so a side effect on any other field also fails. Several tests normalize
 * their result again to show that normalisation is a fixed point. new_id's format and uniqueness
 * across threads, and the Unicode blank and trim helpers, are checked as well.
 */
#include "common/text.hpp"
#include "config/normalize.hpp"
#include "support/config_samples.hpp"

#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace config_test;

// Used to show that the clamps also bound infinite values.
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(Defaults, AreAlreadyNormal) {
    // Fixes the size of the default font family text, so changing the default means changing this
    // count.
    EXPECT_EQ(default_font_family.size(), 118U);
    // The defaults are already normal, so normalizing them changes nothing.
    EXPECT_EQ(normalize_config(default_config()), default_config());
    EXPECT_EQ(default_settings(), default_config().settings);
}

TEST(NormalizeConfig, ClampsAndReplacesSettings) {
    using Change = std::function<void(Settings&)>;
    // The ranges the cases pin are: fontSize 8 to 40, lineHeight 0.8 to 3, letterSpacing -2 to 6,
    // scrollback 500 to 200000 and padding 0 to 64. cursorStyle is trimmed and lower-cased, but
    // locale must match case-sensitively and untrimmed, otherwise it becomes "system". A blank
    // fontFamily falls back to the default, while a non-blank one is kept untrimmed.
    const struct {
        const char* name;
        Change change;
        Change expect;
    } cases[] = {
        {"fontSize 7.5", [](Settings& s) { s.font_size = 7.5F; }, [](Settings& s) { s.font_size = 8; }},
        {"fontSize 41", [](Settings& s) { s.font_size = 41; }, [](Settings& s) { s.font_size = 40; }},
        {"fontSize +inf", [](Settings& s) { s.font_size = inf; }, [](Settings& s) { s.font_size = 40; }},
        {"fontSize -inf", [](Settings& s) { s.font_size = -inf; }, [](Settings& s) { s.font_size = 8; }},
        {"lineHeight 0.5", [](Settings& s) { s.line_height = 0.5F; },
         [](Settings& s) { s.line_height = 0.8F; }},
        {"lineHeight 3.5", [](Settings& s) { s.line_height = 3.5F; }, [](Settings& s) { s.line_height = 3; }},
        {"letterSpacing -3", [](Settings& s) { s.letter_spacing = -3; },
         [](Settings& s) { s.letter_spacing = -2; }},
        {"letterSpacing 7", [](Settings& s) { s.letter_spacing = 7; },
         [](Settings& s) { s.letter_spacing = 6; }},
        {"scrollback 0", [](Settings& s) { s.scrollback = 0; }, [](Settings& s) { s.scrollback = 500; }},
        {"scrollback 500", [](Settings& s) { s.scrollback = 500; }, [](Settings& s) { s.scrollback = 500; }},
        {"scrollback 501", [](Settings& s) { s.scrollback = 501; }, [](Settings& s) { s.scrollback = 501; }},
        {"scrollback 300000", [](Settings& s) { s.scrollback = 300000; },
         [](Settings& s) { s.scrollback = 200000; }},
        {"padding 0", [](Settings& s) { s.padding = 0; }, [](Settings& s) { s.padding = 0; }},
        {"padding 65", [](Settings& s) { s.padding = 65; }, [](Settings& s) { s.padding = 64; }},
        {"cursorStyle Bar", [](Settings& s) { s.cursor_style = "Bar"; },
         [](Settings& s) { s.cursor_style = "bar"; }},
        {"cursorStyle ' bar'", [](Settings& s) { s.cursor_style = " bar"; },
         [](Settings& s) { s.cursor_style = "bar"; }},
        {"cursorStyle block", [](Settings& s) { s.cursor_style = "block"; },
         [](Settings& s) { s.cursor_style = "block"; }},
        {"theme dark", [](Settings& s) { s.theme = "dark"; }, [](Settings& s) { s.theme = "tarn-dark"; }},
        {"theme tarn-light", [](Settings& s) { s.theme = "tarn-light"; },
         [](Settings& s) { s.theme = "tarn-light"; }},
        {"locale zh-Hant", [](Settings& s) { s.locale = "zh-Hant"; },
         [](Settings& s) { s.locale = "zh-Hant"; }},
        {"locale zh-hant", [](Settings& s) { s.locale = "zh-hant"; },
         [](Settings& s) { s.locale = "system"; }},
        {"locale 'en '", [](Settings& s) { s.locale = "en "; }, [](Settings& s) { s.locale = "system"; }},
        {"fontFamily blanks", [](Settings& s) { s.font_family = " \t\u3000"; },
         [](Settings& s) { s.font_family = default_font_family; }},
        {"fontFamily x", [](Settings& s) { s.font_family = " x"; },
         [](Settings& s) { s.font_family = " x"; }},
    };
    for (const auto& c : cases) {
        ConfigFile config = default_config();
        c.change(config.settings);
        // Built from default_settings, so the comparison checks every other field as well.
        Settings expected = default_settings();
        c.expect(expected);
        EXPECT_EQ(normalize_config(config).settings, expected) << c.name;
    }
    ConfigFile config = default_config();
    // NaN is left as it is, not clamped, since comparisons with NaN are always false.
    config.settings.font_size = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(normalize_config(config).settings.font_size)); // JSON carries none
}

TEST(NormalizeConfig, ClampsTheWindowAndRaisesSchemaZero) {
    ConfigFile config = default_config();
    // Below the 520 by 360 minimum; the flag is carried through unchanged.
    config.window = {100, 100, true};
    // Schema 0 is raised to 1, while a higher version such as 2 is kept.
    config.schema_version = 0;
    EXPECT_EQ(normalize_config(config).window, (WindowState{520, 360, true}));
    EXPECT_EQ(normalize_config(config).schema_version, 1U);
    config.window = {20000, 20000, false};
    config.schema_version = 2;
    EXPECT_EQ(normalize_config(config).window, (WindowState{12000, 12000, false}));
    EXPECT_EQ(normalize_config(config).schema_version, 2U);
}

TEST(NormalizeConfig, RepairsWorkspacesAndActiveReferences) {
    ConfigFile config = default_config();
    config.active_workspace_id = "gone";
    // A workspace with a blank id, an empty name, a root with a trailing separator, no tabs and an
    // active tab that does not exist.
    config.workspaces.push_back(Workspace{"  ", "", R"(D:\work\proj\)", {}, "gone"});
    config.workspaces.push_back(Workspace{"ws-b", "", R"(C:\)", {}, std::nullopt});
    Workspace& third = config.workspaces.emplace_back(Workspace{"ws-c", "named", "/srv", {}, "t2"});
    third.tabs.push_back(Tab{"t1", std::nullopt, std::nullopt, pane("p1"), "p1"});
    // The ratio 0.05 is below the 0.12 minimum, the first pane id is blank and the active pane
    // does not exist.
    third.tabs.push_back(Tab{"t2", "title", std::nullopt,
                             split(SplitDirection::horizontal, 0.05F, pane(" "), pane("p3")), "gone"});
    // The tab id is empty, the ratio 0.95 is above the 0.88 maximum and no active pane is set.
    third.tabs.push_back(Tab{"", std::nullopt, std::nullopt,
                             split(SplitDirection::vertical, 0.95F, pane("a"), pane("b")), std::nullopt});

    const ConfigFile normal = normalize_config(config);
    const Workspace& first = normal.workspaces[0];
    EXPECT_TRUE(std::regex_match(first.id, std::regex("ws-[0-9a-f]+-[0-9a-f]+"))) << first.id;
    // The name comes from the root's last path component, ignoring the trailing separator; for
    // "C:\" no component remains, so the root itself becomes the name.
    EXPECT_EQ(first.name, "proj");
    EXPECT_EQ(normal.workspaces[1].name, R"(C:\)");
    // The active id "gone" matches no workspace, so it moves to the first workspace.
    EXPECT_EQ(normal.active_workspace_id, first.id);

    // A workspace without tabs gets one tab with one pane, both in the workspace's root.
    ASSERT_EQ(first.tabs.size(), 1U);
    const Tab& made = first.tabs[0];
    EXPECT_EQ(made.cwd, R"(D:\work\proj\)");
    EXPECT_EQ(made.title, std::nullopt);
    ASSERT_TRUE(made.layout.is_pane());
    EXPECT_EQ(made.layout.pane().cwd, R"(D:\work\proj\)");
    EXPECT_TRUE(made.id.starts_with("tab-"));
    EXPECT_TRUE(made.layout.pane().id.starts_with("pane-"));
    EXPECT_EQ(made.active_pane_id, made.layout.pane().id);
    EXPECT_EQ(first.active_tab_id, made.id);

    const Workspace& repaired = normal.workspaces[2];
    EXPECT_EQ(repaired.name, "named");
    // "t2" exists, so it is kept.
    EXPECT_EQ(repaired.active_tab_id, "t2");
    const Tab& t2 = repaired.tabs[1];
    EXPECT_EQ(t2.layout.split().ratio, 0.12F);
    const std::string new_pane = t2.layout.split().children[0]->pane().id;
    EXPECT_TRUE(new_pane.starts_with("pane-")) << new_pane;
    EXPECT_EQ(t2.active_pane_id, new_pane); // the first pane in depth-first order
    const Tab& t3 = repaired.tabs[2];
    EXPECT_TRUE(t3.id.starts_with("tab-"));
    EXPECT_EQ(t3.layout.split().ratio, 0.88F);
    // A missing active pane becomes the first pane found depth-first.
    EXPECT_EQ(t3.active_pane_id, "a");

    EXPECT_EQ(normalize_config(normal), normal);

    config.workspaces.clear();
    // With no workspaces there is nothing to point at, so the active id becomes empty.
    EXPECT_EQ(normalize_config(config).active_workspace_id, std::nullopt);
}

TEST(NormalizeLayout, CutsSplitsBelowSevenLevelsAndRepairsRatios) {
    // Eight nested splits, each the first child of the one above, every second child a pane.
    LayoutNode tree = split(SplitDirection::vertical, 0.5F, pane("deep"), pane("s7"));
    for (int level = 6; level >= 0; --level) {
        tree = split(SplitDirection::horizontal, 0.5F, std::move(tree), pane("s" + std::to_string(level)));
    }
    // With the root at depth 0, the eighth split would exceed the limit, so it is replaced by its
    // first pane; "s7" is dropped and "deep" takes the split's place.
    const LayoutNode normal = normalize_layout(tree, 0);
    EXPECT_EQ(collect_pane_ids(normal),
              (std::vector<std::string>{"deep", "s6", "s5", "s4", "s3", "s2", "s1", "s0"}));
    EXPECT_EQ(normalize_layout(normal, 0), normal);
    // Seven splits fit whole, and a root below the limit collapses to its first pane.
    EXPECT_EQ(collect_pane_ids(normalize_layout(*tree.split().children[0], 0)).size(), 8U);
    // Starting at depth 7, the root itself is cut down to its first pane, which leads down the
    // first-child chain to "deep".
    EXPECT_EQ(normalize_layout(tree, 7), pane("deep"));

    // Non-finite ratios cannot be clamped meaningfully, so they are reset to 0.5.
    for (const float ratio : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        EXPECT_EQ(
            normalize_layout(split(SplitDirection::vertical, ratio, pane("a"), pane("b")), 0).split().ratio,
            0.5F);
    }
}

TEST(NormalizeLayout, MakesNewPaneIdsLeftToRight) {
    // Both an empty id and one of only white space count as missing.
    const LayoutNode normal =
        normalize_layout(split(SplitDirection::vertical, 0.5F, pane(""), pane("\n")), 0);
    const auto counter = [](const std::string& id) {
        // The counter is the hex text after the last '-'.
        return std::stoull(id.substr(id.rfind('-') + 1), nullptr, 16);
    };
    const auto ids = collect_pane_ids(normal);
    // Ids are made left to right, so the first child's counter is one lower.
    EXPECT_EQ(counter(ids[1]), counter(ids[0]) + 1);
}

TEST(NewId, HasPrefixMicrosecondClockAndCounterInHex) {
    const auto now_micros = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    };
    // The id's time part must fall between these two microsecond readings.
    const std::uint64_t before = now_micros();
    const std::string first = new_id("ws");
    const std::string second = new_id("pane");
    const std::uint64_t after = now_micros();

    std::smatch parts;
    ASSERT_TRUE(std::regex_match(first, parts, std::regex("ws-([0-9a-f]+)-([0-9a-f]+)"))) << first;
    const std::uint64_t micros = std::stoull(parts[1], nullptr, 16);
    EXPECT_GE(micros, before);
    EXPECT_LE(micros, after);
    const std::uint64_t count = std::stoull(parts[2], nullptr, 16);
    // The counter is shared across prefixes: the next id, whatever its prefix, carries count + 1
    // in lowercase hex without padding.
    EXPECT_EQ(second.substr(second.rfind('-') + 1), [&] {
        std::ostringstream hex;
        hex << std::hex << count + 1;
        return hex.str();
    }());
}

TEST(NewId, IdsMadeOnManyThreadsAtOnceDiffer) {
    // 4 threads making 2000 ids each give 8000 ids, all of which must be distinct.
    std::vector<std::vector<std::string>> made(4);
    std::vector<std::thread> threads;
    for (auto& ids : made) {
        threads.emplace_back([&ids] {
            for (int i = 0; i < 2000; ++i) {
                ids.push_back(new_id("tab"));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> unique;
    for (const auto& ids : made) {
        unique.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(unique.size(), 8000U);
}

TEST(UnicodeText, BlankMeansOnlyWhiteSpace) {
    EXPECT_TRUE(is_blank(""));
    // Includes NEL, no-break space, the ogham space, the thin and line separators and the
    // ideographic space.
    EXPECT_TRUE(is_blank(" \t\n\v\f\r\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000"));
    EXPECT_FALSE(is_blank(" x "));
    EXPECT_FALSE(is_blank("\u200b")); // zero width space is not white space
    // An invalid UTF-8 byte is not white space.
    EXPECT_FALSE(is_blank("\xff"));
    // Trims Unicode white space at both ends and keeps the spaces inside.
    EXPECT_EQ(trim_unicode_space("\u3000 a b\u00a0\n"), "a b");
}

} // namespace
