/*
 * Turns JSON text into a tree of values, reads typed settings out of that tree, and writes JSON
 * back as indented text. The parser checks the grammar in one pass and keeps the byte offset of
 * each value and key; numbers stay as text until a caller asks for a type. The decoder turns these
 * offsets into line and column for its messages, so it has to be given the same text that was
 * parsed. The writer keeps a stack of open brackets, from which commas and indentation follow, so
 * begin and end calls must pair up and a value inside an object must come after its key. Parser
 * and writer share one UTF-8 check.
 */
#include "qvxplugin/prefs/json.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace qvxplugin::prefs {

namespace {

// The length of the valid UTF-8 sequence starting at `i`, or 0 when the bytes there are not
// one (a stray continuation byte, a truncated or overlong sequence, a surrogate, a code
// point past U+10FFFF).
std::size_t utf8_sequence_length(std::string_view s, std::size_t i)
{
    // Bytes are compared as unsigned: where char is signed, a lead byte such as 0xE2 would be
    // negative and pass for ASCII.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    // `min` is the smallest code point that needs this length. It exposes overlong forms: C0 80
    // decodes to 0, below 0x80, and is refused at the end.
    std::size_t length = 0;
    char32_t min = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, min = 0x80, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Does no checking of its own: the caller must pass a code point that is not a surrogate and not
// past U+10FFFF. parse_string sorts surrogates out before it calls. For example, 0xE9 becomes C3
// A9.
void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- Parsing: recursive descent over the text, the depth bounded.
class Parser {
public:
    // Only a view is kept, so the text must outlive the parser.
    explicit Parser(std::string_view text) : m_text(text) { }

    // The text must hold exactly one value with nothing but white space around it; an empty text
    // fails as an EOF while parsing a value.
    support::Result<JsonValue> document()
    {
        skip_space();
        auto value = QVX_TRY(parse_value(0));
        skip_space();
        if (m_pos != m_text.size())
            return fail(m_pos, "trailing characters");
        return value;
    }

private:
    std::unexpected<support::Error> fail(std::size_t offset, std::string_view message) const
    {
        // A decoder is made over the same text just for its line and column, so parse errors and
        // type errors read alike.
        return std::unexpected(JsonDecoder(m_text).error_at(offset, message));
    }

    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skip_space()
    {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    // Expects white space to be skipped already and decides by the first character alone. `depth`
    // counts the containers around the value; only objects and arrays raise it, which bounds the
    // recursion and with it the stack.
    support::Result<JsonValue> parse_value(int depth)
    {
        if (at_end())
            return fail(m_pos, "EOF while parsing a value");
        switch (peek()) {
        case '{':
            return parse_object(depth + 1);
        case '[':
            return parse_array(depth + 1);
        case '"': {
            JsonValue value;
            value.kind = JsonValue::Kind::String;
            value.offset = m_pos;
            value.text = QVX_TRY(parse_string());
            return value;
        }
        case 't':
            return parse_literal("true", JsonValue::Kind::Bool, true);
        case 'f':
            return parse_literal("false", JsonValue::Kind::Bool, false);
        case 'n':
            return parse_literal("null", JsonValue::Kind::Null, false);
        default:
            if (peek() == '-' || is_digit(peek()))
                return parse_number();
            return fail(m_pos, "expected value");
        }
    }

    support::Result<JsonValue> parse_literal(std::string_view word, JsonValue::Kind kind, bool boolean)
    {
        // Looks only at the word's own length. In "truex" the word is accepted here, and the
        // caller then stumbles over the x.
        if (m_text.substr(m_pos, word.size()) != word)
            return fail(m_pos, "expected value");
        JsonValue value;
        value.kind = kind;
        value.boolean = boolean;
        value.offset = m_pos;
        m_pos += word.size();
        return value;
    }

    // -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
    support::Result<JsonValue> parse_number()
    {
        const std::size_t start = m_pos;
        // Tells whether the number is written as an integer, not whether its value is whole: 1e3
        // and 2.0 both clear it, and read_i32 and read_u32 then refuse them.
        bool integer = true;
        if (peek() == '-')
            ++m_pos;
        if (at_end() || !is_digit(peek()))
            return fail(start, "invalid number");
        // A leading zero stands alone. For 012 this yields the number 0 and leaves "12" to the
        // caller, which rejects it as an unexpected character.
        if (peek() == '0')
            ++m_pos;
        else
            while (!at_end() && is_digit(peek()))
                ++m_pos;
        if (!at_end() && peek() == '.') {
            integer = false;
            ++m_pos;
            if (at_end() || !is_digit(peek()))
                return fail(start, "invalid number");
            while (!at_end() && is_digit(peek()))
                ++m_pos;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            integer = false;
            ++m_pos;
            if (!at_end() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (at_end() || !is_digit(peek()))
                return fail(start, "invalid number");
            while (!at_end() && is_digit(peek()))
                ++m_pos;
        }
        JsonValue value;
        value.kind = JsonValue::Kind::Number;
        value.integer = integer;
        value.offset = start;
        // The spelling is kept instead of a converted value, so no precision is lost before the
        // wanted type is known, and messages can quote the number as written.
        value.text = std::string(m_text.substr(start, m_pos - start));
        return value;
    }

    // Starts just after the `u`. The position moves only once all four digits are good, and an
    // error points at the offending digit.
    support::Result<unsigned> parse_hex4()
    {
        if (m_pos + 4 > m_text.size())
            return fail(m_pos, "EOF while parsing a string");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_pos + k];
            unsigned d = 0;
            if (is_digit(c))
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return fail(m_pos + k, "invalid escape: expected four hex digits after \\u");
            v = v * 16 + d;
        }
        m_pos += 4;
        return v;
    }

    // At the opening quote; leaves the position after the closing one.
    support::Result<std::string> parse_string()
    {
        std::string out;
        ++m_pos;
        while (true) {
            if (at_end())
                return fail(m_pos, "EOF while parsing a string");
            const char c = peek();
            if (c == '"') {
                ++m_pos;
                return out;
            }
            // Raw control characters, line breaks included, must be escaped in JSON, so an
            // unclosed string fails at the end of its line instead of swallowing the next ones.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail(m_pos, "control character (\\u0000-\\u001F) found while parsing a string");
            if (c != '\\') {
                // A whole sequence is checked and copied at once, so strings in the tree hold
                // valid UTF-8 only.
                const std::size_t length = utf8_sequence_length(m_text, m_pos);
                if (length == 0)
                    return fail(m_pos, "invalid UTF-8 in a string");
                out.append(m_text.substr(m_pos, length));
                m_pos += length;
                continue;
            }
            // Remembers the backslash, so that an error about the escape points at its start
            // although the position has moved on.
            const std::size_t escape = m_pos;
            ++m_pos;
            if (at_end())
                return fail(m_pos, "EOF while parsing a string");
            const char e = peek();
            ++m_pos;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const unsigned first = QVX_TRY(parse_hex4());
                // A trailing surrogate has a meaning only after a leading one. Encoding it alone
                // would produce bytes that utf8_sequence_length refuses.
                if (first >= 0xDC00 && first <= 0xDFFF)
                    return fail(escape, "lone trailing surrogate in hex escape");
                if (first < 0xD800 || first > 0xDBFF) {
                    append_utf8(out, first);
                    break;
                }
                if (m_text.substr(m_pos, 2) != "\\u")
                    return fail(escape, "lone leading surrogate in hex escape");
                m_pos += 2;
                const unsigned second = QVX_TRY(parse_hex4());
                if (second < 0xDC00 || second > 0xDFFF)
                    return fail(escape, "lone leading surrogate in hex escape");
                // Each half gives ten bits above 0x10000: D83D DE00 is 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                break;
            }
            default:
                return fail(escape, "invalid escape");
            }
        }
    }

    support::Result<JsonValue> parse_array(int depth)
    {
        // The outermost container has depth 1, so exactly MAX_JSON_DEPTH nested containers are
        // accepted. The test comes before any element is parsed.
        if (depth > MAX_JSON_DEPTH)
            return fail(m_pos, "recursion limit exceeded");
        JsonValue value;
        value.kind = JsonValue::Kind::Array;
        value.offset = m_pos;
        ++m_pos;
        skip_space();
        // The empty array is settled here, because the loop below demands a value on each round.
        if (!at_end() && peek() == ']') {
            ++m_pos;
            return value;
        }
        while (true) {
            value.items.push_back(QVX_TRY(parse_value(depth)));
            skip_space();
            if (at_end())
                return fail(m_pos, "EOF while parsing a list");
            if (peek() == ']') {
                ++m_pos;
                return value;
            }
            if (peek() != ',')
                return fail(m_pos, "expected `,` or `]`");
            ++m_pos;
            skip_space();
            // Checked only for the clearer message: parse_value would refuse the bracket anyway,
            // as "expected value".
            if (!at_end() && peek() == ']')
                return fail(m_pos, "trailing comma");
        }
    }

    // Members stay in the order of the text and repeated keys are all kept; which one counts is
    // left to whoever reads the members.
    support::Result<JsonValue> parse_object(int depth)
    {
        if (depth > MAX_JSON_DEPTH)
            return fail(m_pos, "recursion limit exceeded");
        JsonValue value;
        value.kind = JsonValue::Kind::Object;
        value.offset = m_pos;
        ++m_pos;
        skip_space();
        if (!at_end() && peek() == '}') {
            ++m_pos;
            return value;
        }
        while (true) {
            if (at_end())
                return fail(m_pos, "EOF while parsing an object");
            if (peek() != '"')
                return fail(m_pos, "key must be a string");
            JsonMember member;
            // The key has an offset apart from its value's, so that read_unit_variant can point at
            // an unknown name.
            member.offset = m_pos;
            member.key = QVX_TRY(parse_string());
            skip_space();
            if (at_end() || peek() != ':')
                return fail(m_pos, "expected `:`");
            ++m_pos;
            skip_space();
            member.value = QVX_TRY(parse_value(depth));
            value.members.push_back(std::move(member));
            skip_space();
            if (at_end())
                return fail(m_pos, "EOF while parsing an object");
            if (peek() == '}') {
                ++m_pos;
                return value;
            }
            if (peek() != ',')
                return fail(m_pos, "expected `,` or `}`");
            ++m_pos;
            skip_space();
            if (!at_end() && peek() == '}')
                return fail(m_pos, "trailing comma");
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// A string for an error text: cut after 40 characters.
std::string quoted_excerpt(std::string_view text)
{
    std::size_t end = 0;
    for (int chars = 0; end < text.size() && chars < 40; ++chars) {
        const std::size_t length = utf8_sequence_length(text, end);
        // Steps by whole characters, so the cut does not split one; a byte that is not valid UTF-8
        // counts as a character, which also keeps the loop moving.
        end += length == 0 ? 1 : length;
    }
    std::string out = "\"";
    out.append(text.substr(0, end));
    if (end < text.size())
        out += "…";
    out += '"';
    return out;
}

std::string describe(const JsonValue& value)
{
    switch (value.kind) {
    case JsonValue::Kind::Null:
        return "null";
    case JsonValue::Kind::Bool:
        return value.boolean ? "boolean `true`" : "boolean `false`";
    case JsonValue::Kind::Number:
        return (value.integer ? "integer `" : "floating point `") + value.text + "`";
    case JsonValue::Kind::String:
        return "string " + quoted_excerpt(value.text);
    case JsonValue::Kind::Array:
        return "array";
    case JsonValue::Kind::Object:
        return "object";
    }
    // Reached only by a kind outside the enumeration; the switch has no default, so a compiler can
    // warn when a new kind is left out.
    return "value";
}

// "`a` or `b`", "one of `a`, `b`, `c`".
std::string list_of_names(std::span<const std::string_view> names)
{
    if (names.size() == 2)
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
    return out;
}

// For a number that <charconv> found out of the float range: whether its magnitude is large
// (an overflow) rather than tiny. The text is a valid JSON number; its decimal exponent is
// that of its first non-zero digit.
bool overflows(std::string_view text)
{
    // from_chars reports too large and too tiny with the same code, so the decimal exponent
    // decides. 123.4e37 has three digits before the point: 2 + 37 = 39, an overflow. 0.001e-50 has
    // two zeros after it: -3 - 50 = -53, too tiny.
    std::size_t i = text.starts_with('-') ? 1 : 0;
    long long magnitude = 0;
    bool found = false;
    long long digits_before_point = 0;
    long long zeros_after_point = 0;
    bool after_point = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            after_point = true;
            continue;
        }
        // Leading zeros carry no magnitude; only those after the point count, since they push the
        // first significant digit down.
        if (!found && c == '0') {
            if (after_point)
                ++zeros_after_point;
            continue;
        }
        if (!found) {
            found = true;
            if (after_point)
                magnitude = -zeros_after_point - 1;
        }
        if (!after_point)
            ++digits_before_point;
    }
    if (found && digits_before_point > 0)
        magnitude = digits_before_point - 1;
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        // The cap keeps the sum from overflowing however many exponent digits the text has, and it
        // is still far beyond the range of a float.
        for (; i < text.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    // Zero is a sufficient limit because the number is known to be out of range: anything from 1
    // up to the largest float would have converted. A number of zeros only never counts as an
    // overflow.
    return found && magnitude + exponent >= 0;
}

} // namespace

support::Result<JsonValue> parse_json(std::string_view text)
{
    return Parser(text).document();
}

TextPosition position_of(std::string_view text, std::size_t offset)
{
    // An offset past the end means the end, which is where the EOF errors point.
    offset = std::min(offset, text.size());
    TextPosition position;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++position.line;
            line_start = i + 1;
        }
    }
    // Columns count characters, not bytes: continuation bytes are passed over, so an é before the
    // offset adds one.
    for (std::size_t i = line_start; i < offset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++position.column;
    return position;
}

support::Error JsonDecoder::error_at(std::size_t offset, std::string_view message) const
{
    const auto at = position_of(m_text, offset);
    return support::Error(fmt::format("{} at line {} column {}", message, at.line, at.column));
}

support::Error JsonDecoder::invalid_type(const JsonValue& value, std::string_view expected) const
{
    return error_at(value.offset, fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

support::Error JsonDecoder::missing_field(const JsonValue& object, std::string_view field) const
{
    // An absent field has no place of its own, so the error points at the opening brace of the
    // object that lacks it.
    return error_at(object.offset, fmt::format("missing field `{}`", field));
}

// Nothing is converted: 0, 1 and the string "true" are all type errors.
support::Result<bool> JsonDecoder::read_bool(const JsonValue& value) const
{
    if (value.kind != JsonValue::Kind::Bool)
        return std::unexpected(invalid_type(value, "a boolean"));
    return value.boolean;
}

support::Result<std::string> JsonDecoder::read_string(const JsonValue& value) const
{
    if (value.kind != JsonValue::Kind::String)
        return std::unexpected(invalid_type(value, "a string"));
    return value.text;
}

// Takes integers as well as fractions, so a setting written as 20 reads like 20.0.
support::Result<float> JsonDecoder::read_float(const JsonValue& value) const
{
    if (value.kind != JsonValue::Kind::Number)
        return std::unexpected(invalid_type(value, "a number"));
    const std::string& text = value.text;
    float result = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    // Out of range is not an error here: 1e40 reads as infinity and -1e-60 as negative zero, the
    // sign kept in both cases. float_text later writes an infinity as the largest finite float.
    if (ec == std::errc::result_out_of_range) {
        const bool negative = text.starts_with('-');
        const float magnitude = overflows(text) ? std::numeric_limits<float>::infinity() : 0.0F;
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc() || end != text.data() + text.size())
        return std::unexpected(error_at(value.offset, "invalid number"));
    return result;
}

namespace {

// Separates two errors: a number with a fraction or exponent has the wrong type, while an integer
// that does not fit has an invalid value.
template<typename Int>
support::Result<Int> read_integer(const JsonDecoder& json, const JsonValue& value, std::string_view expected)
{
    if (value.kind != JsonValue::Kind::Number || !value.integer)
        return std::unexpected(json.invalid_type(value, expected));
    long long n = 0;
    const auto [end, ec] = std::from_chars(value.text.data(), value.text.data() + value.text.size(), n);
    // Comparing as long long lets one test serve both types: for the unsigned one, -1 is below 0
    // and 4294967296 above the maximum. Digits beyond 64 bits already fail in from_chars and end
    // in the same message.
    if (ec != std::errc() || end != value.text.data() + value.text.size() || n < std::numeric_limits<Int>::min() ||
        n > static_cast<long long>(std::numeric_limits<Int>::max()))
        return std::unexpected(
            json.error_at(value.offset, fmt::format("invalid value: integer `{}`, expected {}", value.text, expected)));
    return static_cast<Int>(n);
}

} // namespace

support::Result<std::int32_t> JsonDecoder::read_i32(const JsonValue& value) const
{
    return read_integer<std::int32_t>(*this, value, "a signed 32-bit integer");
}

support::Result<std::uint32_t> JsonDecoder::read_u32(const JsonValue& value) const
{
    return read_integer<std::uint32_t>(*this, value, "an unsigned 32-bit integer");
}

// Accepts a name either as a plain string or as an object with that name as its single key and
// null as its value: "A" and {"A": null} give the same index. The result is the position in
// `names`, so the order of that list must match what the caller maps it to.
support::Result<std::size_t> JsonDecoder::read_unit_variant(const JsonValue& value,
                                                            std::span<const std::string_view> names) const
{
    const auto find = [&](const std::string& name, std::size_t offset) -> support::Result<std::size_t> {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return i;
        return std::unexpected(error_at(
            offset, fmt::format("unknown variant {}, expected {}", "`" + name + "`", list_of_names(names))));
    };
    if (value.kind == JsonValue::Kind::String)
        return find(value.text, value.offset);
    if (value.kind != JsonValue::Kind::Object)
        return std::unexpected(
            error_at(value.offset, fmt::format("expected value: a string naming {}", list_of_names(names))));
    if (value.members.empty())
        return std::unexpected(
            error_at(value.offset, fmt::format("expected a variant name: {}", list_of_names(names))));
    // Checked in reading order (name, value, further members), so the error reported is the first
    // one in the text.
    const auto& member = value.members.front();
    const auto index = QVX_TRY(find(member.key, member.offset));
    if (member.value.kind != JsonValue::Kind::Null)
        return std::unexpected(invalid_type(member.value, "null (a variant without a value)"));
    if (value.members.size() > 1)
        return std::unexpected(error_at(value.members[1].offset, "expected `}` after the variant"));
    return index;
}

// ---- Writing.

void JsonWriter::new_line(std::size_t depth)
{
    m_out += '\n';
    m_out.append(2 * depth, ' ');
}

// Every value passes through here before its text. After a key it continues the line, at the top
// level it adds nothing, and in an array it supplies the comma, the line break and the count.
void JsonWriter::before_value()
{
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    if (m_levels.empty())
        return;
    auto& level = m_levels.back();
    if (level.members > 0)
        m_out += ',';
    new_line(m_levels.size());
    ++level.members;
}

void JsonWriter::open(char bracket)
{
    // Must come before the push: the comma and the indentation belong to the level around the
    // bracket.
    before_value();
    m_out += bracket;
    m_levels.push_back({ bracket == '{', 0 });
}

void JsonWriter::close(char bracket)
{
    const Level level = m_levels.back();
    // Popped before the line break, so the closing bracket lines up with the line that opened it.
    // An empty container gets no break and stays {} or []. A level must be open when this is
    // called.
    m_levels.pop_back();
    if (level.members > 0)
        new_line(m_levels.size());
    m_out += bracket;
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

// Does the comma, line break and counting for the whole member, which is why the value after it
// must skip them. Needs an open object.
void JsonWriter::key(std::string_view name)
{
    auto& level = m_levels.back();
    if (level.members > 0)
        m_out += ',';
    new_line(m_levels.size());
    ++level.members;
    append_quoted(name);
    m_out += ": ";
    m_after_key = true;
}

void JsonWriter::write_null()
{
    before_value();
    m_out += "null";
}

void JsonWriter::write_bool(bool value)
{
    before_value();
    m_out += value ? "true" : "false";
}

void JsonWriter::write_int(std::int64_t value)
{
    before_value();
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // always fits.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, end);
}

void JsonWriter::write_float(float value)
{
    before_value();
    m_out += float_text(value);
}

void JsonWriter::write_string(std::string_view value)
{
    before_value();
    append_quoted(value);
}

// Used for keys and values alike. What it writes is accepted by parse_string again: quotes,
// backslashes and control characters are escaped, and other valid characters are copied unchanged.
void JsonWriter::append_quoted(std::string_view value)
{
    m_out += '"';
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            case '\b': m_out += "\\b"; break;
            case '\f': m_out += "\\f"; break;
            default:
                if (c < 0x20)
                    m_out += fmt::format("\\u{:04x}", c);
                else
                    m_out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const std::size_t length = utf8_sequence_length(value, i);
        if (length == 0) {
            // These three bytes are U+FFFD, the replacement character. One is written per bad
            // byte, so the output stays valid UTF-8 but such bytes do not survive a save.
            m_out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        m_out.append(value.substr(i, length));
        i += length;
    }
    m_out += '"';
}

// The result always has a fraction or an exponent, so parse_number does not class it as an
// integer.
std::string float_text(float value)
{
    // JSON has no spelling for NaN or infinity, so each gets a finite substitute; a file holding
    // either word would not parse again.
    if (std::isnan(value))
        return "0.0";
    if (std::isinf(value))
        value = std::copysign(std::numeric_limits<float>::max(), value);
    char buffer[32];
    // Zero fails the first test and takes the general path below, where it becomes "0.0".
    if (std::fabs(value) >= 1 && std::trunc(value) == value) {
        // A whole value always carries its fraction, however large: the significant digits
        // of the shortest form, then zeros up to the point ("100000.0", not "1e5").
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        const std::string_view text(buffer, end);
        const auto e = text.find('e');
        int exponent = 0;
        std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent); // "e+XX": never negative here
        std::string out;
        for (const char c : text.substr(0, e))
            if (c != '.')
                out += c;
        // The exponent is one less than the count of integer digits, and a minus sign takes a
        // place too: -100000 is "-1e+05", so "-1" is filled up to 5 + 1 + 1 = 7 characters.
        const std::size_t integer_digits = static_cast<std::size_t>(exponent) + 1 + (value < 0 ? 1 : 0);
        out.resize(integer_digits, '0');
        return out + ".0";
    }
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, end);
    const auto e = text.find('e');
    if (e == std::string_view::npos) {
        std::string out(text);
        // Covers what the branch for whole values let through without a point: "0" becomes "0.0",
        // while 0.5 is left alone.
        if (out.find('.') == std::string::npos)
            out += ".0";
        return out;
    }
    // "1e+30" -> "1e30", "1e-05" -> "1e-5": the shortest exponent.
    std::string out(text.substr(0, e + 1));
    std::string_view exponent = text.substr(e + 1);
    if (exponent.starts_with('-'))
        out += '-';
    if (exponent.starts_with('-') || exponent.starts_with('+'))
        exponent.remove_prefix(1);
    // At least one digit must stay, hence the size test: "05" becomes "5".
    while (exponent.size() > 1 && exponent.front() == '0')
        exponent.remove_prefix(1);
    out += exponent;
    return out;
}

} // namespace qvxplugin::prefs
