/*
 * Checks bytes as UTF-8 or as nul-free text and turns them into strings, either strictly or with
 * replacement characters. The strict and the lossy path both walk the input with
 * valid_sequence_length, one sequence at a time, and use invalid_length only to size a bad one.
 * string_from_cstr goes through string_from_bytes, which relies on validate_utf8; to_c_string
 * relies on check_c_string in the same way. Failures come back as values that hold a byte offset,
 * and no state is kept between calls.
 */
#include "support/conversion.h"

#include <fmt/format.h>

#include <cstring>

namespace support::conversion {
namespace {

// Length of the valid sequence starting at `i`, or 0 when it is invalid; `truncated` is
// set when the input ends inside an otherwise valid prefix.
std::size_t valid_sequence_length(std::string_view s, std::size_t i, bool& truncated)
{
    truncated = false;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so as lead
    // bytes they end in the final else.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // no overlong forms
        if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        // Anything above F4 8F would lie past U+10FFFF.
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < need; ++k) {
        // Reached only when the bytes so far were acceptable: E2 82 at the end is truncated, while
        // E2 28 is plainly invalid.
        if (i + k >= s.size()) {
            truncated = true;
            return 0;
        }
        const unsigned char b = byte(i + k);
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (b < min || b > max)
            return 0;
    }
    return need;
}

// How many bytes an invalid sequence at `i` covers: the lead byte and the continuation
// bytes that were still acceptable (the maximal-subpart rule, as U+FFFD replacement uses).
std::size_t invalid_length(std::string_view s, std::size_t i)
{
    // For E2 82 41, the prefix E2 82 is truncated, so len grows to 2; adding 41 makes it invalid,
    // and 2 is returned. For ED A0 80 the second byte already fails, so the result is 1.
    std::size_t len = 1;
    while (i + len < s.size() && len < 4) {
        bool truncated = false;
        // Extend while the prefix s[i, i+len] is still a prefix of some valid sequence.
        std::string_view prefix = s.substr(i, len + 1);
        std::size_t got = valid_sequence_length(prefix, 0, truncated);
        if (got == 0 && truncated)
            ++len;
        else
            break;
    }
    return len;
}

} // namespace

std::string Utf8Error::message() const
{
    if (error_len == 0)
        return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", error_len, valid_up_to);
}

std::string Utf8Error::debug() const
{
    return fmt::format("Utf8Error {{ valid_up_to: {}, error_len: {} }}", valid_up_to, error_len);
}

std::string NulError::message() const
{
    return fmt::format("nul byte found in provided data at position: {}", position);
}

std::string NulError::debug() const { return fmt::format("NulError({})", position); }

std::expected<void, Utf8Error> validate_utf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        bool truncated = false;
        std::size_t len = valid_sequence_length(bytes, i, truncated);
        // An error_len of 0 marks truncation; it cannot be mistaken for a bad sequence, since
        // invalid_length returns at least 1.
        if (len == 0)
            return std::unexpected(Utf8Error { i, truncated ? 0 : invalid_length(bytes, i) });
        i += len;
    }
    return {};
}

std::expected<std::string, Utf8Error> string_from_bytes(std::string_view bytes)
{
    if (auto valid = validate_utf8(bytes); !valid)
        return std::unexpected(valid.error());
    return std::string(bytes);
}

std::expected<std::string, Utf8Error> string_from_cstr(const char* text)
{
    // Null counts as empty text, not as an error.
    if (!text)
        return std::string();
    return string_from_bytes(std::string_view(text, std::strlen(text)));
}

std::string string_from_bytes_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        bool truncated = false;
        std::size_t len = valid_sequence_length(bytes, i, truncated);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // A truncated tail becomes one mark: in 61 E2 82, i is 1 and jumps by 2 to the end.
            i += truncated ? bytes.size() - i : invalid_length(bytes, i);
            continue;
        }
        out.append(bytes.substr(i, len));
        i += len;
    }
    return out;
}

std::string_view bytes_before_nul(const char* buffer, std::size_t size)
{
    const void* nul = std::memchr(buffer, '\0', size);
    // The view points into `buffer`, so it must not outlive it; with no nul it covers all `size`
    // bytes.
    return std::string_view(buffer, nul ? static_cast<const char*>(nul) - buffer : size);
}

std::expected<void, NulError> check_c_string(std::string_view text)
{
    if (auto pos = text.find('\0'); pos != std::string_view::npos)
        return std::unexpected(NulError { pos });
    return {};
}

std::expected<std::string, NulError> to_c_string(std::string_view text)
{
    // An inner nul would make C code see a shortened text, so it is refused; std::string supplies
    // the closing nul.
    if (auto ok = check_c_string(text); !ok)
        return std::unexpected(ok.error());
    return std::string(text);
}

} // namespace support::conversion
