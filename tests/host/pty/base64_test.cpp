/*
 * Checks append_base64 against fixed vectors and round-trips random bytes through the test
 * decoder. The round trips cover many lengths and start offsets and check the output size against
 * base64_encoded_size.
 */
#include "pty/base64.hpp"
#include "support/base64_decode.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using tarnwick::pty::append_base64;

TEST(Base64, EncodesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& [in, out] : vectors) {
        std::string text;
        append_base64(text, in);
        EXPECT_EQ(text, out) << in;
    }
}

TEST(Base64, RoundTripsEveryLengthAndAlignment) {
    // Lengths around the 6-byte fast path and its tail, and one large batch, of random bytes.
    std::mt19937 random(7);
    std::string bytes(557055, '\0');
    for (auto& b : bytes) {
        b = static_cast<char>(random());
    }
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) {
        lengths.push_back(n);
    }
    lengths.push_back(bytes.size());
    // Starting at offsets 1 and 5 moves the input off any alignment the encoder could rely on.
    for (const std::size_t offset : {0, 1, 5}) {
        for (const std::size_t n : lengths) {
            const std::string_view in =
                std::string_view(bytes).substr(offset, std::min(n, bytes.size() - offset));
            // The existing "prefix" must stay in front, with the encoding appended after its 6
            // bytes.
            std::string text = "prefix";
            append_base64(text, in);
            ASSERT_EQ(text.size(), 6 + tarnwick::pty::base64_encoded_size(in.size()));
            ASSERT_EQ(tarnwick::testing::base64_decode(std::string_view(text).substr(6)), in)
                << "offset " << offset << " length " << n;
        }
    }
}

} // namespace
