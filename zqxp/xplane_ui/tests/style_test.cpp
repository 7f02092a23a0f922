/*
 * Checks the version rule and samples of both palettes through chrome_style_for_version() and
 * chrome_colors_for(), which depend only on their arguments and need no running host.
 */
#include "zqxp/xplane_ui/style.h"

#include <gtest/gtest.h>

namespace {

using namespace zqxp::xplane_ui;

// Does the same float division as the palettes, so the colours can be compared for exact equality.
ChromeColor rgb8(int r, int g, int b)
{
    return { r / 255.0f, g / 255.0f, b / 255.0f };
}

TEST(ChromeStyle, OnlyVersions11000To11999AreXPlane11)
{
    struct Row {
        int version;
        ChromeStyle style;
        ChromeColor button; // entry 4, the normal face of the first button colour set
    };
    // Takes both ends of the range and the first version after it; 10510 shows that older hosts
    // share the palette of newer ones.
    const Row rows[] = {
        { 10510, ChromeStyle::Other, rgb8(2, 129, 179) },
        { 11000, ChromeStyle::XPlane11, rgb8(0, 122, 186) },
        { 11999, ChromeStyle::XPlane11, rgb8(0, 122, 186) },
        { 12000, ChromeStyle::Other, rgb8(2, 129, 179) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        EXPECT_EQ(chrome_style_for_version(row.version), row.style);
        EXPECT_EQ(chrome_colors_for(chrome_style_for_version(row.version))[4], row.button);
    }
}

TEST(ChromeStyle, PalettesDifferWhereTheHostsLookDifferent)
{
    const auto& xp11 = chrome_colors_for(ChromeStyle::XPlane11);
    const auto& other = chrome_colors_for(ChromeStyle::Other);
    struct Row {
        std::size_t index;
        ChromeColor xp11, other;
    };
    // Includes the first and last entries, which are equal in both palettes; the five between them
    // differ.
    const Row rows[] = {
        { 0, rgb8(255, 255, 255), rgb8(255, 255, 255) },
        { 7, rgb8(113, 127, 128), rgb8(1, 65, 90) },
        { 19, rgb8(0, 0, 0), rgb8(3, 16, 16) },
        { 22, rgb8(5, 9, 13), rgb8(21, 25, 26) },
        { 39, rgb8(2, 129, 179), rgb8(109, 113, 117) },
        { 42, rgb8(2, 129, 179), rgb8(193, 194, 195) },
        { 48, rgb8(255, 255, 255), rgb8(255, 255, 255) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(xp11[row.index], row.xp11);
        EXPECT_EQ(other[row.index], row.other);
    }
}

TEST(ChromeStyleDeathTest, AnIndexPastThePaletteIsACallerDefect)
{
    // 49 equals COUNT, the first index past the end.
    EXPECT_DEATH((void)chrome_colors_for(ChromeStyle::Other)[49], "chrome colour 49 is past the palette");
}

} // namespace
