// Value text: how numbers and byte data become text, how typed text becomes a number, and
// how a text is shortened with an ellipsis to fit a width in the main font.
//
// The record-level operations built on these (`RefRecord::get_display_string`,
// `get_array_length`, `get_array_element_edit_string`, `check_parseable_element`,
// `set_value`) are declared with `RefRecord` and defined in value_text.cpp.
//
//     f32_to_string(100.0f)          // "100"
//     f64_to_string(1e-7)            // "0.0000001", never exponent notation
//     parse_i32("+5")                // 5; "2147483648", " 5", "-" give nothing
//
// Number text is made and read with std::to_chars and std::from_chars only, so another
// plug-in's setlocale changes nothing here. Widths are in the font's UI pixels. The
// ellipsis is U+2026 and counts as one character.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zqxp::font {
class ZQXPFont;
}

namespace qvxplugin::search {

inline constexpr std::string_view ELLIPSIS = "\u2026";

// Plain decimal, "-" for negative values.
[[nodiscard]] std::string i32_to_string(std::int32_t value);

// The shortest plain decimal text that reads back to the same value, never in exponent
// notation (1e20 is written with all its digits); "NaN", "inf", "-inf"; negative zero "-0".
// A fraction never ends in "0" and the text never ends in ".".
[[nodiscard]] std::string f32_to_string(float value);
[[nodiscard]] std::string f64_to_string(double value);

// Decimal syntax: an optional sign, digits with an optional "." and fraction (at least one
// digit in all), an optional exponent ("e" or "E", optional sign, digits); or "inf",
// "infinity", "nan" in any letter case after the optional sign. No spaces. Values beyond
// the type's range become infinities, values below its smallest step zero.
[[nodiscard]] std::optional<float> parse_f32(std::string_view text);
[[nodiscard]] std::optional<double> parse_f64(std::string_view text);
// An optional sign and one or more decimal digits, within the signed 32-bit range.
[[nodiscard]] std::optional<std::int32_t> parse_i32(std::string_view text);

// The text if it is no wider than `max_width` (a NaN width or limit counts as too wide);
// otherwise its longest shortening, two characters cut and the ellipsis appended, then one
// more character per round, that fits: "123.456" becomes "123.4…", "123.…", "123…", …,
// "1…" and finally "…" alone (returned even when it does not fit).
[[nodiscard]] std::string trim_fp_string(std::string_view text, const zqxp::font::ZQXPFont& font, float max_width);

// The bytes read as UTF-8, every invalid sequence replaced by U+FFFD; control characters
// and NUL bytes pass through unchanged.
[[nodiscard]] std::string printable_from_byte_array(std::span<const std::uint8_t> bytes);

} // namespace qvxplugin::search
