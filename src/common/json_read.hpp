#pragma once
// Reading records and values out of a parsed JSON tree (nlohmann::json), with the English
// messages that reach the user when a value does not fit (common/messages.hpp). The configuration
// reader is built on this layer, and the command dispatcher reuses it for its arguments, so both
// speak alike:
//
//   - Descriptions of a value, used inside the messages: "null", "boolean `true`",
//     "integer `5`", "floating point `8.0`", "string \"x\"", "sequence", "map".
//   - Primitive readers returning Result: a string, an optional string (null is absent), u16,
//     u32, f32, a boolean, a sequence of strings, a map of strings.
//   - read_record: a record whose fields are rows of a table (key, required, reader), given as an
//     object (members visited in ascending byte order of their keys, unknown keys skipped, missing
//     required fields reported in field order after every present member was read) or as an array
//     of its field values in field order.
//
// Numbers: an integer written without fraction or exponent is unsigned when it is 0 or more and
// fits in 64 bits, negative when it fits in a signed 64-bit integer; every other number is a
// floating-point number (nlohmann's number_float), "8.0" and "1e3" included.
//
// Example, an argument record {id (required), cols (missing: 80)}:
//
//   struct Options { std::string id; std::uint16_t cols = 80; };  // holds the missing values
//   constexpr RecordField<Options> fields[] = {
//       {"id", true, read_member<&Options::id, read_string>},
//       {"cols", false, read_member<&Options::cols, read_u16>},
//   };
//   Options options;
//   auto read = read_record(value, {"Options", fields}, options);
//   // read.error(): "missing field `id`", "invalid type: null, expected struct Options", ...

#include "common/result.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

// ---- Descriptions and messages ----------------------------------------------------------------

/// The description of a value that stands in the messages (see the header comment). Strings are
/// quoted with `"` and `\` escaped by a backslash, U+0009, U+000A, U+000D and U+0000 as \t \n \r
/// \0, and other control characters as \u{hex}.
std::string describe_json_value(const nlohmann::json& value);

/// messages::invalid_type with the description of `value`.
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

// ---- Primitive readers --------------------------------------------------------------------------

/// A string. Otherwise "invalid type: {}, expected a string".
Result<std::string> read_string(const nlohmann::json& value);

/// Null (absent) or a string. Otherwise "invalid type: {}, expected a string".
Result<std::optional<std::string>> read_optional_string(const nlohmann::json& value);

/// An integer 0..65535. A negative integer or one above: "invalid value: integer `{}`, expected
/// u16"; a floating-point number: "invalid type: floating point `{}`, expected u16"; any other
/// value: "invalid type: {}, expected u16".
Result<std::uint16_t> read_u16(const nlohmann::json& value);

/// An integer 0..4294967295, with the messages of read_u16 naming "u32".
Result<std::uint32_t> read_u32(const nlohmann::json& value);

/// Any number, rounded to the nearest 32-bit float; a magnitude beyond the 32-bit range becomes
/// infinite with its sign. Otherwise "invalid type: {}, expected f32".
Result<float> read_f32(const nlohmann::json& value);

/// true or false. Otherwise "invalid type: {}, expected a boolean".
Result<bool> read_bool(const nlohmann::json& value);

/// An array of strings. Not an array (null included): "invalid type: {}, expected a sequence";
/// an element that is no string: "invalid type: {}, expected a string".
Result<std::vector<std::string>> read_string_list(const nlohmann::json& value);

/// An object whose member values are strings, as (key, value) pairs in ascending key order. Not an
/// object (null included): "invalid type: {}, expected a map"; a value that is no string:
/// "invalid type: {}, expected a string".
Result<std::vector<std::pair<std::string, std::string>>> read_string_map(const nlohmann::json& value);

/// Calls `read_element` for each element of an array, in order, stopping at the first failure.
/// Not an array (null included): "invalid type: {}, expected a sequence".
Result<void> read_sequence(const nlohmann::json& value,
                           const std::function<Result<void>(const nlohmann::json& element)>& read_element);

/// Stores a read value into `target`, or passes the read's message on.
template <class T, class U>
Result<void> assign_to(T& target, Result<U> read) {
    if (!read) {
        return make_error(std::move(read).error());
    }
    target = std::move(read).value();
    return {};
}

// ---- Records -----------------------------------------------------------------------------------

/// One field of a `Record`: its JSON key, whether a missing key fails the read, and the function
/// that reads the key's value into the record. A field that is not required keeps whatever value
/// the record held before the read (its missing value).
template <class Record>
struct RecordField {
    std::string_view key;
    bool required;
    Result<void> (*read)(Record& record, const nlohmann::json& value);
};

/// A record's name (as in "struct {name}") and its fields in field order.
template <class Record>
struct RecordShape {
    std::string_view name;
    std::span<const RecordField<Record>> fields;
};

namespace detail {

template <class Member>
struct MemberOf;
template <class T, class Owner>
struct MemberOf<T Owner::*> {
    using Record = Owner;
};

/// The fields of one record being read, as the record readers in json_read.cpp walk them,
/// whatever the record's type.
class BoundFields {
  public:
    virtual std::string_view record_name() const = 0;
    virtual std::size_t size() const = 0;
    virtual std::string_view key(std::size_t field) const = 0;
    virtual bool required(std::size_t field) const = 0;
    virtual Result<void> read(std::size_t field, const nlohmann::json& value) const = 0;

  protected:
    ~BoundFields() = default;
};

template <class Record>
class BoundTo final : public BoundFields {
  public:
    BoundTo(const RecordShape<Record>& shape, Record& record) : shape_(shape), record_(record) {}

    std::string_view record_name() const override { return shape_.name; }
    std::size_t size() const override { return shape_.fields.size(); }
    std::string_view key(std::size_t field) const override { return shape_.fields[field].key; }
    bool required(std::size_t field) const override { return shape_.fields[field].required; }
    Result<void> read(std::size_t field, const nlohmann::json& value) const override {
        return shape_.fields[field].read(record_, value);
    }

  private:
    const RecordShape<Record>& shape_;
    Record& record_;
};

Result<void> read_record(const nlohmann::json& value, const BoundFields& fields);
Result<void> read_tagged_body(const nlohmann::json& node, std::string_view tag_key,
                              const BoundFields& fields);

} // namespace detail

/// The reader of a field that is one member of its record, read by `read`:
/// `{"cols", false, read_member<&Options::cols, read_u16>}`.
template <auto member, auto read>
Result<void> read_member(typename detail::MemberOf<decltype(member)>::Record& record,
                         const nlohmann::json& value) {
    return assign_to(record.*member, read(value));
}

/// Reads a record into `record`, which holds the missing values of the fields that may be missing:
/// - an object: members in ascending key-byte order; a member whose key equals a field's key (byte
///   for byte) is read by that field's reader, any other member is skipped; the first failure ends
///   the read. Then the first required field that no member gave, in field order, fails with
///   "missing field `{key}`".
/// - an array: the elements are the field values in field order. When it ends before a required
///   field: "invalid length {position}, expected struct {name} with {field count} elements"; with
///   elements left over: "invalid length {array length}, expected fewer elements in array".
/// - anything else: "invalid type: {}, expected struct {name}".
template <class Record>
Result<void> read_record(const nlohmann::json& value, const RecordShape<Record>& shape, Record& record) {
    return detail::read_record(value, detail::BoundTo<Record>(shape, record));
}

/// Reads the body of an internally tagged node into `record`, the tag having been read by the
/// caller: for an object, its members other than `tag_key`, by the object rules of read_record; for
/// an array, the elements after the first, by the array rules, except that left-over elements fail
/// with "invalid length {elements after the tag}, expected {field count} elements in sequence".
/// `node` must be an object or an array.
template <class Record>
Result<void> read_tagged_body(const nlohmann::json& node, std::string_view tag_key,
                              const RecordShape<Record>& shape, Record& record) {
    return detail::read_tagged_body(node, tag_key, detail::BoundTo<Record>(shape, record));
}

} // namespace tarnwick
