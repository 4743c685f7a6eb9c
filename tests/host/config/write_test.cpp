/*
 * Checks the exact text the configuration writer produces. The float formatter is pinned to fixed
 * shapes for f32 and f64 values, and a seeded random sweep checks that the text of each finite f32
 * reads back to the same bits. Whole files are then compared: the pretty form of the sample
 * configuration and the compact form of the defaults. The last test reads a tree whose keys are in
 * another order and checks that writing it gives the writer's fixed key order.
 */
#include "common/float_text.hpp"
#include "config/read.hpp"
#include "config/write.hpp"
#include "support/config_samples.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace {

using namespace config_test;

// Wraps append_f32, which appends to a string, so each check compares one fresh, whole string.
std::string f32_text(float value) {
    std::string out;
    append_f32(out, value);
    return out;
}

TEST(FloatText, F32IsTheShortestRoundTripTextInItsShape) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {14.0F, "14.0"},
        {1.25F, "1.25"},
        {0.0F, "0.0"},
        {-0.0F, "-0.0"},
        {static_cast<float>(0.3333333333333333), "0.33333334"},
        {1.1F, "1.1"},
        {0.5F, "0.5"},
        {-2.5F, "-2.5"},
        {100000.0F, "100000.0"},
        {0.000001F, "0.000001"},
        {0.0000015F, "0.0000015"},
        {1e-7F, "1e-7"},
        {-1.5e-7F, "-1.5e-7"},
        {1e12F, "1000000000000.0"},
        {1.5e12F, "1500000000000.0"},
        {1e13F, "1e+13"},
        {1.25e20F, "1.25e+20"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {inf, "null"},
        {-inf, "null"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) {
        // Streaming the expected text names the failing case in the report.
        EXPECT_EQ(f32_text(c.value), c.text) << c.text;
    }
}

TEST(FloatText, EveryFiniteF32ReadsBackAsTheSameValue) {
    // The fixed seed keeps the 200000 sampled bit patterns the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Reinterpreting random 32-bit words reaches every exponent, subnormals and negative
        // values alike, which sampling a numeric range would not.
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // Infinities and NaNs are written as null, so they have no number to read back and are
        // skipped.
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = f32_text(value);
        // Comparing bit patterns rather than float values also tells -0.0 from 0.0, which ==
        // treats as equal.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)),
                  std::bit_cast<std::uint32_t>(value))
            << text;
    }
}

// f64_text keeps the f32 shapes at double precision: 0.1 stays 0.1, and 4294967296.5, above 2^32,
// keeps its fraction.
TEST(FloatText, F64UsesTheSameShapes) {
    EXPECT_EQ(f64_text(8.0), "8.0");
    EXPECT_EQ(f64_text(100000.0), "100000.0");
    EXPECT_EQ(f64_text(0.1), "0.1");
    EXPECT_EQ(f64_text(0.3333333333333333), "0.3333333333333333");
    EXPECT_EQ(f64_text(4294967296.5), "4294967296.5");
    EXPECT_EQ(f64_text(1e40), "1e+40");
    EXPECT_EQ(f64_text(-2.5e-9), "-2.5e-9");
}

// The raw string is the whole expected file. It uses a two-space indent, writes an empty list as
// [] and absent title and cwd as null, and keeps non-ASCII text unescaped while quotes,
// backslashes and the newline in the tab title are escaped.
TEST(WriteConfig, PrettyFormIsTheFilesExactText) {
    EXPECT_EQ(write_config_pretty(sample_config()), R"json({
  "schemaVersion": 1,
  "settings": {
    "fontFamily": "\"Cascadia Mono\", \"Cascadia Code\", Consolas, \"Sarasa Mono SC\", \"Noto Sans Mono CJK SC\", \"Microsoft YaHei UI\", monospace",
    "fontSize": 14.0,
    "lineHeight": 1.25,
    "letterSpacing": 0.0,
    "cursorStyle": "bar",
    "cursorBlink": true,
    "theme": "tarn-dark",
    "locale": "system",
    "defaultShell": "",
    "shellArgs": [],
    "defaultCwd": "",
    "scrollback": 100000,
    "padding": 8,
    "altScreenWheel": true
  },
  "activeWorkspaceId": "ws-1",
  "window": {
    "width": 1180,
    "height": 780,
    "maximized": false
  },
  "workspaces": [
    {
      "id": "ws-1",
      "name": "proj",
      "root": "D:\\work",
      "tabs": [
        {
          "id": "tab-1",
          "title": null,
          "cwd": "D:\\work",
          "layout": {
            "type": "pane",
            "id": "pane-1",
            "cwd": "D:\\work"
          },
          "activePaneId": "pane-1"
        },
        {
          "id": "tab-2",
          "title": "build\n日志",
          "cwd": null,
          "layout": {
            "type": "split",
            "direction": "vertical",
            "ratio": 0.25,
            "children": [
              {
                "type": "pane",
                "id": "pane-2",
                "cwd": null
              },
              {
                "type": "pane",
                "id": "pane-3",
                "cwd": "/tmp"
              }
            ]
          },
          "activePaneId": "pane-3"
        }
      ],
      "activeTabId": "tab-1"
    }
  ]
})json");
}

// A non-empty list puts one element on each line, one level deeper than its key, while an empty
// list stays [] on the key's line.
TEST(WriteConfig, PrettyListOfTextsHasOneElementALine) {
    ConfigFile config = default_config();
    config.settings.shell_args = {"-l", "-i"};
    EXPECT_NE(
        write_config_pretty(config).find("\n    \"shellArgs\": [\n      \"-l\",\n      \"-i\"\n    ],\n"),
        std::string::npos);
}

// The defaults have no workspaces, so activeWorkspaceId is null and workspaces is []. Float fields
// still carry their .0 even without white space.
TEST(WriteConfig, CompactFormHasNoWhiteSpaceBetweenTokens) {
    EXPECT_EQ(
        write_config_compact(default_config()),
        R"json({"schemaVersion":1,"settings":{"fontFamily":"\"Cascadia Mono\", \"Cascadia Code\", Consolas, \"Sarasa Mono SC\", \"Noto Sans Mono CJK SC\", \"Microsoft YaHei UI\", monospace","fontSize":14.0,"lineHeight":1.25,"letterSpacing":0.0,"cursorStyle":"bar","cursorBlink":true,"theme":"tarn-dark","locale":"system","defaultShell":"","shellArgs":[],"defaultCwd":"","scrollback":100000,"padding":8,"altScreenWheel":true},"activeWorkspaceId":null,"window":{"width":1180,"height":780,"maximized":false},"workspaces":[]})json");
}

// The input is one that read_config accepts but the writer never produces: keys in alphabetical
// order with type last, a pane with no cwd, and a ratio with sixteen digits.
TEST(WriteConfig, NodeReadWithTypeLastIsWrittenWithTypeFirstAndFloatsShortest) {
    nlohmann::json tree = nlohmann::json::parse(write_config_compact(default_config()));
    tree["workspaces"] = nlohmann::json::parse(R"([{"id":"w","name":"n","root":"r","tabs":[{"id":"t","layout":
        {"ratio":0.3333333333333333,"children":[{"id":"a","type":"pane"},{"cwd":"c","id":"b","type":"pane"}],
         "direction":"horizontal","type":"split"}}]}])");
    // The read must succeed; its error text is printed otherwise.
    const auto config = read_config(tree);
    ASSERT_TRUE(config.ok()) << config.error();
    const std::string text = write_config_compact(*config);
    // Written back, type comes first and cwd is present as null for the pane that left it out. The
    // ratio comes back as 0.33333334, the f32 text from the first test, not the sixteen digits
    // given.
    EXPECT_NE(text.find(R"("layout":{"type":"split","direction":"horizontal","ratio":0.33333334,"children":)"
                        R"([{"type":"pane","id":"a","cwd":null},{"type":"pane","id":"b","cwd":"c"}]})"),
              std::string::npos)
        << text;
}

} // namespace
