/*
 * Encodes bytes as Base64 with a 4096-entry table that gives each 12-bit value its two output
 * characters, so every three input bytes cost two lookups and two 2-byte copies. base64_encode
 * takes six bytes per step while at least eight remain, then three at a time, then pads the last
 * one or two bytes with '='; append_base64 grows a string by the exact encoded length and encodes
 * into it in place.
 */
#include "pty/base64.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tarnwick::pty {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// Every 12-bit value as its two Base64 characters, in memory order: one lookup per two output
/// characters.
constexpr std::array<std::uint16_t, 4096> make_pairs() {
    std::array<std::uint16_t, 4096> pairs{};
    for (std::size_t v = 0; v < pairs.size(); ++v) {
        const auto first = static_cast<unsigned char>(alphabet[v >> 6]);
        const auto second = static_cast<unsigned char>(alphabet[v & 0x3F]);
        if constexpr (std::endian::native == std::endian::little) {
            // The first character must land at the lower address; on a little-endian machine that
            // is the low byte. Value 65 (top six bits 1, low six bits 1) gives "BB".
            pairs[v] = static_cast<std::uint16_t>(first | (second << 8));
        } else {
            pairs[v] = static_cast<std::uint16_t>((first << 8) | second);
        }
    }
    return pairs;
}

constexpr std::array<std::uint16_t, 4096> pairs = make_pairs();

inline std::uint64_t load_big_endian_64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        // Byte-swapped so that the first input byte becomes the top eight bits, which the shifts
        // in base64_encode expect.
        v = __builtin_bswap64(v);
    }
    return v;
}

inline void store_pair(char* out, std::uint32_t twelve_bits) {
    std::memcpy(out, &pairs[twelve_bits], 2);
}

} // namespace

char* base64_encode(std::string_view bytes, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    // Six input bytes per step through one 8-byte load (the two extra bytes are read, not used).
    while (left >= 8) {
        const std::uint64_t v = load_big_endian_64(in);
        store_pair(out, static_cast<std::uint32_t>(v >> 52));
        store_pair(out + 2, static_cast<std::uint32_t>(v >> 40) & 0xFFF);
        store_pair(out + 4, static_cast<std::uint32_t>(v >> 28) & 0xFFF);
        store_pair(out + 6, static_cast<std::uint32_t>(v >> 16) & 0xFFF);
        in += 6;
        out += 8;
        left -= 6;
    }
    while (left >= 3) {
        // Example: "Man" is 0x4D616E; its top twelve bits 0x4D6 give "TW" and its low twelve bits
        // 0x16E give "Fu", so the output is "TWFu".
        const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
        store_pair(out, v >> 12);
        store_pair(out + 2, v & 0xFFF);
        in += 3;
        out += 4;
        left -= 3;
    }
    if (left > 0) {
        // One byte "M" gives 0x4D0000, which is written as "TQ==".
        const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (left == 2 ? std::uint32_t{in[1]} << 8 : 0);
        out[0] = alphabet[v >> 18];
        out[1] = alphabet[(v >> 12) & 0x3F];
        out[2] = left == 2 ? alphabet[(v >> 6) & 0x3F] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

void append_base64(std::string& out, std::string_view bytes) {
    const std::size_t start = out.size();
    out.resize(start + base64_encoded_size(bytes.size()));
    base64_encode(bytes, out.data() + start);
}

} // namespace tarnwick::pty
