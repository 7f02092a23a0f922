// The tab container on the real fonts, with OpenGL recorded: spacing, the strip and page
// boundary, selecting, pages that are scroll containers, the cursor's leaving, relabelling,
// and the calls its contract rules out.
#include "simhost/testing/host_test.h"
#include "support/contract.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/tests/fake_window_host.h"
#include "zqxp/xplane_ui/tests/probe_widget.h"
#include "zqxp/xplane_ui/window.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/tab_container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zqxp::xplane_ui::widgets {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using xplane_ui::testing::Events;
using xplane_ui::testing::ProbeWidget;
using Kind = UIHandlerResponse::Kind;

class TabContainerTest : public simhost::testing::HostTest {
protected:
    void SetUp() override
    {
        // The base class comes first and the fonts second, since adding a tab measures its label
        // with them; TearDown goes the other way round.
        HostTest::SetUp();
        ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 1.0f));
    }
    void TearDown() override
    {
        font::release_fonts();
        HostTest::TearDown();
    }

    // Two probe pages, "a" and "b", in a container at (100, 400, 500, 100), laid out.
    void make_two_pages()
    {
        // Replaces the probes made with the fixture by new ones that write to the same event list.
        // The tab added first starts out selected.
        a = support::Shared<ProbeWidget>::make("a", events);
        b = support::Shared<ProbeWidget>::make("b", events);
        tabs.add_shared("Value", a);
        tabs.add_shared("Sources", b);
        tabs.set_bounds({ 100, 400, 500, 100 });
        tabs.recompute_layout();
        // The strip's height depends on the real font, so the tests derive its lower edge from the
        // measured label instead of a fixed number.
        h = std::int32_t(std::ceil(tabs.tabs()[0].label_string.height()));
    }

    zqxp::testing::GlRecorder gl;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    support::Shared<ProbeWidget> a = support::Shared<ProbeWidget>::make("a", events);
    support::Shared<ProbeWidget> b = support::Shared<ProbeWidget>::make("b", events);
    // Member initialisers run before SetUp has loaded the fonts, so this starts without tabs and
    // the tests add them later.
    TabContainer tabs = TabContainer::create();
    std::int32_t h = 0;
};

TEST(TabSpans, SpacingFromLabelWidths)
{
    struct Case {
        const char* name;
        std::vector<float> widths;
        std::vector<TabSpan> spans;
    };
    const float huge = 5e9f;
    // A tab starts 5 after the previous end and is as wide as its label, rounded up, plus 20. For
    // 40.2 that is 41 + 20 = 61, so 5 to 66; the next starts at 71 and, with 30 + 20, ends at 121.
    // A width that counts as 0 still gives a tab of 20. The huge width is above what 32 unsigned
    // bits hold, so the end stops at the largest value, and the next tab must stay there too
    // instead of wrapping round to a small number.
    const std::vector<Case> cases {
        { "none", {}, {} },
        { "40.2", { 40.2f }, { { 5, 66 } } },
        { "40.2 then 30", { 40.2f, 30.0f }, { { 5, 66 }, { 71, 121 } } },
        { "negative and NaN count 0", { -3.0f, std::nanf("") }, { { 5, 25 }, { 30, 50 } } },
        { "beyond the range is held", { huge, 10.0f }, { { 5, 0xffffffffu }, { 0xffffffffu, 0xffffffffu } } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(tab_spans(k.widths), k.spans);
    }
}

TEST_F(TabContainerTest, RealLabelsAreSpacedAndSetTheMinimumWidth)
{
    make_two_pages();
    const auto& t = tabs.tabs();
    EXPECT_EQ(t[0].start_x, 5u);
    EXPECT_EQ(t[0].end_x, 5 + 20 + ceil_to_u32(t[0].label_string.width()));
    // The minimum width leaves the same 5 after the last tab as there is between two tabs.
    EXPECT_EQ(t[1].start_x, t[0].end_x + 5);
    EXPECT_EQ(tabs.get_size_constraints().min_size,
              (SizeU32 { t[1].end_x + 5, std::uint32_t(h) + 10 + 17 })); // the probes are 10 x 10
}

TEST_F(TabContainerTest, ClicksOnTheStripAndOnThePage)
{
    make_two_pages();
    const std::int32_t left = 100, top = 400;
    // Tab positions count from the container's left edge, while clicks are in window coordinates,
    // so 100 is added.
    const std::int32_t end_a = left + std::int32_t(tabs.tabs()[0].end_x);
    const std::int32_t start_b = left + std::int32_t(tabs.tabs()[1].start_x);
    struct Case {
        const char* name;
        bool right_button;
        std::int32_t x, y;
        std::size_t start_selected;
        std::size_t selected;
        // Whether the click itself asks for a new layout. Pressing a tab does so even when that
        // tab is already selected.
        bool marks_layout;
        Kind answer;
        Events events;
    };
    const std::string below = std::to_string(top - h - 8);
    // Both end pixels belong to a tab, and so does the row h + 7 below the top; one pixel further
    // down the click goes to the page. The strip takes every left press tried on it, even between
    // tabs, so that it does not fall through to the page, but it leaves right clicks unhandled.
    const std::vector<Case> cases {
        { "on the first tab's last pixel", false, end_a, top - 5, 1, 0, true, Kind::Handled, {} },
        { "in the gap between tabs", false, end_a + 2, top - 5, 1, 1, false, Kind::Handled, {} },
        { "on the second tab's first pixel", false, start_b, top - 5, 0, 1, true, Kind::Handled, {} },
        { "right of every tab", false, left + 398, top - 5, 1, 1, false, Kind::Handled, {} },
        { "in a tab's padding, on the band row", false, left + 7, top - h - 3, 1, 0, true, Kind::Handled, {} },
        { "on the band's lower edge", false, end_a - 1, top - h - 7, 1, 0, true, Kind::Handled, {} },
        { "one pixel lower: the page, in the space above it", false, end_a - 1, top - h - 8, 1, 1, false,
          Kind::Handled, { "b left down " + std::to_string(end_a - 1) + " " + below } },
        { "the selected tab again", false, end_a - 1, top - 5, 0, 0, true, Kind::Handled, {} },
        { "right click on the page", true, 300, 200, 0, 0, false, Kind::Handled, { "a right down 300 200" } },
        { "right click on the strip", true, end_a - 1, top - 5, 1, 1, false, Kind::NotHandled, {} },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Select the starting tab from the strip, then lay out, as the window does.
        const std::int32_t start_x = left + std::int32_t(tabs.tabs()[k.start_selected].start_x);
        (void)tabs.left_click(start_x, top - 5, MouseStatus::Down);
        (void)tabs.left_click(start_x, top - 5, MouseStatus::Up);
        // Selecting the starting tab has marked the layout as changed. The layout clears that
        // mark, without which marks_layout could not be blamed on the click under test.
        tabs.recompute_layout();
        // Forgets what the preparation sent to the pages, so only the tested click's events are
        // compared.
        events->clear();
        ASSERT_FALSE(tabs.has_layout_changed());
        UIHandlerResponse r = k.right_button ? tabs.right_click(k.x, k.y, MouseStatus::Down)
                                             : tabs.left_click(k.x, k.y, MouseStatus::Down);
        // Only the kind is looked at: the response is never evaluated, and yet the selection must
        // already have changed, because a tab is selected within the click call itself.
        EXPECT_EQ(r.kind(), k.answer);
        EXPECT_EQ(tabs.selected(), k.selected);
        EXPECT_EQ(*events, k.events);
        EXPECT_EQ(tabs.has_layout_changed(), k.marks_layout);
        // The same container serves all the rows, and a press on the page keeps the events that
        // follow it. Releasing the same button ends that before the next row begins.
        if (k.right_button)
            (void)tabs.right_click(k.x, k.y, MouseStatus::Up);
        else
            (void)tabs.left_click(k.x, k.y, MouseStatus::Up);
    }
}

TEST_F(TabContainerTest, APressOnThePageKeepsItsDragAndReleaseOnThePage)
{
    make_two_pages();
    (void)tabs.left_click(300, 200, MouseStatus::Down);
    (void)tabs.left_click(200, 395, MouseStatus::Drag); // over the strip now
    (void)tabs.left_click(200, 395, MouseStatus::Up);
    // The release at 395 is within the strip but must not select anything, as the press began on
    // the page. The page gets the coordinates as they are, even those outside it.
    EXPECT_EQ(tabs.selected(), 0u);
    EXPECT_THAT(*events, ElementsAre("a left down 300 200", "a left drag 200 395", "a left up 200 395"));
}

TEST_F(TabContainerTest, AClickOnAScrollContainerPagesBarScrollsIt)
{
    // 800 high cannot fit under a strip in a container of 400, so the bar is certain to be there.
    auto rows = support::Shared<ProbeWidget>::make("rows", events, SizeConstraints { { 190, 800 } });
    auto list = *ScrollContainer::with_contents(rows);
    tabs.add_shared("List", list);
    tabs.set_bounds({ 0, 400, 200, 0 });
    tabs.recompute_layout();
    // Copies the rectangle, so the borrow of the list ends with this statement and is out of the
    // way of the clicks.
    const RectI32 bar = (*list.try_borrow())->scroll_bar().bounds();
    ASSERT_EQ(bar.right, 200);

    // Down 10 pixels above the bar's bottom: the end; drag up onto the strip: the top.
    UIHandlerResponse down = tabs.left_click(195, bar.bottom + 10, MouseStatus::Down);
    // The scroll container's answer has to come through the tab container unchanged; the list
    // scrolls only when it is evaluated.
    ASSERT_EQ(down.kind(), Kind::Action);
    EXPECT_TRUE(std::move(down).evaluate());
    EXPECT_EQ((*list.try_borrow())->scroll_offset(), (*list.try_borrow())->max_offset());
    // Without this the comparison above would also pass if nothing could be scrolled and both
    // values were 0.
    EXPECT_GT((*list.try_borrow())->scroll_offset(), 0);
    // At 398 the pointer is over the tab strip, above the bar. The drag still goes to the bar that
    // took the press, and a position above its top means offset 0.
    EXPECT_TRUE(tabs.left_click(195, 398, MouseStatus::Drag).evaluate());
    EXPECT_EQ((*list.try_borrow())->scroll_offset(), 0);
    EXPECT_TRUE(tabs.left_click(195, 398, MouseStatus::Up).evaluate());
    EXPECT_THAT(*events, IsEmpty());
}

TEST_F(TabContainerTest, TheCursorLeavingThePageIsToldOnce)
{
    make_two_pages();
    const std::int32_t strip_y = 400 - 5;
    const std::int32_t start_b = 100 + std::int32_t(tabs.tabs()[1].start_x);
    (void)tabs.handle_cursor(300, 200, true);
    (void)tabs.handle_cursor(300, strip_y, true);
    (void)tabs.handle_cursor(300, strip_y, true);
    (void)tabs.handle_cursor(300, 200, true);
    (void)tabs.left_click(start_b, strip_y, MouseStatus::Down); // switch while the cursor was inside
    (void)tabs.handle_cursor(300, 200, true);
    // The second move along the strip adds nothing, since the page already knows that the cursor
    // has left. After the switch, "a" is told that the cursor is gone before "b" is told that it
    // is there, so a hidden page is not left believing it is hovered.
    EXPECT_THAT(*events, ElementsAre("a cursor 300 200 in", "a cursor 300 395 out", "a cursor 300 200 in",
                                     "a cursor 300 200 out", "b cursor 300 200 in"));
    // Over the strip the wheel is not taken; over the page it is, whatever the page does.
    EXPECT_FALSE(tabs.scroll(300, strip_y, 1));
    EXPECT_TRUE(tabs.scroll(300, 200, 1));
}

TEST_F(TabContainerTest, RelabellingMovesTheFollowingTabsAndSurvivesAFontChange)
{
    make_two_pages();
    const auto before = tabs.tabs()[1].start_x;
    const float old_width = tabs.tabs()[0].label_string.width();
    // Measures the new label and moves the later tabs at once; the positions below are read
    // without a layout in between.
    tabs.set_tab_label(0, "Value and history");
    EXPECT_TRUE(tabs.has_layout_changed());
    const float new_width = tabs.tabs()[0].label_string.width();
    // Each width is rounded up by itself before the difference is taken. From 40.2 to 60.5 the
    // shift is 61 - 41 = 20, whereas rounding the difference of 20.3 would give 21.
    EXPECT_EQ(tabs.tabs()[1].start_x, before + ceil_to_u32(new_width) - ceil_to_u32(old_width));

    // Loads the fonts again at one and a half times the size. The labels were measured with the
    // old ones, so font_changed() has to follow.
    ASSERT_TRUE(font::init_fonts(font::ScaleFactor::Scale100, 1.5f));
    events->clear();
    tabs.font_changed();
    EXPECT_EQ(tabs.tabs()[0].label, "Value and history");
    // Asks for 1.3 and not the full 1.5, because glyph widths need not grow in exact proportion.
    EXPECT_GT(tabs.tabs()[0].label_string.width(), new_width * 1.3f);
    EXPECT_THAT(*events, ElementsAre("a font", "b font")); // the hidden page too
}

TEST_F(TabContainerTest, CallsTheContractRulesOutLogAndDoNothing)
{
    // Lets a broken contract return to the caller instead of ending the process. The setting
    // outlives this test, so it is put back at the end, and the checks in this body are EXPECT so
    // that the last line is reached.
    support::contract::set_on_breach(support::contract::OnBreach::LogError);
    zqxp::testing::LogCapture log;
    TabContainer empty = TabContainer::create();
    empty.set_bounds({ 0, 100, 100, 0 });
    empty.recompute_layout();
    empty.draw({ 0, 100, 100, 0 });
    EXPECT_EQ(empty.left_click(5, 95, MouseStatus::Down).kind(), Kind::NotHandled);
    EXPECT_EQ(empty.get_size_constraints(), SizeConstraints {});
    // Layout, drawing, the click and the size query must each complain, which makes four; more are
    // allowed.
    EXPECT_GE(log.count("ERROR - Contract broken: a tab container is used before it has a tab"), 4);

    make_two_pages();
    // With two tabs the valid indices are 0 and 1, so 2 is the first one out of range.
    tabs.set_tab_label(2, "Third");
    EXPECT_TRUE(log.contains("ERROR - Contract broken: set_tab_label: no tab 2 among 2"));
    EXPECT_EQ(tabs.tabs().size(), 2u);
    EXPECT_EQ(tabs.tabs()[1].label, "Sources");
    support::contract::set_on_breach(support::contract::OnBreach::Abort);
}

// The dataref window's fields sit in tab pages: Tab must reach them, and what comes after.
// A column of "before", the tabs and "after"; the first page a column of "name" and a scroll
// container holding "value"; the second page "other".
TEST_F(TabContainerTest, TabWalksThroughThePageInDrawingOrderAndOutAgain)
{
    // Every probe can take the focus, so the order of the walk depends on the tree alone.
    auto probe = [&](const char* name) {
        auto p = support::Shared<ProbeWidget>::make(name, events, SizeConstraints { { 60, 20 } });
        (*p.try_borrow_mut())->focusable = true;
        return p;
    };
    auto before = probe("before"), name = probe("name"), value = probe("value"), other = probe("other"),
         after = probe("after");
    auto scroll = ScrollContainer::with_contents(value);
    ASSERT_TRUE(scroll) << scroll.error().full();
    auto page = support::Shared<FlexboxContainer>::make(FlexboxContainer::create({ .direction = FlexDirection::Column }));
    (*page.try_borrow_mut())->add_shared(name, {});
    (*page.try_borrow_mut())->add_shared(*scroll, {});
    auto strip = support::Shared<TabContainer>::make(TabContainer::create());
    (*strip.try_borrow_mut())->add_shared("Value", page);
    (*strip.try_borrow_mut())->add_shared("Other", other);
    auto root = support::Shared<FlexboxContainer>::make(FlexboxContainer::create({ .direction = FlexDirection::Column }));
    for (const SharedWidget& w : { SharedWidget(before), SharedWidget(strip), SharedWidget(after) })
        (*root.try_borrow_mut())->add_shared(w, {});

    // Declared before the window, so it is destroyed after it.
    zqxp::xplane_ui::testing::FakeWindowHost host;
    auto window = window::Window::create_with_decoration_and_layer(host, 1, 1, root);
    // Joins the names of all the focused probes: two at once would read "before+name" and fail,
    // and none gives an empty string.
    auto holder = [&] {
        std::string held;
        for (const auto* p : { &before, &name, &value, &other, &after })
            if ((*p->try_borrow())->focused)
                held += (held.empty() ? "" : "+") + (*p->try_borrow())->name;
        return held;
    };
    // Sends the key through the window's own callback, as the host would, and reports who has the
    // focus afterwards.
    auto tab = [&](int modifiers) {
        host.last().callbacks.key(9, KEY_FLAG_DOWN | modifiers, window::VK_TAB, false);
        return holder();
    };
    std::vector<std::string> forward, backward;
    for (int i = 0; i < 5; ++i)
        forward.push_back(tab(0));
    // The fifth press wraps round to the start. "other" does not appear, because its page is not
    // the selected one.
    EXPECT_THAT(forward, ElementsAre("before", "name", "value", "after", "before"));
    for (int i = 0; i < 5; ++i)
        backward.push_back(tab(KEY_FLAG_SHIFT));
    // Continues from "before", so the first step back wraps round to "after".
    EXPECT_THAT(backward, ElementsAre("after", "value", "name", "before", "after"));

    // Switching pages takes the focus from the page left, whose keys would reach no one; the
    // walk then goes through the new page.
    EXPECT_EQ(tab(KEY_FLAG_SHIFT), "value");
    {
        // The block ends this borrow before the next key press, which has to go through the strip
        // again.
        auto t = *strip.try_borrow_mut();
        const RectI32 b = t->get_bounds();
        (void)t->left_click(b.left + std::int32_t(t->tabs()[1].start_x) + 2, b.top - 2, MouseStatus::Down);
        ASSERT_EQ(t->selected(), 1u);
    }
    EXPECT_EQ(holder(), "");
    // With no focus to continue from, the walk starts again at the first widget.
    EXPECT_EQ(tab(0), "before");
    // The walk enters the new page, and "name" and "value" on the hidden one are passed over.
    EXPECT_EQ(tab(0), "other");
    EXPECT_EQ(tab(0), "after");
}

} // namespace
} // namespace zqxp::xplane_ui::widgets
