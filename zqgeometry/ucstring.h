// Editing UTF-8 text by character index.
//
// A character is one Unicode scalar value: é or → is one character whatever its encoded
// length. The text field keeps its cursor and selection as character indices and edits its
// text only through these functions; no index in the toolkit is a byte offset.
//
// Every function returns a new string and leaves its input untouched. Indices count from 0;
// an index past the length stands for the length, and a start after its end for the end,
// so every call is defined. Invalid UTF-8 is read lossily: each ill-formed sequence (its
// longest valid-looking prefix, as the Unicode standard recommends) is one character, written
// out as U+FFFD, and nothing is read past the end of the text. No normalisation or grapheme
// clustering: a letter followed by a combining mark is two characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zqgeometry::ucstring {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// The number of characters.
[[nodiscard]] std::size_t ucstring_len(std::string_view text);

// The characters from `start` up to, not including, `end`.
[[nodiscard]] std::string ucstring_substr(std::string_view text, std::size_t start, std::size_t end);

// The text without the character before `index`; unchanged at index 0.
[[nodiscard]] std::string ucstring_backspace(std::string_view text, std::size_t index);

// The text without the character at `index`; unchanged at or past the length.
[[nodiscard]] std::string ucstring_delete(std::string_view text, std::size_t index);

// The first `start` characters followed by the characters from `end` on.
[[nodiscard]] std::string ucstring_range_delete(std::string_view text, std::size_t start, std::size_t end);

// The first `start` characters, `replacement`, then the characters from `end` on.
[[nodiscard]] std::string ucstring_range_replace(std::string_view text, std::size_t start, std::size_t end,
                                                 std::string_view replacement);

// The first `start` characters, `character`, then the characters from `end` on.
[[nodiscard]] std::string ucstring_range_replace_char(std::string_view text, std::size_t start, std::size_t end,
                                                      char32_t character);

// The first `index` characters, `character`, then the rest; past the end it appends.
[[nodiscard]] std::string ucstring_insert_char(std::string_view text, std::size_t index, char32_t character);

// One decoded character: its scalar value (U+FFFD for an ill-formed sequence), the number
// of bytes it takes (at least 1) and whether those bytes are well-formed UTF-8.
struct Decoded {
    char32_t value;
    std::size_t length;
    bool well_formed;
};

// Decodes the character that starts at `pos` (< text.size()).
[[nodiscard]] Decoded decode_at(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of `character`; a surrogate or a value past U+10FFFF as U+FFFD.
void append_utf8(std::string& out, char32_t character);

} // namespace zqgeometry::ucstring
