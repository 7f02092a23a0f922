// A small strict JSON reader and a pretty-printing writer for the preferences file.
//
// Reading is in two steps. `parse_json` checks the whole text against the JSON grammar
// (RFC 8259: no comments, no trailing commas, no NaN, strings of valid UTF-8, nothing but
// white space after the value) and builds a tree that keeps every member of an object in
// the file's order, duplicates included, with the byte offset of each value and key. The
// typed readers (`JsonDecoder`) then turn the tree into records, and every error they give
// ends with " at line L column C" (both from 1; the column counts characters, not bytes),
// computed only when an error is built.
//
//     auto tree = QVX_TRY(parse_json(text));              // "expected `:` at line 3 column 14"
//     JsonDecoder json(text);
//     auto rate = QVX_TRY(json.read_float(tree));         // "invalid type: null, expected a number …"
//
// Nesting deeper than `MAX_JSON_DEPTH` is an error, not a deep recursion: a hand-edited file
// must never overflow the stack. Numbers are read and written with <charconv> only, never
// through the C locale, which another plug-in may have changed.
//
// The writer lays the text out as the preferences file is laid out: an indent of two
// spaces per level, each member of a non-empty object or array on a line of its own, "[]"
// and "{}" for empty ones, no line feed after the last closing bracket.
//
//     JsonWriter out;
//     out.begin_object();
//     out.key("regex"); out.write_bool(false);
//     out.end_object();
//     std::string text = std::move(out).take();   // "{\n  \"regex\": false\n}"
#pragma once

#include "support/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvxplugin::prefs {

inline constexpr int MAX_JSON_DEPTH = 128;

struct JsonMember;

struct JsonValue {
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;        // Bool
    bool integer = false;        // Number: written without fraction and exponent
    std::size_t offset = 0;      // byte offset of the value's first character
    std::string text;            // String: the decoded text; Number: the number as written
    std::vector<JsonValue> items; // Array
    std::vector<JsonMember> members; // Object, in the file's order, duplicates kept
};

struct JsonMember {
    std::string key;
    std::size_t offset = 0; // byte offset of the key's opening quote
    JsonValue value;
};

// The tree of a whole text; a syntax error names what was expected and where.
[[nodiscard]] support::Result<JsonValue> parse_json(std::string_view text);

// Line and column (from 1; the column in characters) of a byte offset in `text`.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};
[[nodiscard]] TextPosition position_of(std::string_view text, std::size_t offset);

// Typed reading of a tree built from `text`, with errors that say where.
class JsonDecoder {
public:
    explicit JsonDecoder(std::string_view text) : m_text(text) { }

    // "<message> at line L column C".
    [[nodiscard]] support::Error error_at(std::size_t offset, std::string_view message) const;
    // "invalid type: <what the value is>, expected <expected>" at the value.
    [[nodiscard]] support::Error invalid_type(const JsonValue& value, std::string_view expected) const;

    [[nodiscard]] support::Result<bool> read_bool(const JsonValue& value) const;
    [[nodiscard]] support::Result<std::string> read_string(const JsonValue& value) const;
    // Any JSON number, as the nearest 32-bit float; beyond the float range, an infinity of
    // its sign; below the smallest subnormal, a zero of its sign.
    [[nodiscard]] support::Result<float> read_float(const JsonValue& value) const;
    // Only a number written as an integer (10.0 and 1e1 are not), within the type's range.
    [[nodiscard]] support::Result<std::int32_t> read_i32(const JsonValue& value) const;
    [[nodiscard]] support::Result<std::uint32_t> read_u32(const JsonValue& value) const;

    // An enumeration without payload, by one of `names` (index = value): a string, or an
    // object whose only member is that name with null as its value. Any other name is an
    // unknown variant listing the valid ones; any other JSON value is "expected value".
    [[nodiscard]] support::Result<std::size_t> read_unit_variant(const JsonValue& value,
                                                                 std::span<const std::string_view> names) const;

    // The members of a record's object, matched against the record's field names: for each
    // member whose key is a field, `on_field(index, value)` runs in the file's order; members
    // of other keys are skipped whatever they hold; a field given twice is "duplicate field".
    // Returns which fields were present. A value that is not an object is a type error naming
    // `record`.
    template<std::size_t N, typename OnField>
    [[nodiscard]] support::Result<std::array<bool, N>> read_record(const JsonValue& value, std::string_view record,
                                                                   const std::array<std::string_view, N>& fields,
                                                                   OnField&& on_field) const
    {
        if (value.kind != JsonValue::Kind::Object)
            return std::unexpected(invalid_type(value, "a " + std::string(record) + " object"));
        return read_fields(value, fields, on_field);
    }

    // As `read_record` over an object already known to be one (the payload of a position
    // that shares its object with the "mode" member).
    template<std::size_t N, typename OnField>
    [[nodiscard]] support::Result<std::array<bool, N>> read_fields(const JsonValue& object,
                                                                   const std::array<std::string_view, N>& fields,
                                                                   OnField&& on_field) const
    {
        std::array<bool, N> seen {};
        for (const auto& member : object.members) {
            for (std::size_t i = 0; i < N; ++i) {
                if (member.key != fields[i])
                    continue;
                if (seen[i])
                    return std::unexpected(error_at(member.offset, "duplicate field `" + member.key + "`"));
                seen[i] = true;
                QVX_TRY_VOID(on_field(i, member.value));
                break;
            }
        }
        return seen;
    }

    // "missing field `<field>`" at the record's object.
    [[nodiscard]] support::Error missing_field(const JsonValue& object, std::string_view field) const;

private:
    std::string_view m_text;
};

// Builds the text of one JSON value in the file's layout. Calls must nest properly: a key
// only directly inside an object and each key followed by exactly one value.
class JsonWriter {
public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);

    void write_null();
    void write_bool(bool value);
    void write_int(std::int64_t value);
    // The shortest text that reads back to the same float, with ".0" on a whole number
    // written without exponent (1 as 1.0). An infinity, which JSON cannot hold, is written as
    // the largest finite float of its sign, and NaN as 0.0, so the file always reads back.
    void write_float(float value);
    // A JSON string: only the quote, the backslash and control characters are escaped.
    // Bytes that are not valid UTF-8 become U+FFFD, so the file stays readable.
    void write_string(std::string_view value);

    [[nodiscard]] std::string take() && { return std::move(m_out); }

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void new_line(std::size_t depth);
    void append_quoted(std::string_view value);

    struct Level {
        bool object = false;
        std::size_t members = 0;
    };
    std::string m_out;
    std::vector<Level> m_levels;
    bool m_after_key = false;
};

// The float's JSON text as `JsonWriter::write_float` writes it.
[[nodiscard]] std::string float_text(float value);

} // namespace qvxplugin::prefs
