/*
 * Checks the exact numbers that flexbox_layout and flexbox_min_size return for small containers
 * worked out by hand. Rectangles are written left, top, right, bottom with y growing upwards, so a
 * top is normally the larger number and distances below an edge are subtracted. The larger tests
 * walk a table of rows under SCOPED_TRACE, so a failure names its row, and compare whole
 * rectangles or the offsets that lefts and widths take from them. Equality is exact, which works
 * because the inputs give results a float holds exactly. The non-finite test changes the shared
 * breach reaction and must set it back to Abort, since the death test needs a breach to end the
 * process.
 */
#include "support/contract.h"
#include "zqgeometry/flexbox/layout.h"
#include "zqgeometry/flexbox/min_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace zqgeometry::flexbox;
using zqgeometry::geometry::RectF32;
using zqgeometry::geometry::SizeF32;

// The size is the item's minimum. With default props it neither grows nor shrinks, so a test sees
// flexing only where it asks for it.
FlexItem item(float w, float h, FlexItemProps props = {})
{
    return { { w, h }, props };
}

// Leaves wrapping and both alignments at their defaults; a test that wraps changes the returned
// copy. Designated initialisers must keep the order in which the fields are declared.
FlexboxContainerProps row(float gap, JustifyContent justify = JustifyContent::Start)
{
    return { .gap = gap, .justify_content = justify, .direction = FlexDirection::Row };
}

// Offsets are relative to `origin`, so a table stays readable when its container does not start at
// 0.
std::vector<float> lefts(const std::vector<RectF32>& rects, float origin)
{
    std::vector<float> out;
    for (const auto& r : rects)
        out.push_back(r.left - origin);
    return out;
}

// The difference keeps its sign, so an inverted rectangle gives a negative width instead of
// hiding.
std::vector<float> widths(const std::vector<RectF32>& rects)
{
    std::vector<float> out;
    for (const auto& r : rects)
        out.push_back(r.right - r.left);
    return out;
}

TEST(FlexboxLayout, JustifyContentPlacesTheFreeLength)
{
    // A row 290 wide, gap 10, three items of 50: 120 free.
    const RectF32 bounds { 100, 50, 390, 0 };
    const std::vector<FlexItem> items(3, item(50, 20));
    struct Row {
        JustifyContent justify;
        std::vector<float> lefts;
    };
    // SpaceBetween adds 120 / 2 = 60 to each gap, so lefts step by 50 + 10 + 60 = 120. SpaceAround
    // gives each item 120 / 3 = 40, half on each side: 20, then 20 + 50 + 10 + 40 = 120.
    // SpaceEvenly makes four equal shares of 30: 30, then 30 + 50 + 10 + 30 = 120.
    const Row rows[] = {
        { JustifyContent::Start, { 0, 60, 120 } },
        { JustifyContent::End, { 120, 180, 240 } },
        { JustifyContent::Center, { 60, 120, 180 } },
        { JustifyContent::SpaceBetween, { 0, 120, 240 } },
        { JustifyContent::SpaceAround, { 20, 120, 220 } },
        { JustifyContent::SpaceEvenly, { 30, 120, 210 } },
    };
    for (const auto& r : rows) {
        // The rows carry no name, so the trace shows the enumerator's number.
        SCOPED_TRACE(static_cast<int>(r.justify));
        auto rects = flexbox_layout(bounds, row(10, r.justify), items);
        EXPECT_EQ(lefts(rects, bounds.left), r.lefts);
        // Justification moves items and must not resize them.
        EXPECT_EQ(widths(rects), (std::vector<float> { 50, 50, 50 }));
    }
}

TEST(FlexboxLayout, EveryDirectionStartsFromItsEdge)
{
    // The sizes differ on both axes, so exchanged items or axes show up in the result.
    const std::vector<FlexItem> items { item(50, 20), item(30, 10) };
    struct Row {
        const char* name;
        FlexDirection direction;
        JustifyContent justify;
        // In the order of the items, not of their positions: in a reversed row the first rectangle
        // is the rightmost.
        std::vector<RectF32> rects;
    };
    // Rows in (0, 100, 290, 0); columns in (0, 200, 100, 0).
    const Row rows[] = {
        { "row", FlexDirection::Row, JustifyContent::Start, { { 0, 100, 50, 80 }, { 60, 100, 90, 90 } } },
        { "row reverse from the right", FlexDirection::RowReverse, JustifyContent::Start,
          { { 240, 100, 290, 80 }, { 200, 100, 230, 90 } } },
        { "row reverse, end: last item at the left", FlexDirection::RowReverse, JustifyContent::End,
          { { 40, 100, 90, 80 }, { 0, 100, 30, 90 } } },
        { "column from the top", FlexDirection::Column, JustifyContent::Start,
          { { 0, 200, 50, 180 }, { 0, 170, 30, 160 } } },
        { "column reverse from the bottom", FlexDirection::ColumnReverse, JustifyContent::Start,
          { { 0, 20, 50, 0 }, { 0, 40, 30, 30 } } },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const bool horizontal = is_horizontal(r.direction);
        // The two containers differ so that the main length suits the direction: 290 across for
        // rows, 200 down for columns.
        const RectF32 bounds = horizontal ? RectF32 { 0, 100, 290, 0 } : RectF32 { 0, 200, 100, 0 };
        FlexboxContainerProps props { .gap = 10, .justify_content = r.justify, .direction = r.direction };
        EXPECT_EQ(flexbox_layout(bounds, props, items), r.rects);
    }

    // A column 200 high, one item of 50, centred: from 75 to 125 below the top.
    FlexboxContainerProps centred { .justify_content = JustifyContent::Center, .direction = FlexDirection::Column };
    // The container spans 500 down to 300, which leaves 200 - 50 = 150 free, half of it above the
    // item.
    auto rects = flexbox_layout({ 0, 500, 100, 300 }, centred, std::vector { item(40, 50) });
    // ASSERT rather than EXPECT, because the next lines index the vector and must not run when it
    // is empty.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].top, 500 - 75);
    EXPECT_EQ(rects[0].bottom, 500 - 125);
}

TEST(FlexboxLayout, GrowAndShrinkShareByFactorAlone)
{
    // Grow 1, 3, 0 with 200 free: 50 per unit.
    auto grown = flexbox_layout({ 0, 10, 520, 0 }, row(10),
        std::vector { item(100, 10, { .grow = 1 }), item(100, 10, { .grow = 3 }), item(100, 10) });
    EXPECT_EQ(widths(grown), (std::vector<float> { 150, 250, 100 }));
    // Each left follows the grown width before it plus the gap: 150 + 10 = 160, then 160 + 250 +
    // 10 = 420.
    EXPECT_EQ(lefts(grown, 0), (std::vector<float> { 0, 160, 420 }));

    // 60 missing, shrink 1 each: both lose 30, not in proportion to their bases.
    auto shrunk = flexbox_layout({ 0, 10, 100, 0 }, row(0),
        std::vector { item(100, 10, { .shrink = 1 }), item(60, 10, { .shrink = 1 }) });
    // Weighting by the bases would give 62.5 and 37.5 instead.
    EXPECT_EQ(widths(shrunk), (std::vector<float> { 70, 30 }));

    // Nothing can shrink: the items overflow the right edge and justify_content is ignored.
    auto overflow = flexbox_layout({ 0, 10, 100, 0 }, row(0, JustifyContent::End),
        std::vector { item(100, 10), item(60, 10) });
    // Applying End to the negative free length of -60 would start the first item at -60, so both
    // lefts matter here.
    EXPECT_EQ(overflow, (std::vector<RectF32> { { 0, 10, 100, 0 }, { 100, 10, 160, 0 } }));

    // Shrinking is not clamped: a child can come out inverted.
    auto inverted = flexbox_layout({ 0, 10, 10, 0 }, row(0),
        std::vector { item(10, 10, { .shrink = 1 }), item(50, 10, { .shrink = 3 }) });
    // 50 are missing over 4 shrink units, 12.5 each: 10 - 12.5 = -2.5 and 50 - 3 * 12.5 = 12.5.
    EXPECT_EQ(widths(inverted), (std::vector<float> { -2.5f, 12.5f }));

    // A basis replaces the minimum length.
    auto based = flexbox_layout({ 0, 10, 300, 0 }, row(0), std::vector { item(100, 10, { .basis = 40 }) });
    // The 260 left over stay empty, since the item has no grow factor.
    EXPECT_EQ(widths(based), (std::vector<float> { 40 }));
}

TEST(FlexboxLayout, CrossAlignment)
{
    struct Row {
        const char* name;
        AlignItems container;
        AlignItems self;
        float top, bottom; // in a row 100 high, an item 20 high
    };
    // Centering leaves (100 - 20) / 2 = 40 above the item, hence a top of 60. The last three rows
    // fix the precedence: the item's own alignment, then the container's, then start.
    const Row rows[] = {
        { "start", AlignItems::Auto, AlignItems::Start, 100, 80 },
        { "center uses the minimum thickness", AlignItems::Auto, AlignItems::Center, 60, 40 },
        { "end", AlignItems::Auto, AlignItems::End, 20, 0 },
        { "stretch ignores the minimum", AlignItems::Auto, AlignItems::Stretch, 100, 0 },
        { "auto under auto is start", AlignItems::Auto, AlignItems::Auto, 100, 80 },
        { "auto takes the container's", AlignItems::End, AlignItems::Auto, 20, 0 },
        { "own alignment wins", AlignItems::End, AlignItems::Start, 100, 80 },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The direction stays at its default, and the expected tops hold only if that is a row.
        FlexboxContainerProps props { .align_items = r.container };
        auto rects = flexbox_layout({ 0, 100, 50, 0 }, props, std::vector { item(10, 20, { .align_self = r.self }) });
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].top, r.top);
        EXPECT_EQ(rects[0].bottom, r.bottom);
    }

    // Columns align across from the left edge.
    FlexboxContainerProps column { .direction = FlexDirection::Column };
    auto rects = flexbox_layout({ 0, 100, 50, 0 }, column, std::vector { item(10, 20, { .align_self = AlignItems::End }) });
    // The item is 10 wide in a width of 50, so End puts it at 40..50, while the main axis still
    // starts at the top.
    EXPECT_EQ(rects, (std::vector<RectF32> { { 40, 100, 50, 80 } }));
}

TEST(FlexboxLayout, WrappingCountsTheGapBeforeEachItem)
{
    FlexboxContainerProps props = row(10);
    props.wrap = true;
    const std::vector<FlexItem> items(3, item(60, 20));

    // 60 + 10 + 60 = 130 fits; the third would need 200.
    auto two_lines = flexbox_layout({ 0, 100, 130, 0 }, props, items);
    // A line that fits exactly is not broken. The gap also separates lines: the second starts at
    // 100 - 20 - 10 = 70.
    EXPECT_EQ(two_lines, (std::vector<RectF32> { { 0, 100, 60, 80 }, { 70, 100, 130, 80 }, { 0, 70, 60, 50 } }));

    // One more unit of gap makes two items need 131, so every item gets its own line, 20 + 11 = 31
    // below the previous one.
    props.gap = 11;
    auto three_lines = flexbox_layout({ 0, 100, 130, 0 }, props, items);
    EXPECT_EQ(three_lines, (std::vector<RectF32> { { 0, 100, 60, 80 }, { 0, 69, 60, 49 }, { 0, 38, 60, 18 } }));

    // An item that shrinks counts 0 for breaking, so it joins the line.
    auto joined = flexbox_layout({ 0, 100, 130, 0 }, props,
        std::vector { item(60, 20), item(60, 20, { .shrink = 1 }), item(48, 20) });
    // The shrinking item adds no length but its gap still counts: 60 + 11 + 0 + 11 + 48 = 130, an
    // exact fit. Counting its 60 would push the third item to another line.
    EXPECT_EQ(joined[2].top, 100) << "all on one line";
}

TEST(FlexboxLayout, AlignContentPlacesTheLines)
{
    // Two lines of cross size 20 in a cross length of 70, gap 10: 20 free.
    const std::vector<FlexItem> items(2, item(60, 20));
    struct Row {
        AlignContent align;
        std::vector<float> tops, bottoms; // relative to the container's top, downwards
    };
    // The container is 100 wide and two items need 60 + 10 + 60 = 130, so each forms a line. For
    // Stretch, the length without the gap, 70 - 10, is divided by two lines.
    const Row rows[] = {
        { AlignContent::Start, { 0, 30 }, { 20, 50 } },
        { AlignContent::Center, { 10, 40 }, { 30, 60 } },
        { AlignContent::End, { 20, 50 }, { 40, 70 } },
        // 30 each, touching, 10 left empty at the far side.
        { AlignContent::Stretch, { 0, 30 }, { 30, 60 } },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.align));
        // Stretched items fill their line, so the bottoms reveal the size of the line and not just
        // that of the item.
        FlexboxContainerProps props { .gap = 10, .align_items = AlignItems::Stretch, .align_content = r.align, .wrap = true };
        auto rects = flexbox_layout({ 0, 70, 100, 0 }, props, items);
        ASSERT_EQ(rects.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(70 - rects[i].top, r.tops[i]);
            EXPECT_EQ(70 - rects[i].bottom, r.bottoms[i]);
        }
    }
}

TEST(FlexboxLayout, ReversedDirectionsStackTheirLinesFromTheFarEdge)
{
    // Two items need 130 of the 100 available, so each line holds one. The second band starts 20 +
    // 10 = 30 above the bottom.
    const std::vector<FlexItem> items(2, item(60, 20));
    FlexboxContainerProps props { .gap = 10, .direction = FlexDirection::RowReverse, .wrap = true };
    // Bands from the bottom upwards; inside each band the item sits at the band's top.
    EXPECT_EQ(flexbox_layout({ 0, 100, 100, 0 }, props, items),
              (std::vector<RectF32> { { 40, 20, 100, 0 }, { 40, 50, 100, 30 } }));

    // Gap and wrapping carry over from the row case; only the direction changes.
    props.direction = FlexDirection::ColumnReverse;
    const std::vector<FlexItem> tall(2, item(20, 60));
    // Bands from the right leftwards; items from the bottom upwards.
    EXPECT_EQ(flexbox_layout({ 0, 100, 100, 0 }, props, tall),
              (std::vector<RectF32> { { 80, 60, 100, 0 }, { 50, 60, 70, 0 } }));
}

TEST(FlexboxMinSize, OnlyItemsThatNeverShrinkCountAlongTheMainAxis)
{
    struct Row {
        const char* name;
        FlexboxContainerProps props;
        std::vector<FlexItem> items;
        float available_width, available_height;
        SizeF32 expected;
    };
    // Along the main axis lengths and gaps add up, and across it the largest item counts: 50 + 10
    // + 40 = 100 by max(20, 35) = 35. A shrinking item drops its length but keeps its gap and
    // thickness: 50 + 10 + 0 = 60. In the wrapped column two items of 40 fill the 80, so the third
    // opens a second column and the width is 10 + 10.
    const Row rows[] = {
        { "no items", row(10), {}, 0, 0, { 0, 0 } },
        { "a row sums bases and gaps", row(10), { item(50, 20), item(30, 35, { .basis = 40 }) }, 0, 0, { 100, 35 } },
        { "a shrinking item counts 0", row(10), { item(50, 20), item(30, 35, { .shrink = 1 }) }, 0, 0, { 60, 35 } },
        { "a column exchanges the axes", { .gap = 5, .direction = FlexDirection::Column },
          { item(50, 20), item(30, 35, { .shrink = 1 }), item(10, 5) }, 0, 0, { 50, 35 } },
        { "wrapped: longest line, summed lines", { .gap = 10, .wrap = true },
          std::vector(3, item(60, 20)), 130, 0, { 130, 50 } },
        { "wrapped with no room: a line each", { .gap = 10, .wrap = true },
          std::vector(3, item(60, 20)), 0, 0, { 60, 80 } },
        { "wrapped column uses the available height", { .gap = 0, .direction = FlexDirection::Column, .wrap = true },
          std::vector(3, item(10, 40)), 0, 80, { 20, 80 } },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(flexbox_min_size(r.props, r.items, r.available_width, r.available_height), r.expected);
    }
}

TEST(FlexboxLayout, NoInfinityOrNaNComesOut)
{
    const auto all_finite = [](const std::vector<RectF32>& rects) {
        for (const auto& r : rects)
            if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) || !std::isfinite(r.bottom))
                return false;
        return true;
    };
    const RectF32 bounds { 0, 100, 300, 0 };
    EXPECT_TRUE(flexbox_layout(bounds, row(10), {}).empty());
    // With one item there are no gaps between items, so dividing the free length by count - 1
    // would divide by 0.
    for (auto justify : { JustifyContent::SpaceBetween, JustifyContent::SpaceAround, JustifyContent::SpaceEvenly }) {
        SCOPED_TRACE(static_cast<int>(justify));
        auto one = flexbox_layout(bounds, row(10, justify), std::vector { item(50, 20) });
        EXPECT_TRUE(all_finite(one));
        if (justify == JustifyContent::SpaceBetween) {
            EXPECT_EQ(one[0].left, 0) << "one item sits at the start edge";
        }
    }
    FlexboxContainerProps stretched { .align_content = AlignContent::Stretch, .wrap = true };
    // Nothing has any size here, so every share of free length is a share of 0.
    EXPECT_TRUE(all_finite(flexbox_layout({ 0, 0, 0, 0 }, stretched, std::vector { item(0, 0) })));

    // Non-finite inputs break the caller's contract; the plug-in carries on with 0 in
    // their place.
    support::contract::set_on_breach(support::contract::OnBreach::LogError);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Bad values sit in the bounds, the gap, a size, a basis and both factors, so each kind of
    // input is covered at once.
    auto bad = flexbox_layout({ 0, inf, 300, 0 }, row(nan),
        std::vector { item(nan, 20, { .grow = inf }), item(50, inf, { .basis = nan, .shrink = nan }) });
    auto bad_size = flexbox_min_size(row(inf), std::vector { item(nan, 1) }, 0, 0);
    // Set back before the results are judged, so that later breaches in this process abort again.
    support::contract::set_on_breach(support::contract::OnBreach::Abort);
    EXPECT_TRUE(all_finite(bad));
    // The infinite gap and the NaN width both count as 0, while the finite height of 1 survives.
    EXPECT_EQ(bad_size, (SizeF32 { 0, 1 }));
}

TEST(FlexboxLayoutDeathTest, NonFiniteInputIsACallerDefect)
{
    // The call runs in a child process, whose error output must match the message.
    EXPECT_DEATH((void)flexbox_layout({ 0, 1, 1, 0 }, row(0), std::vector { item(1, std::nanf("")) }),
                 "flexbox_layout given a number that is not finite");
}

} // namespace
