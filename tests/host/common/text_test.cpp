#include "common/text.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace tarnwick;

TEST(TrimUnicodeSpace, RemovesWhiteSpaceByTheUnicodeRulesAtBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  pwsh ", "pwsh"},
        {"\u3000\u00a0pwsh\u2028\u0085", "pwsh"},
        {"a b", "a b"},
        {"\u200bx\u200b", "\u200bx\u200b"}, // a zero-width space is not white space
        {"\xff \xff", "\xff \xff"},         // bytes that are not UTF-8 are kept
        {"x\xe3\x80", "x\xe3\x80"},         // a cut-off sequence at the end is kept
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(trim_unicode_space(in), out) << in;
    }
    EXPECT_TRUE(is_blank("\u2003 \u3000"));
    EXPECT_FALSE(is_blank(" . "));
}

TEST(Utf8, EachMaximalInvalidSubsequenceBecomesOneReplacementCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain €", "plain €"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                                 // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                 // a surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // above U+10FFFF
        {"a\xe2\x82", "a\xef\xbf\xbd"},                                           // cut off
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(to_utf8_lossy(in), out) << in;
        EXPECT_EQ(is_valid_utf8(in), in == out) << in;
    }
}

} // namespace
