/*
 * Checks the text helpers: trimming by Unicode white space, blank detection, lossy repair of
 * invalid UTF-8, conversion to and from UTF-16, and paths built from non-ASCII names.
 */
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
    // Em space and ideographic space count as blank, but one visible character such as the dot
    // makes the text not blank.
    EXPECT_TRUE(is_blank("\u2003 \u3000"));
    EXPECT_FALSE(is_blank(" . "));
}

// Each invalid stretch is replaced by the longest prefix that could still begin a valid sequence:
// C0 can never start one, so C0 AF gives two U+FFFD, while E2 82 cut off at the end is one such
// prefix and gives one.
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
        // Validity follows from the repair: text is valid UTF-8 exactly when repair leaves it
        // unchanged, so one table checks both functions.
        EXPECT_EQ(is_valid_utf8(in), in == out) << in;
    }
}

TEST(Utf16, ConvertsBothWaysAndReplacesWhatHasNoCounterpart) {
    const std::pair<std::u16string, std::string> round_trips[] = {
        {u"C:\\work\\日志", "C:\\work\\日志"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"}, // a surrogate pair is one code point
        {u"", ""},
    };
    for (const auto& [units, text] : round_trips) {
        EXPECT_EQ(utf16_to_utf8_lossy(units), text) << text;
        EXPECT_EQ(utf8_to_utf16_lossy(text), units) << text;
    }
    // A high surrogate with no low one after it, and a lone low surrogate, each become one U+FFFD
    // in UTF-8, and the invalid byte FF becomes U+FFFD in UTF-16.
    const std::u16string unpaired_high{u'a', char16_t{0xD83D}, u'b'};
    const std::u16string unpaired_low{char16_t{0xDE00}};
    EXPECT_EQ(utf16_to_utf8_lossy(unpaired_high), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(utf16_to_utf8_lossy(unpaired_low), "\xef\xbf\xbd");
    EXPECT_EQ(utf8_to_utf16_lossy("a\xff" "b"), u"a\uFFFDb");
}

TEST(PathText, NonAsciiNamesSurviveTheWayIntoAPathAndBack) {
    const std::string name = "配置 ü €.json";
    // The name goes into a path and back out, and checking filename and parent_path shows that the
    // separator split the two parts in the right place.
    const std::filesystem::path path = path_from_text("dir") / path_from_text(name);
    EXPECT_EQ(path_text(path.filename()), name);
    EXPECT_EQ(path_text(path.parent_path()), "dir");
}

} // namespace
