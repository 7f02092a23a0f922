/*
 * Checks the strict and lossy readings of bytes as UTF-8, and the passage between strings and C
 * strings, where null pointers, embedded nul bytes and unterminated buffers need care.
 */
#include "support/conversion.h"

#include <gtest/gtest.h>

namespace conversion = support::conversion;

TEST(Conversion, StrictAndLossyUtf8)
{
    // valid_up_to counts the good bytes before the first bad sequence; it is compared only when
    // the strict conversion fails, so the 0 in valid rows is not checked.
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::size_t valid_up_to;
        std::string lossy;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // A sequence cut short gives one replacement character: E2 82 at the end becomes one. Bytes
    // that cannot form a sequence give one each: A0 may not follow ED, so ED A0 80 becomes three.
    // Some literals are split because a following "b" or "A" would be read as another hex digit of
    // the escape.
    const Case cases[] = {
        { "ascii", "sim/flightmodel/position/elevation", true, 0, "sim/flightmodel/position/elevation" },
        { "empty", "", true, 0, "" },
        { "two-byte and four-byte", "caf\xC3\xA9 \xF0\x9F\x98\x80", true, 0, "caf\xC3\xA9 \xF0\x9F\x98\x80" },
        { "latin-1 byte", "caf\xE9!", false, 3, "caf" + fffd + "!" },
        { "overlong slash", "a\xC0\xAF" "b", false, 1, "a" + fffd + fffd + "b" },
        { "surrogate", "\xED\xA0\x80", false, 0, fffd + fffd + fffd },
        { "truncated at end", "ab\xE2\x82", false, 2, "ab" + fffd },
        { "cut three-byte then ascii", "\xE2\x82" "A", false, 0, fffd + "A" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", false, 0, fffd + fffd + fffd + fffd },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto strict = conversion::string_from_bytes(c.bytes);
        EXPECT_EQ(strict.has_value(), c.valid);
        if (!strict) {
            EXPECT_EQ(strict.error().valid_up_to, c.valid_up_to);
        }
        EXPECT_EQ(conversion::string_from_bytes_lossy(c.bytes), c.lossy);
    }
}

TEST(Conversion, CStringsAndNulBytes)
{
    EXPECT_EQ(conversion::string_from_cstr(nullptr).value(), "");
    EXPECT_EQ(conversion::string_from_cstr("abc").value(), "abc");
    EXPECT_FALSE(conversion::string_from_cstr("\xFF").has_value());

    // The explicit length keeps the nul inside the view; measured as a C string, the view would
    // end after "ab".
    auto nul = conversion::to_c_string(std::string_view("ab\0c", 4));
    ASSERT_FALSE(nul.has_value());
    EXPECT_EQ(nul.error().position, 2u);
    EXPECT_EQ(nul.error().message(), "nul byte found in provided data at position: 2");
    EXPECT_TRUE(conversion::check_c_string("").has_value());

    const char full[4] = { 'a', 'b', 'c', 'd' }; // a host buffer filled to the end
    // No terminator exists here, so only the length of 4 stops the scan.
    EXPECT_EQ(conversion::bytes_before_nul(full, 4), "abcd");
    const char part[4] = { 'a', '\0', 'c', 'd' };
    EXPECT_EQ(conversion::bytes_before_nul(part, 4), "a");
}
