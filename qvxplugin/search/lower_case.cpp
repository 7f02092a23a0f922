#include "qvxplugin/search/lower_case.h"

#include <utf8proc.h>

#include <optional>

namespace qvxplugin::search {

namespace {

constexpr utf8proc_int32_t CAPITAL_I_WITH_DOT = 0x0130;
constexpr utf8proc_int32_t CAPITAL_SIGMA = 0x03A3;
constexpr utf8proc_int32_t FINAL_SIGMA = 0x03C2;
constexpr utf8proc_int32_t COMBINING_DOT_ABOVE = 0x0307;

struct Decoded {
    utf8proc_int32_t code;
    std::size_t length; // bytes; 1 for an invalid byte, kept as it is
    bool valid;
};

Decoded decode(std::string_view text, std::size_t at)
{
    utf8proc_int32_t code = -1;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at);
    const auto n = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - at), &code);
    if (n <= 0)
        return { static_cast<unsigned char>(text[at]), 1, false };
    return { code, static_cast<std::size_t>(n), true };
}

void encode(utf8proc_int32_t code, std::string& out)
{
    utf8proc_uint8_t buffer[4];
    const auto n = utf8proc_encode_char(code, buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Unicode's Cased property, approximated from the general category and utf8proc's case
// mappings (which catch the Other_Lowercase / Other_Uppercase letters that have one).
bool is_cased(utf8proc_int32_t code)
{
    const auto category = utf8proc_category(code);
    return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL || category == UTF8PROC_CATEGORY_LT
        || utf8proc_islower(code) || utf8proc_isupper(code);
}

// Unicode's Case_Ignorable property: marks, format controls, modifier letters and symbols,
// and the apostrophes and mid-word stops of word breaking.
bool is_case_ignorable(utf8proc_int32_t code)
{
    switch (utf8proc_category(code)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK: return true;
    default: break;
    }
    switch (code) {
    case 0x0027: case 0x002E: case 0x003A: case 0x00B7: case 0x0387: case 0x055F: case 0x05F4:
    case 0x2018: case 0x2019: case 0x2024: case 0x2027: case 0xFE13: case 0xFE52: case 0xFE55:
    case 0xFF07: case 0xFF0E: case 0xFF1A: return true;
    default: return false;
    }
}

// The Final_Sigma context of the sigma at `at` (`length` bytes): a cased letter before it
// (case-ignorable characters between), and none after it.
bool is_final_sigma(std::string_view text, std::size_t at, std::size_t length)
{
    bool cased_before = false;
    for (std::size_t i = at; i > 0;) {
        std::size_t start = i - 1; // back to the start of the previous character
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const auto d = decode(text, start);
        if (!d.valid || start + d.length != i)
            break;
        if (!is_case_ignorable(d.code)) {
            cased_before = is_cased(d.code);
            break;
        }
        i = start;
    }
    if (!cased_before)
        return false;
    for (std::size_t i = at + length; i < text.size();) {
        const auto d = decode(text, i);
        if (!d.valid)
            return true;
        if (!is_case_ignorable(d.code))
            return !is_cased(d.code);
        i += d.length;
    }
    return true;
}

// The simple case folding of one character. utf8proc gives the full folding; where that is
// more than one character ("ß" -> "ss", "ᾈ" -> "ἀι") the simple folding is the character's
// lower case ("ẞ" -> "ß", "ᾈ" -> "ᾀ").
utf8proc_int32_t simple_case_fold(utf8proc_int32_t code)
{
    if (code == CAPITAL_I_WITH_DOT)
        return code;
    utf8proc_int32_t folded[4];
    int last_boundclass = 0;
    const auto n = utf8proc_decompose_char(code, folded, 4, UTF8PROC_CASEFOLD, &last_boundclass);
    return n == 1 ? folded[0] : utf8proc_tolower(code);
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

void append_case_folded(std::string_view text, std::string& out)
{
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += ascii_lower(c);
            ++i;
            continue;
        }
        const auto d = decode(text, i);
        if (d.valid)
            encode(simple_case_fold(d.code), out);
        else
            out += c;
        i += d.length;
    }
}

std::string case_folded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    append_case_folded(text, out);
    return out;
}

std::string to_lower(std::string_view text)
{
    std::string out(text);
    bool ascii = true;
    for (auto& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        c = ascii_lower(c);
    }
    if (ascii)
        return out;

    out.clear();
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) { // the ASCII letters of a mixed name
            out += ascii_lower(c);
            ++i;
            continue;
        }
        const auto d = decode(text, i);
        if (!d.valid) {
            out += text[i];
        } else if (d.code == CAPITAL_I_WITH_DOT) {
            out += 'i';
            encode(COMBINING_DOT_ABOVE, out);
        } else if (d.code == CAPITAL_SIGMA && is_final_sigma(text, i, d.length)) {
            encode(FINAL_SIGMA, out);
        } else {
            encode(utf8proc_tolower(d.code), out);
        }
        i += d.length;
    }
    return out;
}

} // namespace qvxplugin::search
