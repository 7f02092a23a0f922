/*
 * Finds white space in UTF-8 text one whole character at a time: a byte below 0x80 is judged
 * directly, and anything else is decoded and put to the code point test. Trimming and splitting
 * walk forward by full character lengths, so a well-formed character is not cut in two. What they
 * return are views into the caller's text, which must outlive them.
 */
#include "qvxplugin/search/unicode_space.h"

#include "zqgeometry/ucstring.h"

namespace qvxplugin::search {

namespace {

// The length of the white-space character at `pos`, 0 when there is none there.
std::size_t space_at(std::string_view text, std::size_t pos)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80)
        return (byte == ' ' || (byte >= 0x09 && byte <= 0x0d)) ? 1 : 0;
    // A malformed sequence gives 0, so it counts as text and the caller steps over it with
    // `length_at`.
    const auto decoded = zqgeometry::ucstring::decode_at(text, pos);
    return decoded.well_formed && is_unicode_space(decoded.value) ? decoded.length : 0;
}

// The walks below end only if this is at least 1, for malformed bytes too.
std::size_t length_at(std::string_view text, std::size_t pos)
{
    if (static_cast<unsigned char>(text[pos]) < 0x80)
        return 1;
    return zqgeometry::ucstring::decode_at(text, pos).length;
}

} // namespace

bool is_unicode_space(char32_t c)
{
    switch (c) {
    case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x20: case 0x85: case 0xa0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202f: case 0x205f: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200a;
    }
}

std::string_view trim_unicode_space(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = space_at(text, begin);
        if (n == 0)
            break;
        begin += n;
    }
    // Walk forward to the end of the last character that is not white space.
    std::size_t end = begin;
    // For "a b " `end` moves to 1, stays there over the space, moves to 3 and leaves the last
    // space out.
    for (std::size_t pos = begin; pos < text.size();) {
        const std::size_t n = space_at(text, pos);
        if (n != 0) {
            pos += n;
            continue;
        }
        pos += length_at(text, pos);
        end = pos;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_at_unicode_space(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0, pos = 0;
    while (pos < text.size()) {
        const std::size_t n = space_at(text, pos);
        if (n == 0) {
            pos += length_at(text, pos);
            continue;
        }
        // In a run of spaces `pos` equals `start` after the first, so no empty piece is added.
        if (pos > start)
            pieces.push_back(text.substr(start, pos - start));
        pos += n;
        start = pos;
    }
    if (pos > start)
        pieces.push_back(text.substr(start, pos - start));
    return pieces;
}

} // namespace qvxplugin::search
