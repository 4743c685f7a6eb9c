/*
 * Turns floating-point values into text. Finite values take the shortest digits that round-trip:
 * plain decimal when the exponent is from -6 to 12, scientific notation otherwise. append_f32
 * writes "null" for NaN and infinities, and f64_text returns "NaN", "inf" or "-inf".
 */
#include "common/float_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tarnwick {
namespace {

/// Appends a finite value whose shortest digits and exponent come from std::to_chars, so that the
/// digits are the shortest that round-trip and, among those, the nearest to the exact value.
template <class Float>
void append_shortest(std::string& out, Float value) {
    char buffer[64];
    // Scientific form has one leading digit, an optional point and fraction, then a signed
    // exponent; for example 1234.5 gives "1.2345e+03".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer)); // "-d.ddde+XX"
    if (text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const std::size_t e_at = text.find('e');
    // The digits are kept without the point; "5e+00" has e_at 1 and no fraction to append.
    std::string digits(1, text[0]);
    if (e_at > 1) {
        digits.append(text.substr(2, e_at - 2));
    }
    int exponent = 0;
    std::string_view exponent_text = text.substr(e_at + 1);
    const bool negative_exponent = exponent_text.front() == '-';
    exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    if (negative_exponent) {
        exponent = -exponent;
    }

    const auto n = static_cast<int>(digits.size());
    if (exponent >= 0 && exponent <= 12) {
        // For 100, digits is "1" and the exponent is 2, giving "100.0"; for 1234.5, digits is
        // "12345" and point is 4, giving "1234.5".
        if (n <= exponent + 1) {
            out.append(digits).append(static_cast<std::size_t>(exponent + 1 - n), '0').append(".0");
        } else {
            const auto point = static_cast<std::size_t>(exponent + 1);
            out.append(digits, 0, point).append(".").append(digits, point);
        }
    } else if (exponent >= -6 && exponent <= -1) {
        // For 0.00012, digits is "12" and the exponent is -4, giving "0." then "000" then "12".
        out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else {
        out.push_back(digits[0]);
        if (n >= 2) {
            out.append(".").append(digits, 1);
        }
        // The exponent has no leading zeros, so 1e20 becomes "1e+20".
        out.append(exponent < 0 ? "e-" : "e+").append(std::to_string(std::abs(exponent)));
    }
}

} // namespace

void append_f32(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    append_shortest(out, value);
}

std::string f64_text(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    std::string out;
    append_shortest(out, value);
    return out;
}

} // namespace tarnwick
