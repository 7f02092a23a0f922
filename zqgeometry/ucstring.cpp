/*
 * Implements character-index editing by decoding from the start of the text, since UTF-8 lengths
 * vary and an index cannot be turned into a byte offset directly. The editing functions settle
 * their indices and hand a range to splice, which joins prefix, middle and suffix through
 * append_range. That helper relies on decode_at to step over one character or ill-formed sequence
 * at a time and on append_utf8 to write replacements. No state is kept between calls, and each
 * edit takes time linear in the text.
 */
#include "zqgeometry/ucstring.h"

#include <algorithm>

namespace zqgeometry::ucstring {
namespace {

bool in(unsigned char c, unsigned char lo, unsigned char hi)
{
    return lo <= c && c <= hi;
}

// Appends the characters of `text` in [from, to) by character index, each ill-formed
// sequence as U+FFFD, so the result is always well-formed.
void append_range(std::string& out, std::string_view text, std::size_t from, std::size_t to)
{
    std::size_t index = 0;
    // Running out of text ends the loop too, which is how an index past the length comes to mean
    // the length.
    for (std::size_t pos = 0; pos < text.size() && index < to; ++index) {
        Decoded d = decode_at(text, pos);
        // Characters before `from` are decoded as well, because only their lengths tell where it
        // begins.
        if (index >= from) {
            if (d.well_formed)
                out.append(text.substr(pos, d.length));
            else
                append_utf8(out, REPLACEMENT_CHARACTER);
        }
        // The length is at least 1 even for ill-formed input, so the loop always advances.
        pos += d.length;
    }
}

// prefix(text, start) + middle + suffix(text, end), the pattern of every edit.
std::string splice(std::string_view text, std::size_t start, std::size_t end, std::string_view middle)
{
    // Without this, start 4 and end 1 would copy characters 1 to 3 twice.
    start = std::min(start, end);
    std::string out;
    // Only an estimate: one ill-formed byte grows to the three bytes of U+FFFD.
    out.reserve(text.size() + middle.size());
    append_range(out, text, 0, start);
    // The inserted text takes the same path, so ill-formed bytes in it are replaced too.
    append_range(out, middle, 0, std::string_view::npos);
    append_range(out, text, end, std::string_view::npos);
    return out;
}

std::string utf8_of(char32_t character)
{
    std::string s;
    append_utf8(s, character);
    return s;
}

} // namespace

Decoded decode_at(std::string_view text, std::size_t pos)
{
    // char may be signed; without the cast, bytes from 0x80 up would compare as negative.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const std::size_t available = text.size() - pos;
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return { lead, 1, true };

    // The allowed range of the second byte and the sequence length, by lead byte (Unicode
    // table 3-7); every later byte is 80..BF.
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // The special leads narrow the second byte: E0 and F0 to exclude overlong forms, ED
    // surrogates, F4 values past U+10FFFF. ED must be tested before the range E1..EF that contains
    // it.
    if (in(lead, 0xC2, 0xDF))
        length = 2;
    else if (lead == 0xE0)
        length = 3, lo = 0xA0;
    else if (lead == 0xED)
        length = 3, hi = 0x9F;
    else if (in(lead, 0xE1, 0xEF))
        length = 3;
    else if (lead == 0xF0)
        length = 4, lo = 0x90;
    else if (lead == 0xF4)
        length = 4, hi = 0x8F;
    else if (in(lead, 0xF1, 0xF3))
        length = 4;
    else
        return { REPLACEMENT_CHARACTER, 1, false }; // a stray continuation byte, C0, C1, F5..FF

    // The mask keeps the payload of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C3 A9
    // that gives 3, and then (3 << 6) | 0x29 = 0xE9, é.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // A missing or wrong byte ends the ill-formed prefix before it.
        if (i >= available || !in(byte(i), i == 1 ? lo : 0x80, i == 1 ? hi : 0xBF))
            return { REPLACEMENT_CHARACTER, i, false };
        value = (value << 6) | (byte(i) & 0x3F);
    }
    return { value, length, true };
}

void append_utf8(std::string& out, char32_t c)
{
    // Replaced before the length is chosen, so the result is always encodable in at most four
    // bytes.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // → is U+2192: 0xE0 | 2 = E2, then 0x80 | 0x06 = 86 and 0x80 | 0x12 = 92.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t ucstring_len(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n)
        pos += decode_at(text, pos).length;
    return n;
}

std::string ucstring_substr(std::string_view text, std::size_t start, std::size_t end)
{
    std::string out;
    out.reserve(text.size());
    append_range(out, text, std::min(start, end), end);
    return out;
}

std::string ucstring_backspace(std::string_view text, std::size_t index)
{
    // Clamped first, so that an index far past the end still removes the last character instead of
    // an empty range beyond it.
    index = std::min(index, ucstring_len(text));
    // index - 1 would wrap at 0. The empty splice still copies the text, with ill-formed sequences
    // replaced.
    if (index == 0)
        return splice(text, 0, 0, {});
    return splice(text, index - 1, index, {});
}

std::string ucstring_delete(std::string_view text, std::size_t index)
{
    // index + 1 would wrap to 0 here, so the largest index is handled apart as an edit that
    // removes nothing.
    if (index == std::string_view::npos)
        return splice(text, 0, 0, {});
    // At or past the length the prefix is the whole text and the suffix is empty.
    return splice(text, index, index + 1, {});
}

std::string ucstring_range_delete(std::string_view text, std::size_t start, std::size_t end)
{
    return splice(text, start, end, {});
}

std::string ucstring_range_replace(std::string_view text, std::size_t start, std::size_t end,
                                   std::string_view replacement)
{
    return splice(text, start, end, replacement);
}

std::string ucstring_range_replace_char(std::string_view text, std::size_t start, std::size_t end,
                                        char32_t character)
{
    return splice(text, start, end, utf8_of(character));
}

std::string ucstring_insert_char(std::string_view text, std::size_t index, char32_t character)
{
    // An empty range at `index` removes nothing, so prefix and suffix meet around the new
    // character.
    return splice(text, index, index, utf8_of(character));
}

} // namespace zqgeometry::ucstring
