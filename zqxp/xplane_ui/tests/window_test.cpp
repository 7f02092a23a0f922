// Toolkit windows over a fake host: the six callbacks' routing, focus and Tab, placing,
// the resize check, VR, and the per-frame driver of top-level windows, frame by frame.
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/fs_window.h"
#include "zqxp/xplane_ui/tests/fake_window_host.h"
#include "zqxp/xplane_ui/tests/probe_widget.h"
#include "zqxp/xplane_ui/window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zqxp::xplane_ui::testing {
namespace {

using window::Window;
using Answer = ProbeWidget::Answer;

constexpr int DOWN = KEY_FLAG_DOWN;
constexpr int UP = KEY_FLAG_UP;

// A column of three 100 x 20 probes, 10 pixels apart, in a window on a 1280 x 800 monitor:
// centred at (590, 440, 690, 360); a spans y 440..420, b 410..390, c 380..360.
class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        // The order of adding is also the order of drawing and of the Tab walk. A test that needs
        // another tree replaces root_widget before it calls open().
        for (auto* p : { &a, &b, &c })
            root_widget.try_borrow_mut().value()->add_shared(*p, {});
    }

    // Settles the window first: the resize check and the layout run by hand, then both logs are
    // emptied, so a test sees only what it caused itself. Focusable flags and answers are set
    // before this call in the tests. The fallback handler logs key, flags and virtual key, and
    // declines, so it never hides that a key got that far.
    void open()
    {
        window.emplace(Window::create_with_decoration_and_layer(host, 1, 1, root_widget));
        window->resize_check();
        window->recompute_layout();
        events->clear();
        host_window().changes.clear();
        window->set_keyboard_handler([this](char32_t key, int flags, std::uint8_t vk) {
            events->push_back("fallback " + std::to_string(static_cast<unsigned>(key)) + " " +
                              std::to_string(flags) + " " + std::to_string(vk));
            return UIHandlerResponse::not_handled();
        });
    }

    support::Shared<ProbeWidget> probe(const char* name)
    {
        return support::Shared<ProbeWidget>::make(name, events, SizeConstraints { { 100, 20 } });
    }
    ProbeWidget& get(const support::Shared<ProbeWidget>& p) { return *p.try_borrow_mut().value(); }
    FakeHostWindow& host_window() { return host.last(); }
    // Hands over the log and leaves it empty, so each check covers just the events since the
    // previous one.
    Events taken() { return std::exchange(*events, {}); }
    // Who holds the focus now, by name; "" for nobody.
    std::string focus_holder()
    {
        for (auto* p : { &a, &b, &c })
            if (get(*p).focused)
                return get(*p).name;
        return "";
    }
    bool left(int x, int y, MouseStatus s) { return host_window().callbacks.left_click(x, y, s); }
    bool right(int x, int y, MouseStatus s) { return host_window().callbacks.right_click(x, y, s); }
    void key(std::uint8_t character, int flags, std::uint8_t vk, bool losing_focus = false)
    {
        host_window().callbacks.key(character, flags, vk, losing_focus);
    }

    // Members are built in this order and destroyed in reverse. The events list must come before
    // the probes, whose initialisers pass it on, and the window comes last so that it goes before
    // the widgets, the log and the host it was made with.
    FakeWindowHost host;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    support::Shared<ProbeWidget> a = probe("a");
    support::Shared<ProbeWidget> b = probe("b");
    support::Shared<ProbeWidget> c = probe("c");
    support::Shared<FlexboxContainer> root_widget = support::Shared<FlexboxContainer>::make(
        FlexboxContainer::create({ .gap = 10, .direction = FlexDirection::Column }));
    std::optional<Window> window;
};

TEST_F(WindowTest, CreationCentresTheWindowAndSetsItsLimits)
{
    open();
    const FakeHostWindow& w = host_window();
    EXPECT_EQ(w.decoration, 1);
    EXPECT_EQ(w.layer, 1);
    // The column is 100 wide and 3 x 20 + 2 x 10 = 80 high. Around the monitor's centre (640, 400)
    // that gives 590..690 and 440..360.
    EXPECT_EQ(w.rect, (RectI32 { 590, 440, 690, 360 }));
    EXPECT_EQ(w.mode, window::POSITIONING_FREE);
    // The column cannot grow on either axis, so both limits are its minimum.
    EXPECT_EQ(w.min_limit, (SizeU32 { 100, 80 }));
    EXPECT_EQ(w.max_limit, (SizeU32 { 100, 80 }));
    EXPECT_EQ(get(a).bounds, (RectI32 { 590, 440, 690, 420 }));
}

TEST_F(WindowTest, TabWalksTheFocusAndWrapsAround)
{
    get(a).focusable = get(c).focusable = true;
    open();
    // The rows share one window and run in order: each starts with the focus the row before it
    // left. Only a key-down moves the focus, but the matching key-up is swallowed as well, so no
    // widget sees half of a Tab press.
    const struct {
        const char* frame;
        int flags;
        std::uint8_t vk;
        const char* focus; // afterwards
    } frames[] = {
        { "Tab down", DOWN, window::VK_TAB, "a" },
        { "Tab up: handled, nothing moves", UP, window::VK_TAB, "a" },
        { "Tab down skips b, which takes none", DOWN, window::VK_TAB, "c" },
        { "Tab down on the last wraps to the first", DOWN, window::VK_TAB, "a" },
        { "Shift+Tab down on the first wraps to the last", DOWN | KEY_FLAG_SHIFT, window::VK_TAB, "c" },
        { "Shift+Tab up", UP | KEY_FLAG_SHIFT, window::VK_TAB, "c" },
        { "Control+Tab is an ordinary key", DOWN | KEY_FLAG_CONTROL, window::VK_TAB, "c" },
        { "Shift+Option+Tab likewise", DOWN | KEY_FLAG_SHIFT | KEY_FLAG_OPTION, window::VK_TAB, "c" },
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        key(9, f.flags, f.vk);
        EXPECT_EQ(focus_holder(), f.focus);
    }
    // Only the last two reached a widget, none the fallback handler.
    Events keys;
    // Focus changes are logged too, so they are filtered out here and only key deliveries remain.
    for (const auto& e : taken())
        if (e.find("key") != std::string::npos || e.starts_with("fallback"))
            keys.push_back(e);
    // The middle number is the sum of the flags: 8 for down plus 4 for Control is 12, and 8 plus 3
    // for Shift and Option together is 11.
    EXPECT_EQ(keys, (Events { "c key 9 12 9", "c key 9 11 9" }));
}

TEST_F(WindowTest, KeysGoToTheFocusedWidgetElseToTheFallbackHandler)
{
    get(a).focusable = true;
    open();
    // A focusable widget alone is not enough: until something gives a the focus, the key goes to
    // the fallback handler.
    key('x', DOWN, 0x58);
    EXPECT_EQ(taken(), (Events { "fallback 120 8 88" }));
    key(9, DOWN, window::VK_TAB);
    // Drops the focus event that Tab has just logged.
    taken();
    key('x', DOWN, 0x58);
    EXPECT_EQ(taken(), (Events { "a key 120 8 88" }));
    // The host takes the window's focus away: the widget loses it, and nothing else happens.
    key(0, 0, 0, true);
    EXPECT_EQ(taken(), (Events { "a unfocus" }));
    // Without a focused widget the same message is an ordinary key.
    key(0, 0, 0, true);
    EXPECT_EQ(taken(), (Events { "fallback 0 0 0" }));
}

// Nested containers, the first one empty of focusable widgets: root column [row [empty row,
// a], b, column [c]]. The walk goes into each in drawing order and out of it, both ways.
TEST_F(WindowTest, TabWalksIntoNestedContainersAndOutBothWays)
{
    auto make = [](FlexDirection direction) {
        return support::Shared<FlexboxContainer>::make(FlexboxContainer::create({ .direction = direction }));
    };
    auto outer = make(FlexDirection::Row), inner = make(FlexDirection::Column), empty = make(FlexDirection::Row);
    // The empty row comes first, so the walk has to pass over a container that offers nothing
    // before it reaches a.
    outer.try_borrow_mut().value()->add_shared(empty, {});
    outer.try_borrow_mut().value()->add_shared(a, {});
    inner.try_borrow_mut().value()->add_shared(c, {});
    root_widget = make(FlexDirection::Column);
    for (const SharedWidget& w : { SharedWidget(outer), SharedWidget(b), SharedWidget(inner) })
        root_widget.try_borrow_mut().value()->add_shared(w, {});
    get(a).focusable = get(b).focusable = get(c).focusable = true;
    open();
    std::string walk;
    // Four steps over three widgets, so the wrap is part of the walk. The first loop ends on a,
    // and the backward one therefore starts by wrapping to c.
    for (int i = 0; i < 4; ++i) {
        key(9, DOWN, window::VK_TAB);
        walk += focus_holder() + " ";
    }
    for (int i = 0; i < 4; ++i) {
        key(9, DOWN | KEY_FLAG_SHIFT, window::VK_TAB);
        walk += focus_holder() + " ";
    }
    EXPECT_EQ(walk, "a b c a c b a c ");
}

TEST_F(WindowTest, TabWithNothingFocusableIsHandledAndReachesNobody)
{
    open();
    // Even with no widget to move to, both halves of the key stay out of the fallback handler's
    // reach.
    key(9, DOWN, window::VK_TAB);
    key(9, UP, window::VK_TAB);
    EXPECT_EQ(taken(), Events {});
}

TEST_F(WindowTest, LeftClicksGiveTheFocusFirstRightClicksNever)
{
    get(a).focusable = get(c).focusable = true;
    get(a).answer = Answer::NotHandled;
    open();
    // x is 640 throughout; y = 430, 400 and 370 hit a, b and c, and 415 falls in the gap at
    // 420..410. The rows build on each other. The right press on c is taken and never released,
    // yet the next left click still goes to b by position: each button has a capture of its own.
    // The left press on a was declined, so it captures nothing for the later drag.
    const struct {
        const char* frame;
        bool right;
        int y;
        MouseStatus status;
        Events events;
        const char* focus;
        bool consumed;
    } frames[] = {
        { "a left down: focus first, even though a declines", false, 430, MouseStatus::Down,
          { "a focus", "a left down 640 430" }, "a", false },
        { "c right down: no focus move", true, 370, MouseStatus::Down, { "c right down 640 370" }, "a", true },
        { "b left up: b takes none, a keeps it", false, 400, MouseStatus::Up, { "b left up 640 400" }, "a", true },
        { "c left drag, not pressed: focus moves whatever the phase", false, 370, MouseStatus::Drag,
          { "a unfocus", "c focus", "c left drag 640 370" }, "c", true },
        { "between the probes only the column is hit; it holds the focus", false, 415, MouseStatus::Down, {}, "c",
          false },
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        // The counter runs on over all rows, so only its growth within one row is compared.
        const int focus_before = host_window().focus_taken;
        const bool consumed = f.right ? right(640, f.y, f.status) : left(640, f.y, f.status);
        EXPECT_EQ(taken(), f.events);
        EXPECT_EQ(focus_holder(), f.focus);
        EXPECT_EQ(consumed, f.consumed);
        // Focus events precede the click itself, so looking at the first entry is enough, and
        // "unfocus" matches as well. Moving from a to c logs two events but takes the host's focus
        // once.
        const bool moved = std::string(f.events.empty() ? "" : f.events.front()).find("focus") != std::string::npos;
        EXPECT_EQ(host_window().focus_taken - focus_before, moved ? 1 : 0) << "the host's focus follows";
    }
}

TEST_F(WindowTest, AClickOnANestedContainerTakesTheFocusAndGivesItToNone)
{
    // root: a, then a row holding b and c 30 pixels apart; a holds the focus.
    auto row = support::Shared<FlexboxContainer>::make(
        FlexboxContainer::create({ .gap = 30, .direction = FlexDirection::Row }));
    root_widget = support::Shared<FlexboxContainer>::make(
        FlexboxContainer::create({ .gap = 10, .direction = FlexDirection::Column }));
    root_widget.try_borrow_mut().value()->add_shared(a, {});
    // Unlike the column in the test above, this row does not contain the focused widget. A click
    // in its gap therefore clears the focus, and b is not chosen in its place although it is
    // focusable.
    row.try_borrow_mut().value()->add_shared(b, {});
    row.try_borrow_mut().value()->add_shared(c, {});
    root_widget.try_borrow_mut().value()->add_shared(row, {});
    get(a).focusable = get(b).focusable = true;
    open();
    key(9, DOWN, window::VK_TAB);
    ASSERT_EQ(focus_holder(), "a");
    taken();
    // Centred 230 x 50: a spans y 425..405, the row y 395..375 and x 525..755, with the gap
    // between b and c at x 625..655.
    EXPECT_FALSE(left(640, 385, MouseStatus::Down));
    EXPECT_EQ(taken(), (Events { "a unfocus" }));
    EXPECT_EQ(focus_holder(), "");
}

TEST_F(WindowTest, APressIsCapturedUntilItsRelease)
{
    open();
    // One press followed to its end: while it is held, position does not matter, not even outside
    // the window. The release still goes to b and ends the capture, so the last row's drag at c's
    // place reaches c.
    const struct {
        const char* frame;
        int x, y;
        MouseStatus status;
        Events events;
    } frames[] = {
        { "down on b", 640, 400, MouseStatus::Down, { "b left down 640 400" } },
        { "drag over a", 640, 430, MouseStatus::Drag, { "b left drag 640 430" } },
        { "drag outside the window", 2000, -50, MouseStatus::Drag, { "b left drag 2000 -50" } },
        { "up over c", 640, 370, MouseStatus::Up, { "b left up 640 370" } },
        { "a drag with no press goes by position", 640, 370, MouseStatus::Drag, { "c left drag 640 370" } },
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        EXPECT_TRUE(left(f.x, f.y, f.status));
        EXPECT_EQ(taken(), f.events);
    }
    // The right button is captured alike.
    right(640, 430, MouseStatus::Down);
    // (0, 0) lies outside the window, so only the capture can bring this release to a.
    right(0, 0, MouseStatus::Up);
    EXPECT_EQ(taken(), (Events { "a right down 640 430", "a right up 0 0" }));
}

TEST_F(WindowTest, ACaptureWithoutItsTargetFallsBackToTheWalk)
{
    open();
    EXPECT_TRUE(left(640, 370, MouseStatus::Down));
    // c leaves the tree and nobody else holds it.
    root_widget.try_borrow_mut().value()->pop();
    // The fixture's own handle has to go too, or the old c would stay alive after leaving the
    // column. With its target gone, the release at y = 430 is delivered by position, to a.
    c = probe("gone");
    EXPECT_TRUE(left(640, 430, MouseStatus::Up));
    EXPECT_EQ(taken(), (Events { "c left down 640 370", "a left up 640 430" }));
}

TEST_F(WindowTest, APressNobodyTakesIsNotCaptured)
{
    get(b).answer = Answer::NotHandled;
    open();
    // b sees the press but declines it, so the release that follows is free to go to a.
    EXPECT_FALSE(left(640, 400, MouseStatus::Down));
    EXPECT_TRUE(left(640, 430, MouseStatus::Up));
    EXPECT_EQ(taken(), (Events { "b left down 640 400", "a left up 640 430" }));
}

TEST_F(WindowTest, ActionsRunAfterTheWindowLetGoAndTheWindowIsLaidOutBeforeTheCallbackReturns)
{
    get(a).answer = Answer::Action;
    get(a).action = [this] {
        // Everything is released: the action may change widgets and the window itself.
        get(b).layout_changed = true;
        // Changes the window from inside one of its own callbacks, which works only because the
        // click's handling has already let go of it.
        window->set_title("changed by an action");
        return UIHandlerResponse::handled();
    };
    open();
    // Exactly one more layout is expected once the click returns: the change the action made to b
    // is dealt with inside the callback, without a frame of the driver. The cleared flag shows
    // that the layout took it in.
    const int layouts = get(b).layouts;
    EXPECT_TRUE(left(640, 430, MouseStatus::Up));
    EXPECT_EQ(taken(), (Events { "a left up 640 430", "a action" }));
    EXPECT_EQ(host_window().title, "changed by an action");
    EXPECT_EQ(get(b).layouts, layouts + 1);
    EXPECT_FALSE(get(b).layout_changed);
}

TEST_F(WindowTest, CursorWheelAndDrawReachTheRoot)
{
    open();
    EXPECT_EQ(host_window().callbacks.cursor(640, 400), xplm_CursorArrow);
    // One move, two messages: b is told first that the cursor has left it, then c that it has
    // arrived. The probes lie 10 pixels apart, so a single move can skip the gap.
    EXPECT_EQ(host_window().callbacks.cursor(640, 370), xplm_CursorArrow);
    EXPECT_TRUE(host_window().callbacks.mouse_wheel(640, 430, 0, -2));
    host_window().callbacks.draw();
    EXPECT_EQ(taken(), (Events { "b cursor 640 400 in", "b cursor 640 370 out", "c cursor 640 370 in",
                                 "a scroll 640 430 -2", "a draw 590 440 690 420", "b draw 590 410 690 390",
                                 "c draw 590 380 690 360" }));
}

TEST_F(WindowTest, CallbacksOfAReleasedWindowDoNothing)
{
    open();
    // A copy, taken while the window exists, so the calls below do not depend on what the host
    // keeps. The point (640, 435) lies on a, which would answer if the window were still there.
    const window::HostCallbacks callbacks = host_window().callbacks;
    window.reset();
    EXPECT_FALSE(callbacks.left_click(640, 435, MouseStatus::Down));
    EXPECT_FALSE(callbacks.right_click(640, 435, MouseStatus::Down));
    EXPECT_EQ(callbacks.cursor(640, 435), xplm_CursorDefault);
    EXPECT_FALSE(callbacks.mouse_wheel(640, 435, 0, 1));
    callbacks.key(9, DOWN, window::VK_TAB, false);
    callbacks.draw();
    EXPECT_EQ(taken(), Events {});
}

// A root 200 x 100 that can grow in width only, alone in its window.
class SizedWindowTest : public WindowTest {
protected:
    // Makes a the root itself, without the column, with a minimum of 200 x 100; the two flags say
    // which axes may go beyond it. The constraints are set before the window is made because its
    // first size and limits come from them. On the 1280 x 800 monitor it opens at (540, 450, 740,
    // 350). Only the host's change list is emptied here, not the events.
    void open_sized(bool grow_x, bool grow_y)
    {
        get(a).constraints = { { 200, 100 }, grow_x, grow_y };
        window.emplace(Window::create_with_decoration_and_layer(host, 1, 1, a));
        window->resize_check();
        window->recompute_layout();
        host_window().changes.clear();
    }
};

TEST_F(SizedWindowTest, ResizeCheckFixesWhatTheRootCannotFillKeepingTheTop)
{
    open_sized(true, false);
    ASSERT_EQ(host_window().rect, (RectI32 { 540, 450, 740, 350 }));
    // Each row starts from the layout of the one before. In the first, 260 x 150 becomes 260 x
    // 100: the width may grow, the height may not, and the top stays at 450, so the bottom moves
    // up to 350. In the third, the width of 60 goes back to 200 with the left edge kept. A mere
    // move counts as a change too, since the root's bounds must follow.
    const struct {
        const char* frame;
        RectI32 user; // what the user dragged the window to
        RectI32 expected;
        bool changed;
    } frames[] = {
        { "taller and wider: height back, width stays", { 540, 450, 800, 300 }, { 540, 450, 800, 350 }, true },
        { "unchanged", { 540, 450, 800, 350 }, { 540, 450, 800, 350 }, false },
        { "narrower than the minimum", { 540, 450, 600, 350 }, { 540, 450, 740, 350 }, true },
        { "moved only", { 0, 300, 200, 200 }, { 0, 300, 200, 200 }, true },
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        // Written straight into the fake host, as a drag by the user would be; the window learns
        // of it only in the check below.
        host_window().rect = f.user;
        EXPECT_EQ(window->resize_check(), f.changed);
        EXPECT_EQ(host_window().rect, f.expected);
        EXPECT_EQ(get(a).bounds, f.expected);
        EXPECT_EQ(window->has_layout_changed(), f.changed);
        // Clears the changed mark, which would otherwise carry over and fail the row that expects
        // no change.
        window->recompute_layout();
    }
}

TEST_F(SizedWindowTest, SetPositionChangesOnlyWhatDiffers)
{
    open_sized(true, true);
    // The rows are a chain, and a mode is sent only when it differs from the one before: 0 goes
    // with the simulator, 4 with a popped-out window and 5 with VR. When it is sent, it comes
    // before the geometry, and the limits come last. Sizes below 200 x 100 are raised: { 10, 500,
    // 20, 490 } keeps its left and top and ends at 210 and 400, and the VR size 100 x 400 becomes
    // 200 x 400.
    const struct {
        const char* frame;
        WindowPosition position;
        std::vector<std::string> changes;
    } frames[] = {
        { "where it is: nothing, not even the limits", WindowPosition::Simulator { { 540, 450, 740, 350 } }, {} },
        { "smaller than the minimum: enlarged to the right and down", WindowPosition::Simulator { { 10, 500, 20, 490 } },
          { "geometry 10 500 210 400", "limits 200 100 100000 100000" } },
        { "popped out", WindowPosition::Os { { 0, 300, 300, 0 } },
          { "mode 4 0", "os 0 300 300 0", "limits 200 100 100000 100000" } },
        { "popped out again elsewhere: no mode change", WindowPosition::Os { { 5, 300, 305, 0 } },
          { "os 5 300 305 0", "limits 200 100 100000 100000" } },
        { "in VR", WindowPosition::Vr { { 100, 400 } },
          { "mode 5 0", "vr 200 400", "limits 200 100 100000 100000" } },
        { "back in the simulator", WindowPosition::Simulator { { 10, 500, 210, 400 } },
          { "mode 0 0", "geometry 10 500 210 400", "limits 200 100 100000 100000" } },
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        window->recompute_layout(); // clears the mark
        host_window().changes.clear();
        window->set_position(f.position);
        EXPECT_EQ(host_window().changes, f.changes);
        // The mark is set exactly when something was sent to the host, so asking for the position
        // the window already has costs no layout.
        EXPECT_EQ(window->has_layout_changed(), !f.changes.empty());
    }
    EXPECT_EQ(window->get_position(), (WindowPosition::Simulator { { 10, 500, 210, 400 } }));
}

TEST_F(SizedWindowTest, VrEnterAndExit)
{
    open_sized(true, true);
    // Moved behind the window's back, with no resize check afterwards. That exit_vr() returns to
    // this very place shows that enter_vr() reads the geometry from the host when it is called.
    host_window().rect = { 100, 700, 300, 600 };
    window->enter_vr();
    EXPECT_EQ(host_window().changes, (std::vector<std::string> { "mode 5 -1" }));
    EXPECT_TRUE(window->has_layout_changed());
    EXPECT_TRUE(std::holds_alternative<WindowPosition::Vr>(window->get_position().value));
    host_window().changes.clear();
    window->exit_vr();
    // The mode goes back first, then the remembered geometry, then the limits. Entering sent the
    // mode alone.
    EXPECT_EQ(host_window().changes, (std::vector<std::string> { "mode 0 0", "geometry 100 700 300 600",
                                                                 "limits 200 100 100000 100000" }));

    // Popped out, neither does anything.
    window->set_position(WindowPosition::Os { { 0, 300, 300, 0 } });
    host_window().changes.clear();
    window->enter_vr();
    window->exit_vr();
    EXPECT_EQ(host_window().changes, std::vector<std::string> {});
}

TEST_F(SizedWindowTest, ExitingVrNeverEnteredCentresTheWindow)
{
    open_sized(true, true);
    host_window().rect = { 0, 100, 200, 0 };
    // There is no remembered geometry to return to, so the 200 x 100 window is centred instead:
    // 640 plus and minus 100, 400 plus and minus 50.
    window->exit_vr();
    EXPECT_EQ(host_window().rect, (RectI32 { 540, 450, 740, 350 }));
}

TEST_F(SizedWindowTest, AWindowMadeInVrIsCentredThenMovedIntoVr)
{
    // Has to be set before the window is made. The centred rectangle is kept as the geometry from
    // before VR, although the user never saw the window there.
    host.vr = true;
    open_sized(false, false);
    EXPECT_EQ(host_window().mode, window::POSITIONING_VR);
    EXPECT_EQ(window->internal().try_borrow().value()->pre_vr_geometry(), (RectI32 { 540, 450, 740, 350 }));
}

TEST_F(SizedWindowTest, AMissingVrFlagCountsAsOff)
{
    // An empty flag, as opposed to false. The window opens in the simulator, whereas
    // move_if_no_vr() leaves a VR position alone when the flag is empty.
    host.vr.reset();
    open_sized(false, false);
    EXPECT_EQ(host_window().mode, window::POSITIONING_FREE);
}

// A top-level window that logs its update and close into the probes' list.
class TopLevel final : public FSWindow {
public:
    TopLevel(support::Shared<Window> window, std::shared_ptr<Events> events)
        : m_window(std::move(window))
        , m_events(std::move(events))
    {
    }
    support::Shared<Window> get_window() const override { return m_window; }
    void update() override
    {
        // Logged before the hook runs, so "update" comes ahead of whatever the hook causes. The
        // hook is optional, and calling an empty std::function would throw.
        m_events->push_back("update");
        if (on_update)
            on_update();
    }
    // Only leaves a trace. The window stays alive, so the driver can still lay it out in the frame
    // that closes it.
    void close() override { m_events->push_back("close"); }
    std::function<void()> on_update;

private:
    support::Shared<Window> m_window;
    std::shared_ptr<Events> m_events;
};

TEST_F(SizedWindowTest, ThePerFrameDriverClosesHiddenWindowsAndLaysOutWhatChanged)
{
    open_sized(true, true);
    // The driver needs a shared handle, so the fixture's window is moved into one. Emptying the
    // optional afterwards destroys the moved-from object that it still holds.
    TopLevel top(support::Shared<Window>::make(std::move(*window)), events);
    window.reset();
    // Each row is one frame, and what a row sets up lasts into the next. The second row marks the
    // content only from within update(), so its one layout proves that the driver looks for
    // changes after update(). In the third, 360 x 150 is allowed as it stands, and the resize
    // leads to one layout, not two.
    const struct {
        const char* frame;
        std::function<void()> before;
        Events events;
        int layouts; // of the root, in this frame
    } frames[] = {
        { "nothing changed: not laid out", [] {}, { "update" }, 0 },
        { "content changed by update: laid out before drawing",
          [&] { top.on_update = [&] { get(a).layout_changed = true; }; }, { "update" }, 1 },
        { "resized by the user: laid out once", [&] {
              // The hook of the row before would mark the content again, and the layout could then
              // not be put down to the resize.
              top.on_update = nullptr;
              host_window().rect = { 540, 450, 900, 300 };
          },
          { "update" }, 1 },
        { "hidden: closed in the same frame, after update, and still laid out", [&] {
              // Hiding alone would not show that layout still happens, so the content is marked as
              // changed too.
              host_window().visible = false;
              get(a).layout_changed = true;
          },
          { "update", "close" }, 1 },
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        f.before();
        taken();
        // Taken after the row's set-up, so the difference counts only the layouts of this one
        // frame.
        const int before = get(a).layouts;
        top.update_every_frame();
        EXPECT_EQ(taken(), f.events);
        EXPECT_EQ(get(a).layouts - before, f.layouts);
    }
}

} // namespace
} // namespace zqxp::xplane_ui::testing
