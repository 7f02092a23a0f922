#include "xplane-parse/util/lexical.h"

#include <charconv>
#include <cstring>
#include <optional>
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

namespace {

// Exact in a double up to 10^22.
constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t EXACT_DOUBLE_LIMIT = std::uint64_t {1} << 53;

// The float nearest to m * 10^e10, when one correctly rounded double operation on exact
// operands decides it: m and 10^|e10| are exact doubles, so the quotient or product is the
// exact value rounded once. Rounding that double to float gives the correctly rounded
// float unless the double lies exactly halfway between two floats (the exact value may
// then lie on either side): those, and numbers beyond the exact range, go to the general
// conversion. Only under round-to-nearest, which both roundings assume: the caller checks.
std::optional<float> fast_float(std::uint64_t m, long long e10)
{
    if (m >= EXACT_DOUBLE_LIMIT || e10 < -22 || e10 > 22)
        return std::nullopt;
    const double d = e10 < 0 ? static_cast<double>(m) / POWERS_OF_TEN[-e10]
                             : static_cast<double>(m) * POWERS_OF_TEN[e10];
    if (d > 3.0e38)
        return std::nullopt; // near the float range's end: the general conversion saturates
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    constexpr std::uint64_t BELOW_FLOAT = (std::uint64_t {1} << 29) - 1; // mantissa bits a float drops
    if (m != 0 && (bits & BELOW_FLOAT) == (std::uint64_t {1} << 28))
        return std::nullopt;
    return static_cast<float>(d);
}

} // namespace

NumberScan scan_number(std::string_view text, Rounding rounding)
{
    NumberScan scan;
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t mantissa_start = i;

    // The mantissa: digits, optional "." and digits; or "." and at least one digit. Up to
    // 19 of its digits are gathered as an integer, which cannot overflow 64 bits; more
    // make the number inexact for the fast path.
    constexpr std::size_t MAX_GATHERED = 19;
    std::uint64_t m = 0;
    std::size_t gathered = 0;
    long long fraction_digits = 0;
    std::size_t digits = 0;
    while (i < n) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0');
        if (digit > 9)
            break;
        if (gathered < MAX_GATHERED) {
            m = m * 10 + digit;
            ++gathered;
        } else {
            gathered = MAX_GATHERED + 1;
        }
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.' && (digits > 0 || (i + 1 < n && is_digit(text[i + 1])))) {
        ++i;
        while (i < n) {
            const auto digit = static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0');
            if (digit > 9)
                break;
            if (gathered < MAX_GATHERED) {
                m = m * 10 + digit;
                ++gathered;
                ++fraction_digits;
            } else {
                gathered = MAX_GATHERED + 1;
            }
            ++i;
            ++digits;
        }
    }
    const bool exact = gathered <= MAX_GATHERED;

    if (digits > 0) {
        long long exponent = 0;
        if (i < n && (text[i] == 'e' || text[i] == 'E')) {
            std::size_t j = i + 1;
            bool exponent_negative = false;
            if (j < n && (text[j] == '+' || text[j] == '-'))
                exponent_negative = text[j++] == '-';
            const std::size_t exponent_start = j;
            while (j < n && is_digit(text[j])) {
                if (exponent < 1'000'000'000)
                    exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (j == exponent_start) {
                scan.result = NumberScan::Result::MissingExponentDigits;
                return scan;
            }
            if (exponent_negative)
                exponent = -exponent;
            i = j;
        }
        scan.result = NumberScan::Result::Number;
        scan.length = i;

        std::optional<float> value;
        if (exact && rounding == Rounding::ToNearest)
            value = fast_float(m, exponent - fraction_digits);
        if (!value) {
            // std::from_chars reads the same form; the sign is applied here because it
            // refuses "+". GCC 12 leaves the value unset on overflow and underflow alike.
            const std::string_view digits_text = text.substr(mantissa_start, i - mantissa_start);
            float converted = 0.0f;
            const auto result = std::from_chars(digits_text.data(), digits_text.data() + digits_text.size(), converted);
            if (result.ec == std::errc::result_out_of_range)
                converted = magnitude(digits_text) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
            value = converted;
        }
        scan.value = negative ? -*value : *value;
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
