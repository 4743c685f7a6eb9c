/*
 * Checks that json_string wraps text in quotes and escapes only quotes, backslashes and control
 * bytes below 0x20, leaving slash, DEL and non-ASCII text, U+2028 included, unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/json_text.hpp"

namespace {

TEST(JsonString, EscapesOnlyQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {R"(D:\work)", R"("D:\\work")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"/ \x7f", "\"/ \x7f\""},
        {"工作区 \xe2\x80\xa8", "\"工作区 \xe2\x80\xa8\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarnwick::json_string(c.in), c.out) << c.in;
    }
}

} // namespace
