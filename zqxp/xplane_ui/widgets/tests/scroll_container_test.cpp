// The scroll container: its offset arithmetic, the bar's clicks, the clip box computed from
// the host's view (whose viewport is left, bottom, right, top), and what it hands its content.
#include "simhost/testing/host_test.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/tests/probe_widget.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace zqxp::xplane_ui::widgets {
namespace {

using ::testing::ElementsAre;
using xplane_ui::testing::Events;
using xplane_ui::testing::ProbeWidget;

// A container at (0, 300, 200, 0) over a probe content 190 wide with the given height.
struct Scrolled {
    // The probe's minimum is 190 wide, which leaves 10 of the default 200 for the bar. The fixture
    // lays the container out before the test body runs, so a test starts from offset 0 with
    // finished geometry.
    explicit Scrolled(std::uint32_t content_height, RectI32 bounds = { 0, 300, 200, 0 })
        : events(std::make_shared<Events>())
        , probe(support::Shared<ProbeWidget>::make("content", events, SizeConstraints { { 190, content_height } }))
        , container(*ScrollContainer::with_contents(probe))
    {
        c().set_bounds(bounds);
        c().recompute_layout();
    }
    // Dereferences twice, through the optional and then the held borrow. The reference stays good
    // only until release(), after which the next call takes a new borrow.
    ScrollContainer& c() { return **borrowed(); }
    // Takes the mutable borrow on first use and keeps it, so repeated c() calls share one borrow
    // instead of asking for a second while the first is alive.
    std::optional<support::RefMut<ScrollContainer>>& borrowed()
    {
        if (!m_borrow)
            m_borrow.emplace(*container.try_borrow_mut());
        return m_borrow;
    }
    // Has to come before anything that borrows the container by itself, such as evaluating a
    // click's response.
    void release() { m_borrow.reset(); }
    // The probe is a separate shared object, so it can be read here while the container's own
    // borrow is still held.
    RectI32 content_bounds() { return (*probe.try_borrow())->bounds; }

    std::shared_ptr<Events> events;
    support::Shared<ProbeWidget> probe;
    support::Shared<ScrollContainer> container;

private:
    // Declared last, so it is destroyed first and the borrow ends before the container it points
    // into.
    std::optional<support::RefMut<ScrollContainer>> m_borrow;
};

class ScrollContainerTest : public simhost::testing::HostTest {
protected:
    zqxp::testing::GlRecorder gl;
};

TEST_F(ScrollContainerTest, OffsetArithmetic)
{
    // One row is one fresh container: act runs after the first layout, and the remaining fields
    // are the state expected afterwards.
    struct Case {
        const char* name;
        std::uint32_t content_height;
        std::function<void(ScrollContainer&)> act;
        std::int32_t offset;
        std::int32_t max;
        bool scrollable;
        RectI32 content; // where the content is laid out
    };
    // Rectangles run left, top, right, bottom with y growing upwards, so 500 of content under a
    // top of 300 ends at -200. The largest offset is 500 - 300 = 200, and a wheel click is worth
    // 8. Scrolling leaves the content's laid-out rectangle alone, which is why it stays the same
    // in the rows of height 500. Odd values go up to the next even one: 301 - 300 = 1 becomes 2,
    // and 0.005 of 200 is 1, which also becomes 2. A row from -20 to -40 has its centre at -30,
    // and bringing that to the middle at 150 takes an offset of 180.
    const std::vector<Case> cases {
        { "500 in 300", 500, [](ScrollContainer&) {}, 0, 200, true, { 0, 300, 190, -200 } },
        { "wheel down 3", 500, [](ScrollContainer& c) { c.scroll(5, 5, -3); }, 24, 200, true, { 0, 300, 190, -200 } },
        { "wheel down 28 stops at the end", 500,
          [](ScrollContainer& c) {
              // Goes to 24 first; the 25 clicks that follow would add 200 and reach 224, past the
              // limit of 200.
              c.scroll(5, 5, -3);
              c.scroll(5, 5, -25);
          },
          200, 200, true, { 0, 300, 190, -200 } },
        { "wheel up from 4 stops at the top", 500,
          [](ScrollContainer& c) {
              // 0.02 of 200 is 4, less than the 8 of one wheel click, so the click up would give
              // -4 and has to stop at 0. The check in between proves that the start was not
              // already 0.
              c.set_scroll_fraction(0.02f);
              EXPECT_EQ(c.scroll_offset(), 4);
              c.scroll(5, 5, 1);
          },
          0, 200, true, { 0, 300, 190, -200 } },
        { "wheel of 0 clicks", 500, [](ScrollContainer& c) { EXPECT_TRUE(c.scroll(5, 5, 0)); }, 0, 200, true,
          { 0, 300, 190, -200 } },
        { "301 in 300: max 1 made even, bar shown, content narrower", 301, [](ScrollContainer&) {}, 0, 2, true,
          { 0, 300, 190, -1 } },
        { "shorter content: no bar, full size", 200, [](ScrollContainer& c) { c.scroll(5, 5, -3); }, 0, 0, false,
          { 0, 300, 200, 0 } },
        { "fraction 0.5", 500, [](ScrollContainer& c) { c.set_scroll_fraction(0.5f); }, 100, 200, true,
          { 0, 300, 190, -200 } },
        { "fraction 1", 500, [](ScrollContainer& c) { c.set_scroll_fraction(1.0f); }, 200, 200, true,
          { 0, 300, 190, -200 } },
        { "fraction above 1 is limited", 500, [](ScrollContainer& c) { c.set_scroll_fraction(1.7f); }, 200, 200,
          true, { 0, 300, 190, -200 } },
        { "fraction NaN", 500, [](ScrollContainer& c) { c.set_scroll_fraction(std::nanf("")); }, 0, 200, true,
          { 0, 300, 190, -200 } },
        { "odd offset made even", 500, [](ScrollContainer& c) { c.set_scroll_fraction(0.005f); }, 2, 200, true,
          { 0, 300, 190, -200 } },
        { "a row below the band is centred", 500,
          [](ScrollContainer& c) { c.scroll_into_view({ 0, -20, 190, -40 }); }, 180, 200, true,
          { 0, 300, 190, -200 } },
        { "a row far below is limited to the end", 500,
          [](ScrollContainer& c) { c.scroll_into_view({ 0, -170, 190, -190 }); }, 200, 200, true,
          { 0, 300, 190, -200 } },
        { "a taller rectangle gets its top at the top", 500,
          [](ScrollContainer& c) { c.scroll_into_view({ 0, 250, 190, -60 }); }, 50, 200, true,
          { 0, 300, 190, -200 } },
        { "a visible row changes nothing", 500,
          [](ScrollContainer& c) {
              // At offset 100 the visible band in content coordinates runs from 200 down to -100,
              // so a row from 120 to 100 lies wholly inside it.
              c.set_scroll_fraction(0.5f);
              c.scroll_into_view({ 0, 120, 190, 100 });
          },
          100, 200, true, { 0, 300, 190, -200 } },
        { "a row above the band scrolls back up", 500,
          [](ScrollContainer& c) {
              // At offset 200 the band runs from 100 to -200. Centring a row whose middle is 270
              // would ask for 150 - 270 = -120, which is held at 0.
              c.set_scroll_fraction(1.0f);
              c.scroll_into_view({ 0, 280, 190, 260 });
          },
          0, 200, true, { 0, 300, 190, -200 } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scrolled s(k.content_height);
        k.act(s.c());
        EXPECT_EQ(s.c().scroll_offset(), k.offset);
        EXPECT_EQ(s.c().max_offset(), k.max);
        EXPECT_EQ(s.c().is_scrollable(), k.scrollable);
        EXPECT_EQ(s.content_bounds(), k.content);
        // The visible band is the container's rectangle moved down by the offset: at 24 it is 276
        // to -24. It keeps the full width of 200, bar included.
        const std::int32_t d = s.c().scroll_offset();
        EXPECT_EQ(s.c().get_visible_bounds(), (RectI32 { 0, 300 - d, 200, -d }));
    }
}

TEST_F(ScrollContainerTest, ShrinkingContentPullsTheViewBackAndDropsTheBar)
{
    Scrolled s(500);
    // Starts from the very end, because only an offset beyond the new maximum shows whether the
    // layout pulls it back.
    s.c().set_scroll_fraction(1.0f);
    ASSERT_EQ(s.c().scroll_offset(), 200);
    (*s.probe.try_borrow_mut())->constraints.min_size.height = 360;
    // The container learns of the content's new height only in a layout. With 360 in 300 the
    // maximum falls to 60, and the offset of 200 is cut to it.
    s.c().recompute_layout();
    EXPECT_EQ(s.c().scroll_offset(), 60);
    (*s.probe.try_borrow_mut())->constraints.min_size.height = 250;
    // At 250 the content fits, so the bar goes and the content gets the 10 pixels back. That makes
    // the fourth layout of the probe: one in the fixture, one at 360 and two here.
    s.c().recompute_layout();
    EXPECT_EQ(s.c().scroll_offset(), 0);
    EXPECT_FALSE(s.c().is_scrollable());
    EXPECT_EQ(s.content_bounds(), (RectI32 { 0, 300, 200, 0 }));
    // Laid out twice in that pass: once before the bar went, once at the wider width.
    EXPECT_EQ((*s.probe.try_borrow())->layouts, 4);
}

TEST_F(ScrollContainerTest, SizeConstraints)
{
    struct Case {
        const char* name;
        SizeU32 content;
        std::int32_t min_width, min_height;
        SizeConstraints expected;
    };
    // Scrolling content adds the bar's 10 to the width, 190 + 10 = 200, while content of 50 fits
    // within the minimum height of 100 and stays at 190. The container's own minimum wins when it
    // is the larger, as 400 is over 200. The content's height of 500 does not raise the minimum
    // height, since the rest can be scrolled to.
    const std::vector<Case> cases {
        { "defaults, scrolling content", { 190, 500 }, 0, 100, { { 200, 100 }, true, true } },
        { "defaults, short content", { 190, 50 }, 0, 100, { { 190, 100 }, true, false } },
        { "own minimum wider", { 190, 500 }, 400, 130, { { 400, 130 }, false, true } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scrolled s(k.content.height);
        (*s.probe.try_borrow_mut())->constraints.min_size = k.content;
        // Both minimums are set after the fixture's layout, and the constraints are read without
        // another one, so the answer has to follow the setters directly.
        s.c().set_min_width(k.min_width);
        s.c().set_min_height(k.min_height);
        EXPECT_EQ(s.c().get_size_constraints(), k.expected);
    }
}

// Evaluates a click's answer as the window does, once nothing is borrowed.
bool click(Scrolled& s, std::int32_t x, std::int32_t y, MouseStatus status)
{
    // The response is only collected here. A click on the bar is carried out when the response is
    // evaluated, and by then the fixture's borrow must be gone.
    UIHandlerResponse r = s.c().left_click(x, y, status);
    s.release();
    return std::move(r).evaluate();
}

// The thumb is 20 high in a strip of 300, so its centre travels from 290 down to 10, a range of
// 280. A pointer at 150 is 140 along it, which is half, and half of 200 is an offset of 100.
TEST_F(ScrollContainerTest, BarClicksAndDragsMoveTheThumbCentreWithThePointer)
{
    Scrolled s(500);
    EXPECT_EQ(s.c().scroll_bar().bounds(), (RectI32 { 190, 300, 200, 0 }));
    // 10 below the top: the top; the middle of the strip: half-way; past the bottom: the end.
    EXPECT_TRUE(click(s, 195, 290, MouseStatus::Down));
    EXPECT_EQ(s.c().scroll_offset(), 0);
    EXPECT_TRUE(click(s, 195, 150, MouseStatus::Drag));
    EXPECT_EQ(s.c().scroll_offset(), 100);
    EXPECT_EQ(s.c().scroll_bar().thumb(), (RectF32 { 190, 160, 200, 140 }));
    // The pointer leaves the strip to the left: the press still drags the thumb.
    EXPECT_TRUE(click(s, 20, -40, MouseStatus::Drag));
    // A pointer at -40 is far below the lowest centre of 10, so the fraction is held at 1.
    EXPECT_EQ(s.c().scroll_offset(), 200);
    // The release moves the thumb too: it goes back from the end to the middle although the
    // pointer is still off the strip.
    EXPECT_TRUE(click(s, 20, 150, MouseStatus::Up));
    EXPECT_EQ(s.c().scroll_offset(), 100);
    EXPECT_THAT(*s.events, ::testing::IsEmpty()); // nothing reached the content

    // The next press on the content goes to it, in content coordinates.
    EXPECT_TRUE(click(s, 20, 150, MouseStatus::Down));
    // The release is over the bar, but the press began on the content, so the content receives it.
    // At offset 100 the window's 150 becomes 150 - 100 = 50, while x is passed on unshifted.
    EXPECT_TRUE(click(s, 195, 150, MouseStatus::Up));
    EXPECT_THAT(*s.events, ElementsAre("content left down 20 50", "content left up 195 50"));
    EXPECT_EQ(s.c().scroll_offset(), 100);
}

TEST_F(ScrollContainerTest, ABarClickAfterTheContainerWentDoesNothing)
{
    auto s = std::make_unique<Scrolled>(500);
    // Kept without being evaluated, so that it outlives the fixture and its reference to the
    // container.
    UIHandlerResponse r = s->c().left_click(195, 100, MouseStatus::Down);
    s.reset();
    // The click still counts as handled although there is nothing left to scroll.
    EXPECT_TRUE(std::move(r).evaluate());
}

TEST_F(ScrollContainerTest, TargetsAreFoundInContentCoordinatesAndNeverOnTheBar)
{
    auto events = std::make_shared<Events>();
    auto row = support::Shared<ProbeWidget>::make("row", events, SizeConstraints { { 190, 500 } });
    // A column between the container and the row makes the search go through a nested container,
    // so the shifted coordinates have to survive more than one level.
    auto column = support::Shared<FlexboxContainer>::make(
        FlexboxContainer::create({ .direction = FlexDirection::Column }, { { row, {} } }));
    auto container = *ScrollContainer::with_contents(column);
    // This borrow is held to the end of the test, which works because nothing here evaluates a
    // response.
    auto c = *container.try_borrow_mut();
    c->set_bounds({ 0, 300, 200, 0 });
    c->recompute_layout();
    c->set_scroll_fraction(0.5f);

    std::vector<SharedWidget> targets;
    c->find_mouse_targets(20, 150, targets);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].same_as(row));
    EXPECT_TRUE((*row.try_borrow())->bounds.contains(20, 50));

    // The search writes into the caller's vector, so the row found before is removed to leave the
    // next answer alone in it.
    targets.clear();
    // x = 195 lies in the bar's strip from 190 to 200. The row is 190 wide and must not be found
    // there.
    c->find_mouse_targets(195, 150, targets);
    EXPECT_TRUE(targets.empty());

    // The visible rectangle reaches the row moved by the offset of 100: top 300 - 100 = 200 and
    // bottom 0 - 100 = -100.
    c->update({ 0, 300, 200, 0 });
    EXPECT_THAT(*events, ElementsAre("row update 200 -100"));
}

TEST_F(ScrollContainerTest, ClipBoxReadsTheViewportAsLeftBottomRightTop)
{
    // The host's view of a 1280 x 800 desktop: identity modelview, an orthographic projection.
    std::array<float, 16> identity {};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    // Builds the matrix in OpenGL's column-major order, so the translation sits in elements 12 and
    // 13. It maps l..r and b..t to -1..1, which the viewport then stretches over the window.
    auto ortho = [](float l, float r, float b, float t) {
        std::array<float, 16> m {};
        m[0] = 2.0f / (r - l);
        m[5] = 2.0f / (t - b);
        m[10] = -1.0f;
        m[12] = -(r + l) / (r - l);
        m[13] = -(t + b) / (t - b);
        m[15] = 1.0f;
        return m;
    };
    const auto desktop = ortho(0, 1280, 0, 800);
    struct Case {
        const char* name;
        std::array<int, 4> viewport; // left, bottom, right, top
        RectI32 rect;
        ScissorBox expected;
    };
    // With the origin at 0, right and top equal width and height, so the first row cannot tell the
    // two readings apart; the others can. In the third, 2020 - 100 = 1920 pixels cover 1280 units,
    // or 1.5 each: the left edge is 100 + 10 * 1.5 = 115 and the size 200 * 1.5 by 300 * 1.5. In
    // the last, right is left of left and top is under bottom, so both sizes are held at 0 rather
    // than going negative.
    const std::vector<Case> cases {
        { "origin at 0", { 0, 0, 1280, 800 }, { 10, 300, 210, 0 }, { 10, 0, 200, 300 } },
        { "origin at (100, 50)", { 100, 50, 1380, 850 }, { 10, 300, 210, 0 }, { 110, 50, 200, 300 } },
        { "1.5 pixels a boxel, origin at (100, 50)", { 100, 50, 2020, 1250 }, { 10, 300, 210, 0 },
          { 115, 50, 300, 450 } },
        { "inside out: no size", { 100, 50, 1380, 850 }, { 210, 0, 10, 300 }, { 310, 350, 0, 0 } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(scissor_for(identity, desktop, k.viewport, k.rect), k.expected);
    }
    // A w of 0 puts the point nowhere sensible: held, never undefined.
    std::array<float, 16> zero {};
    EXPECT_EQ(project_to_window(identity, zero, { 0, 0, 1280, 800 }, 5, 5), (WindowPixel { 0, 0 }));
}

TEST_F(ScrollContainerTest, DrawClipsShiftsTheContentAndDrawsTheBarUnclipped)
{
    Scrolled s(500, { 10, 300, 210, 0 });
    s.c().scroll(5, 5, -3);
    // Drops what was recorded before the draw, so that the positions compared below belong to it
    // alone.
    gl.clear_calls();
    s.c().draw({ 10, 300, 210, 0 });
    const auto& calls = gl.calls();
    // Gives the index of the first matching call, or the number of calls when there is none. The
    // strict comparisons form a chain up to the thumb's call, and since that one must lie below
    // the number of calls, a missing call anywhere in the chain fails the test.
    auto at = [&](std::string_view call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    // The published view of a host without OpenGL is the desktop's, origin 0.
    ASSERT_LT(at("glScissor(10, 0, 190, 300)"), calls.size()) << ::testing::PrintToString(calls);
    // The box is set before clipping is switched on, so nothing is drawn with an older box. It is
    // 190 wide, which leaves out the bar's 10.
    EXPECT_LT(at("glScissor(10, 0, 190, 300)"), at("glEnable(3089)"));
    EXPECT_LT(at("glEnable(3089)"), at("glTranslatef(0, 24, 0)"));
    // The shift has to be undone, or whatever is drawn next would be 24 too high.
    EXPECT_LT(at("glTranslatef(0, 24, 0)"), at("glTranslatef(0, -24, 0)"));
    EXPECT_LT(at("glTranslatef(0, -24, 0)"), at("glDisable(3089)"));
    // The thumb's fan comes after the clip is off.
    EXPECT_LT(at("glDisable(3089)"), at("glDrawArrays(6, 0, 14)"));
    ASSERT_LT(at("glDrawArrays(6, 0, 14)"), calls.size());
    // The content is handed the visible rectangle in its own coordinates: 300 - 24 = 276 at the
    // top, -24 at the bottom, and a right edge of 200 rather than 210 because the bar is taken
    // off.
    EXPECT_THAT(*s.events, ElementsAre("content draw 10 276 200 -24"));
}

} // namespace
} // namespace zqxp::xplane_ui::widgets
