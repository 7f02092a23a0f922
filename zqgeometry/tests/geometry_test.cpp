/*
 * Exercises rectangle and size arithmetic where it could overflow, wrap or round the wrong way.
 * Rectangles are written left, top, right, bottom with the top above the bottom, so a height is
 * top minus bottom. Conversions from float round up and saturate at the limits of the target type,
 * and extents are unsigned and stop at 0. The tables hold one edge case per row and trace it by
 * name or value.
 */
#include "zqgeometry/geometry/rect.h"
#include "zqgeometry/geometry/size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace zqgeometry::geometry;

constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t U32_MAX = std::numeric_limits<std::uint32_t>::max();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(Rect, CeilToI32RaisesEachEdgeAndSaturates)
{
    struct Row {
        const char* name;
        RectF32 in;
        RectI32 out;
    };
    // All four edges go up, the bottom included, so 30.7 becomes 31 and -2.5 becomes -2. NaN turns
    // into 0, and values beyond the range stop at its limits.
    const Row rows[] = {
        { "layout result", { 10.2f, 40.0f, 20.5f, 30.7f }, { 11, 40, 21, 31 } },
        { "-0.5, 3, 1e10, NaN", { -0.5f, 3.0f, 1e10f, NaN }, { 0, 3, I32_MAX, 0 } },
        { "below the range, infinities", { -1e10f, INF, -INF, -2.5f }, { I32_MIN, I32_MAX, I32_MIN, -2 } },
        { "container rounding", { 10.5f, 20.2f, 30.1f, 0.0f }, { 11, 21, 31, 0 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.in.ceil_to_i32(), row.out);
    }
}

TEST(Size, CeilRaisesEachComponentAndSaturates)
{
    struct Row {
        SizeF32 in;
        SizeU32 out;
    };
    // Negative components become 0, since the result is unsigned.
    const Row rows[] = {
        { { -3.2f, 7.01f }, { 0, 8 } },
        { { NaN, 0.0f }, { 0, 0 } },
        { { 5e9f, INF }, { U32_MAX, U32_MAX } },
        { { 4294967040.0f, 0.5f }, { 4294967040u, 1 } }, // the largest float below 2^32
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.in.width << " x " << row.in.height);
        EXPECT_EQ(row.in.ceil(), row.out);
    }
}

TEST(Rect, WidthAndHeightNeverWrap)
{
    struct Row {
        const char* name;
        RectI32 rect;
        SizeU32 size;
    };
    // The widest case is (2^31 - 1) - (-2^31) = 2^32 - 1, which fits the unsigned result but would
    // overflow a signed 32-bit subtraction.
    const Row rows[] = {
        { "well-formed", { 100, 700, 600, 300 }, { 500, 400 } },
        { "empty", { 0, 0, 0, 0 }, { 0, 0 } },
        { "inverted saturates at 0", { 600, 300, 100, 700 }, { 0, 0 } },
        { "inverted on one axis", { 10, 5, 0, 0 }, { 0, 5 } },
        { "the whole 32-bit range", { I32_MIN, I32_MAX, I32_MAX, I32_MIN }, { U32_MAX, U32_MAX } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rect.width(), row.size.width);
        EXPECT_EQ(row.rect.height(), row.size.height);
        EXPECT_EQ(row.rect.size(), row.size);
    }
}

TEST(Rect, ContainingTakesTheOuterEdges)
{
    // No rectangles give the zero rectangle, not inverted extremes.
    EXPECT_EQ(containing({}), (RectI32 { 0, 0, 0, 0 }));
    const std::vector<RectI32> one { { 5, 50, 20, 10 } };
    EXPECT_EQ(containing(one), one[0]);
    const std::vector<RectI32> three { { 5, 50, 20, 10 }, { -3, 40, 10, 20 }, { 0, 60, 15, -7 } };
    // The edges come from different rectangles: left from the second, right from the first, top
    // and bottom from the third.
    EXPECT_EQ(containing(three), (RectI32 { -3, 60, 20, -7 }));
}

TEST(Rect, EdgesBelongToNoRectangle)
{
    // Containment is strict on all four sides, so a point on an edge is outside.
    const RectI32 r { 0, 20, 10, 0 };
    EXPECT_TRUE(r.contains(5, 10));
    EXPECT_FALSE(r.contains(0, 10));
    EXPECT_FALSE(r.contains(10, 10));
    EXPECT_FALSE(r.contains(5, 20));
    EXPECT_FALSE(r.contains(5, 0));

    // A shared area of 1 by 1 is enough to overlap: x 9..10, y 19..20.
    EXPECT_TRUE(r.overlaps({ 9, 30, 20, 19 }));
    EXPECT_FALSE(r.overlaps({ 10, 20, 20, 0 })) << "touching along an edge";
    EXPECT_FALSE(r.overlaps({ 0, 30, 10, 20 })) << "touching along an edge";
    // The inner edges win: the larger left and bottom, the smaller top and right.
    EXPECT_EQ(r.intersection({ 5, 30, 20, 15 }), (RectI32 { 5, 20, 10, 15 }));
    EXPECT_EQ((RectI32 { 600, 300, 100, 700 }).normalized(), (RectI32 { 100, 700, 600, 300 }));
}

TEST(Size, DivisionTruncatesEachComponent)
{
    EXPECT_EQ((SizeU32 { 301, 200 } / 2u), (SizeU32 { 150, 100 }));
    EXPECT_EQ((SizeU32 { 7, 1 } / 3u), (SizeU32 { 2, 0 }));
}

TEST(SizeDeathTest, DivisionByZeroIsACallerDefect)
{
    // The cast drops the result on purpose; only the abort and its message matter.
    EXPECT_DEATH((void)(SizeU32 { 1, 1 } / 0u), "divided by 0");
}

} // namespace
