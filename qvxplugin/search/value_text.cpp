// Value text. Index:
//   [numbers]   number text and number parsing, locale-independent
//   [fitting]   trimming with the ellipsis, fitting arrays, byte data as text
//   [records]   the RefRecord operations the windows call
#include "qvxplugin/search/value_text.h"
#include "qvxplugin/search/ref_record.h"
#include "support/contract.h"
#include "support/conversion.h"
#include "support/log.h"
#include "support/overloaded.h"
#include "zqxp/font/font.h"
#include "zqxp/font/fonts.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <limits>
#include <type_traits>

namespace qvxplugin::search {

namespace da = xplm_zq::xplm::data_access;
using V = DataRefValueData;

// ---- [numbers] ----------------------------------------------------------------------

namespace {

// A plain range test depends on no locale and takes a negative char, which std::isdigit must not
// be given.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded, so `lower_word` must already be in lower case. The sizes are compared
// first because std::equal reads as many characters from the word as `text` has.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word)
{
    const auto same = [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; };
    return text.size() == lower_word.size() && std::equal(text.begin(), text.end(), lower_word.begin(), same);
}

// The shortest digits that read back to the value come from to_chars in scientific form
// ("1e+20", "1.2345e-07"); they are then written out in plain decimal. (to_chars in fixed
// form is shortest in characters, which for 1e20f gives the exact "100000002004087734272".)
template<typename T>
std::string float_text(T value)
{
    // NaN and the infinities have to leave here: to_chars writes them without an 'e', and the
    // split below relies on finding one. The sign of a NaN is not shown.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
    // the conversion cannot run out of room and its error code is not looked at.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e_at = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e_at);
    int exponent = 0;
    const std::string_view exponent_text = scientific.substr(e_at + 1);
    // from_chars refuses a leading '+', so "+20" is read from its second character, while "-07"
    // keeps its sign and gives -7.
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                    exponent_text.data() + exponent_text.size(), exponent);

    std::string text;
    if (!mantissa.empty() && mantissa.front() == '-') {
        text += '-';
        mantissa.remove_prefix(1);
    }
    // With the point taken out, the first digit stands for ten to the power `exponent`, and the
    // branches below only have to decide where the point goes back in.
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    const int count = static_cast<int>(digits.size());
    // Three cases. 1.2345e-07 gives "0.", six zeros and 12345. 1e+20 has one digit, so twenty
    // zeros follow it and no point is needed. 1.2345e+02 has its point inside the digits: three go
    // before it and two after, giving 123.45.
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else if (exponent >= count - 1) {
        text += digits;
        text.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
    } else {
        text.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        text += '.';
        text.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    // Zeros may go only when there is a point. In 100 they carry the value, and stripping them
    // would leave 1.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        while (text.back() == '.')
            text.pop_back();
    }
    return text;
}

// For a syntactically valid unsigned decimal text that from_chars found out of range:
// whether its magnitude is at least 1 (so it overflowed) rather than tiny (it underflowed).
// The decimal exponent of the first significant digit decides; a long exponent saturates.
bool magnitude_at_least_one(std::string_view text)
{
    // `lead` is the power of ten of the first digit that is not zero: 2 for 250, 0 for 7 and -3
    // for 0.004. Leading zeros do not count, so 007 also gives 0.
    long long lead = 0;
    bool found = false;
    std::size_t i = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        if (!found && text[i] != '0') {
            found = true;
            lead = 0;
        } else if (found) {
            // Each whole digit after the first significant one raises that one's place by one.
            ++lead;
        }
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        // The first place behind the point is -1, so in 0.004 the digit 4 is met at -3. Once a
        // significant digit is known, this loop only steps over the rest to reach the exponent.
        for (long long place = -1; i < text.size() && is_digit(text[i]); ++i, --place)
            if (!found && text[i] != '0') {
                found = true;
                lead = place;
            }
    }
    // Nothing but zeros is zero, whatever exponent follows.
    if (!found)
        return false;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        // Clamping after each digit keeps the product near ten thousand million at most, so a text
        // with hundreds of exponent digits cannot overflow the long long. The sign is applied
        // afterwards, so negative exponents are clamped alike.
        constexpr long long saturated = 1'000'000'000;
        for (; i < text.size() && is_digit(text[i]); ++i)
            exponent = std::min(saturated, exponent * 10 + (text[i] - '0'));
        if (negative)
            exponent = -exponent;
    }
    // 1e400 gives 0 + 400 and counts as large; 0.001e-400 gives -3 - 400 and counts as tiny.
    // Neither part alone would do, as 0.0001e5 is 10.
    return lead + exponent >= 0;
}

// Reads the whole text as one number or gives nothing. The sign is taken off first because
// from_chars accepts no '+', and it is put back on each result. After that one sign a digit, a
// point or one of the words must follow, so "+-5" fails, as does a leading space.
template<typename T>
std::optional<T> parse_float(std::string_view text)
{
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Negating the finished value, rather than subtracting it from zero, keeps the sign of zero:
    // "-0" gives negative zero.
    const auto signed_value = [negative](T v) { return negative ? -v : v; };
    if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity"))
        return signed_value(std::numeric_limits<T>::infinity());
    if (equals_ignoring_ascii_case(body, "nan"))
        return signed_value(std::numeric_limits<T>::quiet_NaN());

    // The syntax is checked here, not left to from_chars, which also takes "nan(...)" and
    // stops early instead of failing on trailing text.
    std::size_t i = 0;
    std::size_t digits = 0;
    for (; i < body.size() && is_digit(body[i]); ++i)
        ++digits;
    if (i < body.size() && body[i] == '.')
        for (++i; i < body.size() && is_digit(body[i]); ++i)
            ++digits;
    // The digits on both sides of the point are counted together, so "5." and ".5" pass while "."
    // and an empty text fail.
    if (digits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        for (; i < body.size() && is_digit(body[i]); ++i)
            ++exponent_digits;
        // An exponent mark needs at least one digit after it: "1e5" passes, "1e" and "1e+" do not.
        if (exponent_digits == 0)
            return std::nullopt;
    }
    // Anything left over refuses the text, such as the f of "1.5f" or a trailing space.
    if (i != body.size())
        return std::nullopt;

    T value {};
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // from_chars leaves `value` untouched when the result is out of range and does not say in
    // which direction, so the text itself is asked. Read as a float, 1e50 becomes infinity and
    // 1e-60 becomes zero, each with its sign.
    if (ec == std::errc::result_out_of_range)
        return signed_value(magnitude_at_least_one(body) ? std::numeric_limits<T>::infinity() : T { 0 });
    if (ec != std::errc {} || end != body.data() + body.size())
        return std::nullopt;
    return signed_value(value);
}

} // namespace

std::string i32_to_string(std::int32_t value)
{
    // The longest value, -2147483648, takes 11 characters.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string f32_to_string(float value) { return float_text(value); }
std::string f64_to_string(double value) { return float_text(value); }

std::optional<float> parse_f32(std::string_view text) { return parse_float<float>(text); }
std::optional<double> parse_f64(std::string_view text) { return parse_float<double>(text); }

std::optional<std::int32_t> parse_i32(std::string_view text)
{
    // from_chars takes a "-" but no "+"; the digits are checked first so that "+-5" fails.
    const bool signed_text = !text.empty() && (text.front() == '+' || text.front() == '-');
    const std::string_view digits = signed_text ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit))
        return std::nullopt;
    // There is at least one digit by now, so `text` is not empty and front() is valid. A minus is
    // left on for from_chars, since -2147483648 fits the type but 2147483648 does not, and
    // negating afterwards would refuse the lowest value.
    const std::string_view parsed = text.front() == '+' ? digits : text;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    // A number outside 32 bits, such as 2147483648, is refused here, where the float parsers would
    // turn an overflow into infinity.
    if (ec != std::errc {} || end != parsed.data() + parsed.size())
        return std::nullopt;
    return value;
}

// ---- [fitting] ----------------------------------------------------------------------

namespace {

using zqxp::font::ZQXPFont;

// A NaN on either side is too wide.
bool fits(const ZQXPFont& font, std::string_view text, float max_width)
{
    return font.measure_string(text).width <= max_width;
}

// In UTF-8 the bytes after the first of a character have 10 as their top bits. "…" is E2 80 A6, so
// its last two match and its first does not.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts the bytes that begin a character, so "1…" is two characters although it takes four bytes.
std::size_t character_count(std::string_view text)
{
    const auto starts_character = [](char c) { return !is_continuation(c); };
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), starts_character));
}

// The continuation bytes go first and then the byte they belong to, so no partial character is
// left at the end. An empty text stays as it is.
void drop_last_character(std::string& text)
{
    while (!text.empty() && is_continuation(text.back()))
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}

template<typename T>
std::string number_text(T value)
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        return i32_to_string(value);
    else
        return f32_to_string(value);
}

// Gives "[]" for no elements and "[1,2]" for 1 and 2, with no space after the comma. The walk in
// `fit_array_text` builds its texts in the same form.
template<typename T>
std::string full_array_text(const std::vector<T>& elements)
{
    std::string text = "[";
    for (std::size_t k = 0; k < elements.size(); ++k) {
        if (k > 0)
            text += ',';
        text += number_text(elements[k]);
    }
    text += ']';
    return text;
}

// Concatenation by appending: GCC 12 warns falsely (-Wrestrict) about operator+ chains here.
std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (auto part : parts)
        text += part;
    return text;
}

// The whole text when it fits; otherwise as many elements as fit, then the element that
// does not, trimmed into what is left, and ",…]" for the rest: [1,2,3…,…] when 345 of 1, 2,
// 345, 4 is cut to one character, [1,2,…] when the last element 345 is cut away.
template<typename T>
std::string fit_array_text(const std::vector<T>& elements, const ZQXPFont& font, float max_width)
{
    const std::string open_tail = joined({ ",", ELLIPSIS, "]" });
    // When fitting, an empty array is shown as "[…]" at any width; without fitting it is "[]".
    if (elements.empty())
        return joined({ "[", ELLIPSIS, "]" });
    // The whole text when it fits. The walk below alone would not give it: its texts end in
    // ",…]", which can be wider than the elements they stand for ([1,2,…] is wider than
    // [1,2,3]), so it could elide an array whose every element fits.
    std::string full = full_array_text(elements);
    if (fits(font, full, max_width))
        return full;
    // It ends in "[" or ",", so the next element can be appended directly.
    std::string prefix = "["; // the text so far without its trailing "…]"
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const bool last = k + 1 == elements.size();
        // An element before the last is tested together with ",…]", so once it is accepted there
        // is still room to say that more follow. The last one needs only the closing bracket.
        const std::string_view tail = last ? std::string_view("]") : std::string_view(open_tail);
        const std::string s = number_text(elements[k]);
        std::string candidate = joined({ prefix, s, tail });
        if (fits(font, candidate, max_width)) {
            if (last)
                return candidate;
            prefix += s;
            prefix += ',';
            continue;
        }
        // Measures everything but the element's own characters, to learn what is left for it. The
        // open tail is counted even for the last element, which then gets the shorter "]". The
        // remainder can be negative; the element then shrinks to a bare ellipsis, so in a very
        // narrow column the result can still be wider than `max_width`.
        const float used = font.measure_string(joined({ prefix, ELLIPSIS, open_tail })).width;
        return joined({ prefix, trim_fp_string(s, font, max_width - used), tail });
    }
    return prefix; // not reached: the last element returns
}

} // namespace

std::string trim_fp_string(std::string_view text, const ZQXPFont& font, float max_width)
{
    if (fits(font, text, max_width))
        return std::string(text);
    std::string current(text);
    // The first pass takes off two characters and adds the ellipsis; each later one takes off the
    // ellipsis and one more character. 12345 becomes 123…, 12…, 1… and at last the ellipsis alone,
    // which is returned without being measured. Each pass is one character shorter, so the loop
    // ends even when `max_width` is negative or NaN.
    for (;;) {
        if (character_count(current) < 3)
            return std::string(ELLIPSIS);
        drop_last_character(current);
        drop_last_character(current);
        current += ELLIPSIS;
        if (fits(font, current, max_width))
            return current;
    }
}

std::string printable_from_byte_array(std::span<const std::uint8_t> bytes)
{
    // The view is made from a pointer and a size, so a NUL byte does not end it and zero padding
    // is passed on with the rest.
    return support::conversion::string_from_bytes_lossy(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- [records] ----------------------------------------------------------------------

namespace {

std::string command_text(const RefRecord& record, const RefValue::Command& command)
{
    // A state that is borrowed elsewhere is not waited for. The empty text tells this case apart,
    // as a command that can be read gives one of the two words.
    const auto state = command.state.try_borrow();
    if (!state) {
        QVX_DEBUG("State of {} in use; no value text", record.name);
        return {};
    }
    return (*state)->active ? "active" : "inactive";
}

// `max_width` matters only when `fit` is set, and then only for floats, doubles and arrays of
// numbers. Integers, byte data and withheld values come back whole, even where they are wider.
std::string display_value(const V& value, bool fit, float max_width)
{
    const auto with_main_font = [](auto&& f) {
        // The font is lent to a callback, so measuring and trimming happen inside it and the
        // finished string is passed out.
        return zqxp::font::with_font(zqxp::font::FontSize::Main, std::forward<decltype(f)>(f));
    };
    return std::visit(
        support::Overloaded {
            [&](V::Float v) -> std::string {
                if (!fit)
                    return f32_to_string(v);
                return with_main_font(
                    [&](const ZQXPFont& font) { return trim_fp_string(f32_to_string(v), font, max_width); });
            },
            [&](V::Double v) -> std::string {
                if (!fit)
                    return f64_to_string(v);
                return with_main_font(
                    [&](const ZQXPFont& font) { return trim_fp_string(f64_to_string(v), font, max_width); });
            },
            [](V::Int v) { return i32_to_string(v); },
            [&](const auto& elements) -> std::string
                requires std::is_same_v<std::decay_t<decltype(elements)>, V::FloatArray>
                || std::is_same_v<std::decay_t<decltype(elements)>, V::IntArray>
            {
                if (!fit)
                    return full_array_text(elements);
                return with_main_font([&](const ZQXPFont& font) { return fit_array_text(elements, font, max_width); });
            },
            [](const V::Data& bytes) { return printable_from_byte_array(bytes); },
            [](V::Ignored) -> std::string { return "ignored"; },
        },
        value.value);
}

// Edit text is not shortened: a float keeps the shortest digits that read back to the same value,
// so submitting it unchanged writes that value again. `index` counts only for the two number
// arrays.
std::string edit_value(const V& value, std::size_t index)
{
    return std::visit(support::Overloaded {
                          [](V::Float v) { return f32_to_string(v); },
                          [](V::Double v) { return f64_to_string(v); },
                          [](V::Int v) { return i32_to_string(v); },
                          [&](const V::FloatArray& elements) -> std::string {
                              // The index is checked against the elements as last stored. One out
                              // of range is reported as a broken requirement and gives an empty
                              // text instead of reading past the end.
                              if (!QVX_REQUIRE(index < elements.size(), "edit text of element {} of {}", index,
                                               elements.size()))
                                  return {};
                              return f32_to_string(elements[index]);
                          },
                          [&](const V::IntArray& elements) -> std::string {
                              if (!QVX_REQUIRE(index < elements.size(), "edit text of element {} of {}", index,
                                               elements.size()))
                                  return {};
                              return i32_to_string(elements[index]);
                          },
                          [](const V::Data& bytes) { return printable_from_byte_array(bytes); },
                          [](V::Ignored) -> std::string { return "ignored"; },
                      },
                      value.value);
}

// The parser for each type is the one the write functions use, so a text accepted here does not
// fail there for its syntax. The index and the array's present length are not looked at, so a
// write can still be turned down.
bool parses_as_element(const V& value, std::string_view text)
{
    return std::visit(support::Overloaded {
                          [&](V::Float) { return parse_f32(text).has_value(); },
                          [&](const V::FloatArray&) { return parse_f32(text).has_value(); },
                          [&](V::Double) { return parse_f64(text).has_value(); },
                          [&](V::Int) { return parse_i32(text).has_value(); },
                          [&](const V::IntArray&) { return parse_i32(text).has_value(); },
                          [](const V::Data&) { return true; },
                          [](V::Ignored) { return false; },
                      },
                      value.value);
}

// Byte data is written as a C string: the text up to its first NUL, then one zero byte. A
// zero-padded value's own edit text holds its padding, so submitting it unchanged writes
// back what the user saw rather than clearing the value. The write keeps within the bytes
// the dataref holds now, as its owner reports them: a longer text is cut there and loses its
// zero, since an accessor may take every byte it is handed. Nothing is written to an empty
// one.
bool write_data(da::DataRef dataref, std::string_view text)
{
    const int held = da::DataRef::get_data_b_length(dataref);
    // This also keeps a negative length from becoming a huge size in the cast below.
    if (held <= 0) {
        QVX_DEBUG("Data holds no bytes; nothing written");
        return false;
    }
    // Without a NUL, find gives npos and substr takes the whole text.
    const std::string_view before_nul = text.substr(0, text.find('\0'));
    std::vector<std::uint8_t> bytes(before_nul.begin(), before_nul.end());
    bytes.push_back(0);
    // With 4 bytes held, "ab" is written as a, b and a zero, while "abcdef" grows to seven bytes
    // and is cut to a, b, c, d with no zero.
    if (bytes.size() > static_cast<std::size_t>(held))
        bytes.resize(static_cast<std::size_t>(held));
    QVX_TRACE("Setting data ({} bytes).", bytes.size());
    da::DataRef::set_data_b(dataref, bytes);
    return true;
}

bool write_element(da::DataRef dataref, const V& value, std::string_view text, std::size_t index)
{
    // Byte data has no elements to edit, so the text replaces it as a whole and the index is
    // ignored. This has to come before the range test, which would otherwise refuse such a write
    // for a large index.
    if (std::holds_alternative<V::Data>(value.value))
        return write_data(dataref, text);
    // The host takes a signed index; one beyond its range cannot name an element.
    if (index > static_cast<std::size_t>(INT_MAX))
        return false;
    const int element = static_cast<int>(index);
    // An array can shrink between the read the field was made from and the write: an element
    // the owner no longer has is not handed to it.
    const auto beyond = [&](int length) {
        // A length of 0 refuses index 0 as well, so nothing is written to an array that has become
        // empty.
        if (element < length)
            return false;
        QVX_DEBUG("Element {} is beyond the array's {} elements; nothing written", element, length);
        return true;
    };
    if (std::holds_alternative<V::FloatArray>(value.value)) {
        const auto parsed = parse_f32(text);
        // The text is tried first, so the host is not asked for a length when there is nothing to
        // write.
        if (!parsed || beyond(da::DataRef::get_data_vf_length(dataref)))
            return false;
        da::DataRef::set_data_vf_element(dataref, *parsed, element);
        return true;
    }
    if (std::holds_alternative<V::IntArray>(value.value)) {
        const auto parsed = parse_i32(text);
        if (!parsed) {
            QVX_ERROR("Setting int array (fail / err).");
            return false;
        }
        if (beyond(da::DataRef::get_data_vi_length(dataref)))
            return false;
        da::DataRef::set_data_vi_element(dataref, *parsed, element);
        return true;
    }
    // Single numbers and withheld values have no elements; a single number is written through
    // `write_whole`, without an index.
    return false;
}

// The type of the stored value picks both the parser and the setter. A text that does not parse
// leaves the dataref untouched. For a number, true means that the text parsed and the setter was
// called, not that the value was read back.
bool write_whole(da::DataRef dataref, const V& value, std::string_view text)
{
    return std::visit(support::Overloaded {
                          [&](V::Float) {
                              const auto parsed = parse_f32(text);
                              if (parsed)
                                  da::DataRef::set_data_f(dataref, *parsed);
                              return parsed.has_value();
                          },
                          [&](V::Double) {
                              const auto parsed = parse_f64(text);
                              if (parsed)
                                  da::DataRef::set_data_d(dataref, *parsed);
                              return parsed.has_value();
                          },
                          [&](V::Int) {
                              const auto parsed = parse_i32(text);
                              if (parsed)
                                  da::DataRef::set_data_i(dataref, *parsed);
                              return parsed.has_value();
                          },
                          [&](const V::Data&) { return write_data(dataref, text); },
                          [](const auto&) { return false; }, // arrays take an element; withheld values nothing
                      },
                      value.value);
}

} // namespace

// The outer visit picks the kind of record and `display_value` the type within a dataref. `state`
// lives until the text is built, so the value cannot be borrowed for a change while it is being
// formatted.
std::string RefRecord::get_display_string(const RefRecord& record, bool fit, float max_width)
{
    return std::visit(support::Overloaded {
                          [](const RefValue::Deprecated&) -> std::string { return "deprecated"; },
                          [&](const RefValue::Command& command) { return command_text(record, command); },
                          [&](const RefValue::Dataref& dataref) -> std::string {
                              const auto state = dataref.state.try_borrow();
                              if (!state) {
                                  QVX_DEBUG("Value of {} in use; no value text", record.name);
                                  return {};
                              }
                              return display_value((*state)->value, fit, max_width);
                          },
                      },
                      record.value.value);
}

// Counts what can be edited: 1 for a single number, the elements of an array, the bytes of byte
// data. Records that are not datarefs and withheld values give 0, and so does a value in use, so 0
// does not prove that an array is empty.
std::size_t RefRecord::get_array_length(const RefRecord& record)
{
    const auto* dataref = std::get_if<RefValue::Dataref>(&record.value.value);
    if (!dataref)
        return 0;
    const auto state = dataref->state.try_borrow();
    if (!state) {
        QVX_DEBUG("Value of {} in use; no length", record.name);
        return 0;
    }
    return std::visit(support::Overloaded {
                          [](V::Float) -> std::size_t { return 1; },
                          [](V::Double) -> std::size_t { return 1; },
                          [](V::Int) -> std::size_t { return 1; },
                          [](V::Ignored) -> std::size_t { return 0; },
                          [](const auto& elements) -> std::size_t { return elements.size(); },
                      },
                      (*state)->value.value);
}

std::string RefRecord::get_array_element_edit_string(const RefRecord& record, std::optional<std::size_t> index)
{
    return std::visit(support::Overloaded {
                          [](const RefValue::Deprecated&) -> std::string { return "deprecated"; },
                          [&](const RefValue::Command& command) { return command_text(record, command); },
                          [&](const RefValue::Dataref& dataref) -> std::string {
                              const auto state = dataref.state.try_borrow();
                              if (!state) {
                                  QVX_DEBUG("Value of {} in use; no edit text", record.name);
                                  return {};
                              }
                              // Without an index an array gives its first element; an empty array
                              // then fails the index check and gives an empty text.
                              return edit_value((*state)->value, index.value_or(0));
                          },
                      },
                      record.value.value);
}

bool RefRecord::check_parseable_element(const RefRecord& record, std::string_view text)
{
    return std::visit(support::Overloaded {
                          [](const RefValue::Deprecated&) { return true; },
                          [](const RefValue::Command&) { return false; },
                          [&](const RefValue::Dataref& dataref) {
                              // A value in use counts as not parseable, so false does not by
                              // itself mean that the text is bad.
                              const auto state = dataref.state.try_borrow();
                              if (!state) {
                                  QVX_DEBUG("Value of {} in use; not checked", record.name);
                                  return false;
                              }
                              return parses_as_element((*state)->value, text);
                          },
                      },
                      record.value.value);
}

bool RefRecord::set_value(const RefRecord& record, std::string_view text, std::optional<std::size_t> index)
{
    const auto* dataref = std::get_if<RefValue::Dataref>(&record.value.value);
    if (!dataref)
        return false;
    // The value is only read here, to choose the type, but the exclusive borrow is held until the
    // host call returns. The write is refused while another borrow is open, and code that runs
    // during the call finds the state in use. The stored value is not changed here.
    const auto state = dataref->state.try_borrow_mut();
    if (!state) {
        QVX_DEBUG("Value of {} in use; nothing written", record.name);
        return false;
    }
    const V& value = (*state)->value;
    // The caller's choice must match the type: with an index a single number is not written, and
    // without one an array is not. Byte data is written either way. An index of 0 is still an
    // index, since the optional is tested and not the number in it.
    return index ? write_element(dataref->dataref, value, text, *index) : write_whole(dataref->dataref, value, text);
}

} // namespace qvxplugin::search
