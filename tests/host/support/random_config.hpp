/*
 * Builds random but repeatable ConfigFile values for property tests from one seeded 64-bit
 * Mersenne Twister. config() fills every field of the settings, the window, the workspaces and
 * their tabs by calling small private generators, each of which draws from the same engine. Those
 * generators mix fixed edge values with fully random ones: text() for strings, number() for
 * unsigned counts, real() for floats and layout() for split trees. The same seed gives the same
 * sequence of configurations, because every draw happens in a fixed order.
 */
#pragma once
// Random configurations for property tests: texts full of characters that need escaping, floats
// of every magnitude, numbers at their clamps, and layout trees deeper than normalisation keeps.

#include "common/text.hpp"
#include "support/config_samples.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace config_test {

class RandomConfig {
  public:
    explicit RandomConfig(std::uint64_t seed) : random_(seed) {}

    ConfigFile config() {
        ConfigFile c;
        // About one time in five the schema version is 0; otherwise it comes from number(), so it
        // can also be an edge value or any 32-bit value.
        c.schema_version = chance(0.2) ? 0 : number();
        Settings& s = c.settings;
        s.font_family = text();
        s.font_size = real();
        s.line_height = real();
        s.letter_spacing = real();
        s.cursor_style = text();
        s.cursor_blink = chance(0.5);
        s.theme = text();
        s.locale = text();
        s.default_shell = text();
        // below(3) gives 0 to 2 shell arguments, so an empty list is as likely as the other
        // lengths.
        for (int i = below(3); i > 0; --i) {
            s.shell_args.push_back(text());
        }
        s.default_cwd = text();
        s.scrollback = number();
        s.padding = number();
        s.alt_screen_wheel = chance(0.5);
        c.active_workspace_id = optional_text();
        // Braced initialisation evaluates its elements left to right, so the two numbers and the
        // flag are drawn in a fixed order and a seed stays reproducible.
        c.window = WindowState{number(), number(), chance(0.5)};
        // From 0 to 3 workspaces, each with 0 to 3 tabs, so empty lists are covered at both
        // levels.
        for (int w = below(4); w > 0; --w) {
            Workspace& workspace = c.workspaces.emplace_back();
            workspace.id = text();
            workspace.name = text();
            workspace.root = text();
            for (int t = below(4); t > 0; --t) {
                workspace.tabs.push_back(
                    Tab{text(), optional_text(), optional_text(), layout(0), optional_text()});
            }
            workspace.active_tab_id = optional_text();
        }
        return c;
    }

  private:
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    // Uniform over 0 to n - 1 inclusive; n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string text() {
        static constexpr const char* words[] = {"",           " ",       "bar",      "block",   "system",
                                                "tarn-light", "zh-Hant", "D:\\work", "/home/u", "C:\\"};
        // Three draws in ten pick a fixed word instead, covering the empty string, a lone space
        // and paths with either separator.
        if (chance(0.3)) {
            return words[below(std::size(words))];
        }
        // ASCII letters and digits, the quote and backslash, control characters including NUL, and
        // code points beyond ASCII up to one that needs four UTF-8 bytes.
        static constexpr char32_t pool[] = {'a',    'Z',    '0',     ' ',    '"',  '\\', '/',
                                            '\n',   '\t',   0,       0x1F,   0x7F, 0xA0, 0x3000,
                                            0x2028, 0x65E5, 0x1F680, 0xFFFD, '.',  '-'};
        std::string out;
        // From 0 to 11 characters, each appended as its UTF-8 bytes.
        for (int n = below(12); n > 0; --n) {
            append_utf8(out, pool[below(std::size(pool))]);
        }
        return out;
    }

    std::optional<std::string> optional_text() {
        if (chance(0.3)) {
            return std::nullopt;
        }
        return text();
    }

    std::uint32_t number() {
        static constexpr std::uint32_t edges[] = {0,  1,  360,   500,    501,    520,
                                                  64, 65, 12000, 200000, 200001, 4294967295U};
        // Half the draws come from the edge table; the others keep the low 32 bits of a 64-bit
        // draw, so any value up to 4294967295 is possible.
        return chance(0.5) ? edges[below(std::size(edges))] : static_cast<std::uint32_t>(random_());
    }

    float real() {
        static constexpr float edges[] = {0.0F, -0.0F, 0.8F, 1.1F, 1.25F, 14, 0.12F, 0.88F, -2, 6, 40, 8};
        // There are four equally likely kinds: a fixed edge value, an infinity of either sign, a
        // value in [-10, 10), or any float bit pattern.
        switch (below(4)) {
        case 0:
            return edges[below(std::size(edges))];
        case 1:
            return chance(0.5) ? std::numeric_limits<float>::infinity()
                               : -std::numeric_limits<float>::infinity();
        case 2:
            return static_cast<float>(std::uniform_real_distribution<double>(-10, 10)(random_));
        default: {
            // Reading random bits as a float reaches subnormals, huge magnitudes and infinities as
            // well as NaN, which is replaced.
            const float bits = std::bit_cast<float>(static_cast<std::uint32_t>(random_()));
            return std::isnan(bits) ? 1.5F : bits; // JSON carries no NaN
        }
        }
    }

    LayoutNode layout(int depth) {
        // The chance of splitting falls by 0.05 a level, from 0.7 at depth 0 to 0.25 at depth 9;
        // at depth 10 the node is always a pane, so no tree has more than ten levels of splits.
        if (depth < 10 && chance(0.7 - depth * 0.05)) {
            return LayoutNode{SplitNode{chance(0.5) ? SplitDirection::horizontal : SplitDirection::vertical,
                                        real(),
                                        {layout(depth + 1), layout(depth + 1)}}};
        }
        return LayoutNode{PaneNode{text(), optional_text()}};
    }

    std::mt19937_64 random_;
};

} // namespace config_test
