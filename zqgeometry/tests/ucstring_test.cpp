/*
 * Runs each editing function on text that mixes one-, two- and three-byte characters, where byte
 * and character indices differ. The first two tests are tables of calls kept as lambdas, covering
 * ordinary edits and then indices that are swapped or too large. The last one feeds ill-formed
 * UTF-8 through counting, copying and inserting, and expects one U+FFFD for each ill-formed
 * sequence.
 */
#include "zqgeometry/ucstring.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace zqgeometry::ucstring;

// a, é, →, b: one, two, three and one bytes.
const std::string AEARROWB = "a\xC3\xA9\xE2\x86\x92" "b";
// Expected values are joined from these pieces, so the rows read as characters.
const std::string E_ACUTE = "\xC3\xA9";
const std::string ARROW = "\xE2\x86\x92";
const std::string FFFD = "\xEF\xBF\xBD";

struct EditRow {
    const char* name;
    // Stored as a callable so that the edit runs inside the loop, under the trace of its row.
    std::function<std::string()> edit;
    std::string expected;
};

TEST(UcString, EditsCountCharactersNotBytes)
{
    const EditRow rows[] = {
        { "substr 1..3", [] { return ucstring_substr(AEARROWB, 1, 3); }, E_ACUTE + ARROW },
        { "backspace at 2", [] { return ucstring_backspace(AEARROWB, 2); }, "a" + ARROW + "b" },
        { "delete at 1", [] { return ucstring_delete(AEARROWB, 1); }, "a" + ARROW + "b" },
        { "backspace at 0", [] { return ucstring_backspace(AEARROWB, 0); }, AEARROWB },
        { "delete at the length", [] { return ucstring_delete(AEARROWB, 4); }, AEARROWB },
        { "range delete 1..3", [] { return ucstring_range_delete(AEARROWB, 1, 3); }, "ab" },
        { "insert past the end appends", [] { return ucstring_insert_char("ab", 5, U'→'); }, "ab" + ARROW },
        { "insert into the empty text", [] { return ucstring_insert_char("", 0, U'é'); }, E_ACUTE },
        { "insert before a multi-byte character", [] { return ucstring_insert_char(AEARROWB, 2, U'x'); },
          "a" + E_ACUTE + "x" + ARROW + "b" },
        { "replace 1..4 in hello", [] { return ucstring_range_replace("hello", 1, 4, E_ACUTE + ARROW); },
          "h" + E_ACUTE + ARROW + "o" },
        { "replace with start = end inserts", [] { return ucstring_range_replace("hello", 2, 2, "XY"); },
          "heXYllo" },
        { "replace a range by one character", [] { return ucstring_range_replace_char(AEARROWB, 1, 3, U'-'); },
          "a-b" },
    };
    EXPECT_EQ(ucstring_len(AEARROWB), 4u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.edit(), row.expected);
    }
}

TEST(UcString, IndicesOutOfOrderOrPastTheEndAreClamped)
{
    // A start after its end becomes the end: replacing 4..1 in hello inserts at 1, giving h, -,
    // ello. Backspace at 99 acts at the length, 4, and removes character 3. Deleting at npos
    // matters because npos + 1 wraps to 0.
    const EditRow rows[] = {
        { "substr start after end", [] { return ucstring_substr(AEARROWB, 3, 1); }, "" },
        { "substr end past the length", [] { return ucstring_substr(AEARROWB, 2, 99); }, ARROW + "b" },
        { "range delete start after end deletes nothing", [] { return ucstring_range_delete(AEARROWB, 3, 1); },
          AEARROWB },
        { "range delete to past the end", [] { return ucstring_range_delete(AEARROWB, 1, 99); }, "a" },
        { "replace start after end inserts at end", [] { return ucstring_range_replace("hello", 4, 1, "-"); },
          "h-ello" },
        { "backspace past the end removes the last", [] { return ucstring_backspace(AEARROWB, 99); },
          "a" + E_ACUTE + ARROW },
        { "delete past the end", [] { return ucstring_delete(AEARROWB, 99); }, AEARROWB },
        { "delete at the largest index", [] { return ucstring_delete(AEARROWB, std::string::npos); }, AEARROWB },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.edit(), row.expected);
    }
}

TEST(UcString, InvalidUtf8IsReadLossilyAndNeverPastItsEnd)
{
    struct Row {
        const char* name;
        std::string text;
        // Counted in characters, with each ill-formed sequence as one.
        std::size_t length;
        std::string whole; // the text through an edit that keeps every character
    };
    // The cut E2 86 is a valid beginning, so both bytes form one character. In ED A0 80 the second
    // byte is already out of range, so each byte stands alone and the length is 3. Literals are
    // split before a letter such as b because a hex escape would swallow it as another digit.
    const Row rows[] = {
        { "a stray continuation byte", "a\x80" "b", 3, "a" + FFFD + "b" },
        { "a lead byte cut by the end", "ab\xE2\x86", 3, "ab" + FFFD },
        { "a lead byte alone at the end", "\xF0", 1, FFFD },
        { "a lead byte followed by ASCII", "\xC3" "a", 2, FFFD + "a" },
        { "an overlong slash", "\xC0\xAF", 2, FFFD + FFFD },
        { "an encoded surrogate", "\xED\xA0\x80", 3, FFFD + FFFD + FFFD },
        { "past U+10FFFF", "\xF4\x90\x80\x80", 4, FFFD + FFFD + FFFD + FFFD },
        { "a well-formed U+FFFD stays", FFFD, 1, FFFD },
        { "four bytes well-formed", "\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy on the heap of exactly its size, so AddressSanitizer sees any read past it.
        auto bytes = std::make_unique<char[]>(row.text.size());
        std::copy(row.text.begin(), row.text.end(), bytes.get());
        // The buffer has no terminating zero, so the length must be passed explicitly.
        const std::string_view view(bytes.get(), row.text.size());
        EXPECT_EQ(ucstring_len(view), row.length);
        // 99 exceeds the length of every row, so this copies the whole text and shows the repairs.
        EXPECT_EQ(ucstring_substr(view, 0, 99), row.whole);
        EXPECT_EQ(ucstring_insert_char(view, 99, U'z'), row.whole + "z");
    }
    // Unencodable characters are replaced on the way in as well, so an insertion cannot produce
    // ill-formed text.
    EXPECT_EQ(ucstring_insert_char("", 0, char32_t { 0xD800 }), FFFD) << "a surrogate is not a character";
    EXPECT_EQ(ucstring_insert_char("", 0, char32_t { 0x110000 }), FFFD);
}

} // namespace
