/*
 * Turns values of a parsed nlohmann::json tree into typed results, and into the English messages
 * that explain a value that does not fit. Each reader checks the node's type first. On a mismatch
 * it returns make_error with an invalid_type or invalid_value message built from
 * describe_json_value, which quotes strings through quote_for_message and prints numbers through
 * integer_description or f64_text. Records go through BoundFields: read_record and
 * read_tagged_body choose the object form or the array form, and each form calls the field readers
 * one by one and stops at the first failure. Fields read before a failure have already been
 * written into the record.
 */
#include "common/json_read.hpp"

#include "common/float_text.hpp"
#include "common/messages.hpp"
#include "common/text.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tarnwick {
namespace {

using nlohmann::json;

/// Writes a string the way the messages quote it.
std::string quote_for_message(std::string_view text) {
    // Indexed by a 4-bit nibble to give one lowercase hex digit.
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size();) {
        // A malformed sequence becomes one U+FFFD, and pos moves on by the step's length so the
        // loop keeps going.
        const Utf8Step step = decode_utf8_at(text, pos);
        const char32_t c = step.valid ? step.code_point : 0xFFFD;
        pos += step.length;
        switch (c) {
        case '"':
            out.append("\\\"");
            continue;
        case '\\':
            out.append("\\\\");
            continue;
        case '\t':
            out.append("\\t");
            continue;
        case '\n':
            out.append("\\n");
            continue;
        case '\r':
            out.append("\\r");
            continue;
        case 0:
            out.append("\\0");
            continue;
        default:
            break;
        }
        // Covers the C0 controls not handled by the switch, DEL and the C1 controls, and the line
        // and paragraph separators.
        const bool unprintable = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        if (!unprintable) {
            append_utf8(out, c);
            continue;
        }
        out.append("\\u{");
        if (c >= 0x1000) {
            out.push_back(hex[(c >> 12) & 0xF]);
        }
        if (c >= 0x100) {
            out.push_back(hex[(c >> 8) & 0xF]);
        }
        if (c >= 0x10) {
            out.push_back(hex[(c >> 4) & 0xF]);
        }
        out.push_back(hex[c & 0xF]);
        out.push_back('}');
    }
    out.push_back('"');
    return out;
}

// The unsigned branch keeps values above the signed 64-bit maximum from printing as negative
// numbers.
std::string integer_description(const json& value) {
    return "integer `" +
           (value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                       : std::to_string(value.get<std::int64_t>())) +
           "`";
}

/// The value of an integer that is 0 or more (a "-0" in the text included), if it is one.
std::optional<std::uint64_t> non_negative_integer(const json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    if (value.type() == json::value_t::number_integer && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

template <class Unsigned>
Result<Unsigned> read_unsigned(const json& value, std::string_view type_name) {
    if (value.is_number_integer()) {
        const std::optional<std::uint64_t> number = non_negative_integer(value);
        // One range check covers both failures. For u16, -1 and 70000 both give "invalid value:
        // integer `…`, expected u16".
        if (number && *number <= std::numeric_limits<Unsigned>::max()) {
            return static_cast<Unsigned>(*number);
        }
        return make_error(messages::invalid_value(integer_description(value), type_name));
    }
    // Floating-point numbers end up here even when they are whole: 8.0 gives "invalid type:
    // floating point `8.0`, expected u16".
    return make_error(invalid_type(value, type_name));
}

/// A 64-bit float rounded to the nearest 32-bit float, overflowing to infinity as IEEE rounding
/// does (a plain conversion of an out-of-range value is undefined).
float narrow_to_f32(double value) {
    // Halfway between the largest finite float and 2^128: from here on, rounding gives infinity.
    constexpr double overflow = 340282356779733661637539395458142568448.0;
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    // Magnitudes at or past the halfway point round to infinity under round-to-nearest-even,
    // because the tie goes to 2^128.
    if (std::fabs(value) >= overflow) {
        return value < 0 ? -infinity : infinity;
    }
    // Values above the largest float but below the halfway point round down to it. This is handled
    // explicitly because a cast of such a value would be undefined.
    if (std::fabs(value) > static_cast<double>(largest)) {
        return value < 0 ? -largest : largest;
    }
    return static_cast<float>(value);
}

using detail::BoundFields;

std::string record_text(const BoundFields& fields) {
    return "struct " + std::string(fields.record_name()) + " with " + std::to_string(fields.size()) +
           " elements";
}

/// The object form: members other than `skip_key` in key order (a std::map orders keys by their
/// unsigned bytes), then the first missing required field.
Result<void> read_object_fields(const json& object, std::optional<std::string_view> skip_key,
                                const BoundFields& fields) {
    // Marks which fields some member supplied, so the required check below can run after every
    // member was read.
    std::vector<bool> given(fields.size(), false);
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string& key = member.key();
        if (skip_key && key == *skip_key) {
            continue;
        }
        // Linear search; the first field whose key matches byte for byte reads the member. A key
        // matching no field falls through with no error.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields.key(i) == key) {
                if (auto read = fields.read(i, member.value()); !read) {
                    return read;
                }
                given[i] = true;
                break;
            }
        }
    }
    // Runs only after all members, so a bad value in a present member is reported before any
    // missing field.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields.required(i) && !given[i]) {
            return make_error(messages::missing_field(fields.key(i)));
        }
    }
    return {};
}

/// The array form, from element `first` on.
Result<void> read_array_fields(const json& array, std::size_t first, bool tagged_body,
                               const BoundFields& fields) {
    const std::size_t count = array.size() - first;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i < count) {
            // Elements are matched to fields by position, element first + i feeding field i.
            if (auto read = fields.read(i, array[first + i]); !read) {
                return read;
            }
        } else if (fields.required(i)) {
            // The position reported is the first field without an element. With fields {id
            // required, cols optional}, [] gives "invalid length 0, expected struct Options with 2
            // elements", while ["a"] succeeds and cols keeps its prior value.
            return make_error(messages::invalid_length(i, record_text(fields)));
        }
    }
    // Left-over elements are checked only after every field was read. With a tag,
    // ["t","a","b","c"] against 2 fields gives "invalid length 3, expected 2 elements in
    // sequence".
    if (count > fields.size()) {
        if (!tagged_body) {
            // The untagged message counts the whole array, not just the extra elements.
            return make_error(messages::invalid_length(array.size(), "fewer elements in array"));
        }
        const std::size_t n = fields.size();
        return make_error(messages::invalid_length(
            count, std::to_string(n) + (n == 1 ? " element" : " elements") + " in sequence"));
    }
    return {};
}

} // namespace

std::string describe_json_value(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return integer_description(value);
    case json::value_t::number_float:
        // Uses f64_text's shortest round-trip form, so 8.0 shows as `8.0` and 1e40 as `1e+40`.
        return "floating point `" + f64_text(value.get<double>()) + "`";
    case json::value_t::string:
        return "string " + quote_for_message(value.get_ref<const std::string&>());
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    case json::value_t::binary:
        return "byte array";
    // Falls out of the switch to the "unit" description below.
    case json::value_t::discarded:
        break;
    }
    return "unit";
}

std::string invalid_type(const json& value, std::string_view expected) {
    return messages::invalid_type(describe_json_value(value), expected);
}

Result<std::string> read_string(const json& value) {
    if (!value.is_string()) {
        return make_error(invalid_type(value, "a string"));
    }
    return value.get<std::string>();
}

Result<std::optional<std::string>> read_optional_string(const json& value) {
    if (value.is_null()) {
        // Null is the absent value, not an error.
        return std::optional<std::string>();
    }
    if (!value.is_string()) {
        return make_error(invalid_type(value, "a string"));
    }
    return std::optional<std::string>(value.get<std::string>());
}

Result<std::uint16_t> read_u16(const json& value) {
    return read_unsigned<std::uint16_t>(value, "u16");
}

Result<std::uint32_t> read_u32(const json& value) {
    return read_unsigned<std::uint32_t>(value, "u32");
}

Result<float> read_f32(const json& value) {
    switch (value.type()) {
    case json::value_t::number_unsigned:
        // Any 64-bit integer lies inside float's range, so the plain conversion is defined, though
        // large values lose digits.
        return static_cast<float>(value.get<std::uint64_t>());
    case json::value_t::number_integer:
        return static_cast<float>(value.get<std::int64_t>());
    case json::value_t::number_float:
        return narrow_to_f32(value.get<double>());
    default:
        return make_error(invalid_type(value, "f32"));
    }
}

Result<bool> read_bool(const json& value) {
    if (!value.is_boolean()) {
        return make_error(invalid_type(value, "a boolean"));
    }
    return value.get<bool>();
}

Result<void> read_sequence(const json& value,
                           const std::function<Result<void>(const json& element)>& read_element) {
    if (!value.is_array()) {
        return make_error(invalid_type(value, "a sequence"));
    }
    for (const json& element : value) {
        if (auto read = read_element(element); !read) {
            return read;
        }
    }
    return {};
}

Result<std::vector<std::string>> read_string_list(const json& value) {
    std::vector<std::string> list;
    // The lambda passes on the message of the first element that is not a string; the partly
    // filled list is then dropped.
    auto read = read_sequence(value, [&](const json& element) -> Result<void> {
        auto text = read_string(element);
        if (!text) {
            return make_error(std::move(text).error());
        }
        list.push_back(std::move(text).value());
        return {};
    });
    if (!read) {
        return make_error(std::move(read).error());
    }
    return list;
}

Result<std::vector<std::pair<std::string, std::string>>> read_string_map(const json& value) {
    if (!value.is_object()) {
        return make_error(invalid_type(value, "a map"));
    }
    std::vector<std::pair<std::string, std::string>> entries;
    // Entries follow the object's iteration order, ascending by key bytes.
    entries.reserve(value.size());
    for (auto member = value.begin(); member != value.end(); ++member) {
        auto text = read_string(member.value());
        if (!text) {
            return make_error(std::move(text).error());
        }
        entries.emplace_back(member.key(), std::move(text).value());
    }
    return entries;
}

namespace detail {

Result<void> read_record(const json& value, const BoundFields& fields) {
    if (value.is_object()) {
        // No skip key is given, so every member may match a field.
        return read_object_fields(value, std::nullopt, fields);
    }
    if (value.is_array()) {
        return read_array_fields(value, 0, false, fields);
    }
    // For example, "invalid type: string \"x\", expected struct Options".
    return make_error(invalid_type(value, "struct " + std::string(fields.record_name())));
}

Result<void> read_tagged_body(const json& node, std::string_view tag_key, const BoundFields& fields) {
    if (node.is_object()) {
        return read_object_fields(node, tag_key, fields);
    }
    // Any non-object is read as an array, relying on the caller's guarantee. Element 0 holds the
    // tag, so the fields start at element 1.
    return read_array_fields(node, 1, true, fields);
}

} // namespace detail

} // namespace tarnwick
