#include "xplane-parse/util/lexical.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace xplane_parse::util {

std::string_view kind_name(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Tag: return "Tag";
    case ErrorKind::Space: return "Space";
    case ErrorKind::MultiSpace: return "MultiSpace";
    case ErrorKind::IsNot: return "IsNot";
    case ErrorKind::Digit: return "Digit";
    case ErrorKind::Float: return "Float";
    case ErrorKind::Verify: return "Verify";
    case ErrorKind::Alt: return "Alt";
    case ErrorKind::Many0: return "Many0";
    case ErrorKind::Many1: return "Many1";
    case ErrorKind::Eof: return "Eof";
    case ErrorKind::MapRes: return "MapRes";
    }
    return "Unknown";
}

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_no_case(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[i]) != word[i])
            return false;
    }
    return true;
}

// The decimal exponent of the leading significant digit of a recognised number whose
// conversion was out of range: positive means too large (an infinity), otherwise too small
// (a zero). Saturates, so an exponent of any length is safe.
long long magnitude(std::string_view digits_and_exponent)
{
    constexpr long long LIMIT = 1'000'000'000;
    std::size_t i = 0;
    long long int_digits = 0;
    long long leading_fraction_zeros = 0;
    bool significant = false;
    while (i < digits_and_exponent.size() && is_digit(digits_and_exponent[i])) {
        if (digits_and_exponent[i] != '0')
            significant = true;
        if (significant && int_digits < LIMIT)
            ++int_digits;
        ++i;
    }
    if (i < digits_and_exponent.size() && digits_and_exponent[i] == '.') {
        ++i;
        while (i < digits_and_exponent.size() && is_digit(digits_and_exponent[i])) {
            if (!significant) {
                if (digits_and_exponent[i] != '0')
                    significant = true;
                else if (leading_fraction_zeros < LIMIT)
                    ++leading_fraction_zeros;
            }
            ++i;
        }
    }
    long long exponent = 0;
    if (i < digits_and_exponent.size() && (digits_and_exponent[i] == 'e' || digits_and_exponent[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < digits_and_exponent.size() && (digits_and_exponent[i] == '+' || digits_and_exponent[i] == '-'))
            negative = digits_and_exponent[i++] == '-';
        while (i < digits_and_exponent.size() && is_digit(digits_and_exponent[i])) {
            if (exponent < LIMIT)
                exponent = exponent * 10 + (digits_and_exponent[i] - '0');
            ++i;
        }
        if (negative)
            exponent = -exponent;
    }
    return int_digits > 0 ? int_digits + exponent : exponent - leading_fraction_zeros;
}

} // namespace

NumberScan scan_number(std::string_view text)
{
    NumberScan scan;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // A mantissa starts with a digit, or with "." and a digit. std::from_chars then reads
    // exactly the grammar's form (digits, optional "." and digits, optional exponent) and
    // stops before an exponent letter that has no digits of its own, which the grammar
    // makes fatal. The sign is handled here: std::from_chars refuses "+".
    const bool digit_first = p < end && is_digit(*p);
    const bool point_first = p + 1 < end && *p == '.' && is_digit(p[1]);
    if (digit_first || point_first) {
        float value = 0.0f;
        const auto [stop, ec] = std::from_chars(p, end, value);
        if (stop < end && (*stop == 'e' || *stop == 'E')) {
            scan.result = NumberScan::Result::MissingExponentDigits;
            return scan;
        }
        if (ec == std::errc::result_out_of_range) {
            // GCC 12 leaves the value unset on overflow and underflow alike.
            value = magnitude(std::string_view(p, static_cast<std::size_t>(stop - p))) > 0
                        ? std::numeric_limits<float>::infinity()
                        : 0.0f;
        }
        scan.result = NumberScan::Result::Number;
        scan.length = static_cast<std::size_t>(stop - begin);
        scan.value = negative ? -value : value;
        return scan;
    }

    // The words take no sign. "infinity" is never reached: "inf" is tried first and reads
    // its first three letters.
    if (starts_with_no_case(text, "nan")) {
        scan.result = NumberScan::Result::Number;
        scan.length = 3;
        scan.value = std::numeric_limits<float>::quiet_NaN();
    } else if (starts_with_no_case(text, "inf")) {
        scan.result = NumberScan::Result::Number;
        scan.length = 3;
        scan.value = std::numeric_limits<float>::infinity();
    }
    return scan;
}

} // namespace xplane_parse::util
