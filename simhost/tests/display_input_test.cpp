// Simulated input: which window a click, wheel or cursor query reaches, the host's own
// handling of the decoration (move, resize within limits), and key delivery.
#include "simhost/tests/display_fixture.h"

namespace simhost::display::testing {
namespace {

using InputTest = DisplayTest;

// Each row builds its own windows, sends one click to the same point, checks who received it and
// then clears the display, so rows do not depend on each other.
TEST_F(InputTest, ClickRoutingByLayerOrderAndDecoration)
{
    struct Row {
        const char* name;
        // Set up the windows; returns the probe that must receive the click at (150, 150).
        std::function<Probe*(InputTest&)> arrange;
    };
    // `bottom` and `top` overlap at (150, 150); `top` was created last.
    const Row rows[] = {
        { "the front window of a layer",
          [](InputTest& t) {
              t.make_window({ 100, 200, 200, 100 });
              return &t.make_window({ 100, 200, 200, 100 });
          } },
        { "brought to front",
          [](InputTest& t) {
              Probe& back = t.make_window({ 100, 200, 200, 100 });
              t.make_window({ 100, 200, 200, 100 });
              // Both windows have the same rectangle, so without this call the later one would
              // take the click.
              XPLMBringWindowToFront(back.id);
              return &back;
          } },
        { "a higher layer beats the front of a lower one",
          [](InputTest& t) {
              // Created first, so creation order alone would favour the floating window made next;
              // the layer has to outweigh it.
              Probe& growl = t.make_window({ 100, 200, 200, 100 }, xplm_WindowDecorationSelfDecorated,
                                           xplm_WindowLayerGrowlNotifications);
              t.make_window({ 100, 200, 200, 100 });
              return &growl;
          } },
        { "bringing to front stays inside the layer",
          [](InputTest& t) {
              Probe& floating = t.make_window({ 100, 200, 200, 100 });
              Probe& overlay = t.make_window({ 100, 200, 200, 100 }, xplm_WindowDecorationSelfDecorated,
                                             xplm_WindowLayerFlightOverlay);
              // The overlay is both newer and raised, yet the floating window is expected to win:
              // raising reorders windows within a layer and does not lift one past a higher layer.
              XPLMBringWindowToFront(overlay.id);
              return &floating;
          } },
        { "an undecorated window that declines passes the click on",
          [](InputTest& t) {
              Probe& below = t.make_window({ 100, 200, 200, 100 });
              // Covers the whole 0 to 400 square and was created last, so it is offered the press
              // at (150, 150) before the window below.
              Probe& clear = t.make_window({ 0, 400, 400, 0 }, xplm_WindowDecorationNone);
              clear.click_result = 0;
              return &below;
          } },
        { "an undecorated window that takes it keeps it",
          [](InputTest& t) {
              t.make_window({ 100, 200, 200, 100 });
              return &t.make_window({ 0, 400, 400, 0 }, xplm_WindowDecorationNone);
          } },
        { "a self-decorated window that declines still stops it",
          [](InputTest& t) {
              t.make_window({ 100, 200, 200, 100 });
              Probe& top = t.make_window({ 100, 200, 200, 100 });
              // The same refusal that lets a click through an undecorated window has no such
              // effect here: the window is expected to get both the press and the release.
              top.click_result = 0;
              return &top;
          } },
        { "a hidden window is skipped",
          [](InputTest& t) {
              Probe& below = t.make_window({ 100, 200, 200, 100 });
              Probe& hidden = t.make_window({ 100, 200, 200, 100 });
              XPLMSetWindowIsVisible(hidden.id, 0);
              return &below;
          } },
        { "a popped-out window is not on the desktop",
          [](InputTest& t) {
              Probe& below = t.make_window({ 100, 200, 200, 100 });
              Probe& out = t.make_window({ 100, 200, 200, 100 });
              user_pop_out(out.id);
              return &below;
          } },
        { "a modal window elsewhere blocks the layers below",
          [](InputTest& t) {
              t.make_window({ 100, 200, 200, 100 });
              t.make_window({ 600, 700, 700, 600 }, xplm_WindowDecorationSelfDecorated,
                            xplm_WindowLayerModal);
              // Null means nobody may receive the click. The modal window spans 600 to 700, so the
              // point misses it, and the floating window under the point is still shut out.
              return static_cast<Probe*>(nullptr);
          } },
        { "notifications stay above a modal window",
          [](InputTest& t) {
              t.make_window({ 600, 700, 700, 600 }, xplm_WindowDecorationSelfDecorated,
                            xplm_WindowLayerModal);
              return &t.make_window({ 100, 200, 200, 100 }, xplm_WindowDecorationSelfDecorated,
                                    xplm_WindowLayerGrowlNotifications);
          } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Probe* expected = row.arrange(*this);
        click(150, 150);
        // The others saw nothing, except the press offered to a declining window on the way.
        for (const auto& probe : m_probes) {
            if (probe.get() == expected)
                continue;
            // A window that declines may see one event, the press it was offered; the release
            // belongs to whichever window took the press. A window set to accept must see nothing,
            // since it should not have been asked.
            int offered = probe->click_result == 0 ? 1 : 0;
            EXPECT_LE(probe->count("click"), offered) << "window " << probe->id;
        }
        if (expected) {
            // Counts events of every kind, so a stray key or cursor callback would fail here too.
            // It must hold before the two elements are indexed.
            ASSERT_EQ(expected->events.size(), 2u);
            EXPECT_EQ(expected->events[0].status, xplm_MouseDown);
            EXPECT_EQ(expected->events[1].status, xplm_MouseUp);
            EXPECT_EQ(expected->events[0].caller, PLUGIN);
        }
        // The windows must go before the probes are freed, because their refcons point at them.
        // Clearing the probes also keeps this row's windows out of the next row's check.
        for (XPLMWindowID id : windows())
            XPLMDestroyWindow(id);
        m_probes.clear();
    }
}

TEST_F(InputTest, PressDragReleaseStayWithThePressedWindow)
{
    Probe& a = make_window({ 100, 200, 200, 100 });
    Probe& b = make_window({ 300, 200, 400, 100 });
    mouse_down(150, 150);
    // x = 350 lies within b's 300 to 400, so choosing the window by position would deliver the
    // drag to b. The press decides instead, and the release at 360 follows it.
    mouse_drag(350, 150); // over b: still a's drag
    mouse_up(360, 160);
    ASSERT_EQ(a.count("click"), 3);
    EXPECT_EQ(a.events[1].status, xplm_MouseDrag);
    EXPECT_EQ(a.events[1].x, 350);
    EXPECT_EQ(a.events[2].status, xplm_MouseUp);
    EXPECT_EQ(a.events[2].y, 160);
    EXPECT_EQ(b.count("click"), 0);
    int x = 0, y = 0;
    XPLMGetMouseLocationGlobal(&x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(360, 160));

    // A click brings its window to the front.
    Probe& c = make_window({ 100, 200, 200, 100 });
    // c was created last over a's rectangle, so both clicks reach it. Two presses and two releases
    // make its 4 events, while a stays at the 3 from its drag.
    click(150, 150);
    click(150, 150);
    EXPECT_EQ(c.count("click"), 4);
    EXPECT_EQ(a.count("click"), 3);
}

TEST_F(InputTest, RightClickWheelAndCursor)
{
    Probe& below = make_window({ 100, 200, 200, 100 });
    Probe& clear = make_window({ 0, 400, 400, 0 }, xplm_WindowDecorationNone);
    // This window lies over the other and turns down clicks and the wheel, and leaves the cursor
    // undecided, so input at (150, 150) has to fall through to the one below.
    clear.click_result = 0;
    clear.wheel_result = 0;
    clear.cursor_result = xplm_CursorDefault;

    wheel(150, 150, -3, 1);
    ASSERT_EQ(below.count("wheel"), 1);
    EXPECT_EQ(below.events.back().status, -3); // clicks
    EXPECT_EQ(below.events.back().flags, 1);   // axis
    // One event shows the wheel was offered here first and passed on after the 0, rather than sent
    // straight to the window below.
    EXPECT_EQ(clear.count("wheel"), 1);

    mouse_move(150, 150);
    EXPECT_EQ(cursor(), xplm_CursorArrow);
    EXPECT_EQ(below.count("cursor"), 1);
    // (300, 300) is outside the lower window's 100 to 200 range, so no window is left to override
    // the default answer.
    mouse_move(300, 300); // only the undecorated window, which leaves it to the simulator
    EXPECT_EQ(cursor(), xplm_CursorDefault);

    right_click(150, 150);
    // A right click is a press and a release through its own callback; the left-click count below
    // must therefore stay at zero.
    ASSERT_EQ(below.count("right"), 2);
    EXPECT_EQ(below.events.back().status, xplm_MouseUp);
    EXPECT_EQ(below.count("click"), 0);
}

TEST_F(InputTest, DecoratedWindowMovesAndResizesWithinLimits)
{
    Probe& w = make_window({ 100, 300, 300, 100 }, xplm_WindowDecorationRoundRectangle);
    // Width is held to 150 to 260 and height to 120 to 400; the window starts at 200 by 200, with
    // y growing upward.
    XPLMSetWindowResizingLimits(w.id, 150, 120, 260, 400);

    struct Row {
        const char* name;
        int from_x, from_y, to_x, to_y;
        Rect expected;
    };
    // Rows build on each other, each starting from the rectangle the previous one left, so they
    // cannot be reordered. For the right edge, 321 to 500 asks for 179 more on a width of 200; the
    // maximum of 260 stops it at 120 + 260 = 380. For the corner, the pull would leave 110 by 20,
    // so the minimums put the right edge at 230 + 150 = 380 and the bottom at 400 - 120 = 280.
    const Row rows[] = {
        { "title bar moves", 150, 300 + TITLE_BAR_HEIGHT / 2, 170, 300 + TITLE_BAR_HEIGHT / 2 - 40,
          { 120, 260, 320, 60 } },
        { "right edge grows up to the maximum", 321, 150, 500, 150, { 120, 260, 380, 60 } },
        { "left edge shrinks down to the minimum", 118, 150, 400, 150, { 230, 260, 380, 60 } },
        { "bottom edge", 300, 58, 300, -2, { 230, 260, 380, 0 } },
        { "top grip", 300, 260 + TITLE_BAR_HEIGHT - 1, 300, 600, { 230, 400, 380, 0 } },
        { "corner", 381, -1, 341, 379, { 230, 400, 380, 280 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mouse_down(row.from_x, row.from_y);
        // The drag goes halfway and the release covers the rest, so the expected rectangle is
        // reached only if the release position is applied as well.
        mouse_drag((row.from_x + row.to_x) / 2, (row.from_y + row.to_y) / 2);
        mouse_up(row.to_x, row.to_y);
        EXPECT_EQ(window_geometry(w.id), row.expected);
    }
    // The decoration is the host's: the window's own callback saw none of it.
    EXPECT_EQ(w.count("click"), 0);

    // The plug-in's own placement is not held to the limits.
    XPLMSetWindowGeometry(w.id, 0, 700, 1000, 0);
    // 1000 wide and 700 high, both past the maximums of 260 and 400 set above, and kept as given.
    EXPECT_EQ(window_geometry(w.id), (Rect { 0, 700, 1000, 0 }));
}

TEST_F(InputTest, PoppedOutWindowTakesInputOnlyDirectly)
{
    Probe& w = make_window({ 100, 200, 200, 100 }, xplm_WindowDecorationRoundRectangle);
    user_pop_out(w.id);
    click(150, 150);
    EXPECT_EQ(w.count("click"), 0); // not on the desktop any more

    // The press names its window, since a desktop press at this point no longer finds it. The drag
    // and release that follow name none and still go to the window holding the press.
    window_mouse_down(w.id, 150, 150);
    mouse_drag(160, 140);
    mouse_up(170, 130);
    ASSERT_EQ(w.count("click"), 3);
    EXPECT_EQ(w.events[1].status, xplm_MouseDrag);
    EXPECT_EQ(w.events[2].x, 170);
    window_wheel(w.id, 150, 150, 2);
    EXPECT_EQ(w.count("wheel"), 1);
    // The window's own frame is the OS's: no title bar, no host drag.
    window_click(w.id, 150, 199);
    // The 3 events of the drag plus a press and a release. A point just under the top edge at 200
    // counts as content, and the unchanged rectangle below shows that the earlier drag did not
    // move the window.
    EXPECT_EQ(w.count("click"), 5);
    EXPECT_EQ(window_geometry(w.id), (Rect { 100, 200, 200, 100 }));
}

TEST_F(InputTest, KeysGoToTheFocusOwnerAsSignedBytes)
{
    Probe& a = make_window({ 0, 100, 100, 0 });
    Probe& b = make_window({ 200, 100, 300, 0 });
    press_key('x', 0x58); // no focus: the simulator's
    EXPECT_EQ(a.count("key") + b.count("key"), 0);

    XPLMTakeKeyboardFocus(b.id);
    struct Row {
        const char* name;
        unsigned char key, virtual_key;
        int flags;
        char expected_key, expected_vk;
    };
    // Codes go in as unsigned bytes and reach the callback as signed chars, so values from 0x80 up
    // lose 256: 0xBB is 187 and arrives as -69, 0x87 is 135 and arrives as -121, 0xC3 is 195 and
    // arrives as -61.
    const Row rows[] = {
        { "letter with shift", 'A', 0x41, xplm_ShiftFlag, 'A', 0x41 },
        { "virtual key above 0x7F arrives negative", 13, 0xBB, 0, 13, static_cast<char>(-69) },
        { "F24 (0x87)", 0, 0x87, xplm_ControlFlag, 0, static_cast<char>(-121) },
        { "a byte above 0x7F as the character", 0xC3, 0x41, 0, static_cast<char>(-61), 0x41 },
        { "down and up bits given by the caller are the host's to set", 'q', 0x51,
          xplm_DownFlag | xplm_UpFlag, 'q', 0x51 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts the row from an empty list, so the press is at index 0 and the release at index
        // 1.
        b.events.clear();
        press_key(row.key, row.virtual_key, row.flags);
        ASSERT_EQ(b.events.size(), 2u);
        // Direction bits passed by the caller are dropped from the expectation: the last row
        // passes both, yet its first event must carry down alone and its second up alone.
        int base = row.flags & ~(xplm_DownFlag | xplm_UpFlag);
        EXPECT_EQ(b.events[0].flags, base | xplm_DownFlag);
        EXPECT_EQ(b.events[1].flags, base | xplm_UpFlag);
        for (const auto& e : b.events) {
            EXPECT_EQ(e.key, row.expected_key);
            EXPECT_EQ(e.virtual_key, row.expected_vk);
            EXPECT_EQ(e.losing_focus, 0);
            EXPECT_EQ(e.caller, PLUGIN);
        }
    }
    EXPECT_EQ(a.count("key"), 0);
}

} // namespace
} // namespace simhost::display::testing

namespace simhost::display::testing {
namespace {

TEST_F(InputTest, AHeldKeyRepeatsItsDownAsTimePassesUntilItsUp)
{
    Probe& w = make_window({ 0, 100, 100, 0 });
    XPLMTakeKeyboardFocus(w.id);
    // Counts presses of this one key, first press and repeats together, and leaves releases out.
    auto downs = [&] {
        return std::count_if(w.events.begin(), w.events.end(), [](const Event& e) {
            return e.kind == "key" && (e.flags & xplm_DownFlag) && e.virtual_key == 0x20;
        });
    };
    hold_key(' ', 0x20);
    EXPECT_EQ(downs(), 1) << "the press";
    EXPECT_TRUE(key_held());
    struct Step {
        const char* what;
        double seconds;
        long downs;
    };
    // Seconds are added to the time already passed, while the expected count is a running total
    // that includes the press. 0.4 + 0.1 reaches the half-second delay and gives the first repeat;
    // two frames of 1/60 s then make one interval of 1/30 s; the last 0.1 s spans three intervals,
    // taking 3 to 6.
    const Step steps[] = {
        { "before the repeat delay", 0.4, 1 },
        { "at the delay, the first repeat", 0.1, 2 },
        { "one frame of 1/60 s: not yet", 1.0 / 60.0, 2 },
        { "the second frame: one interval", 1.0 / 60.0, 3 },
        { "a long frame brings every repeat it spans", 0.1, 6 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        advance_key_repeat(step.seconds);
        EXPECT_EQ(downs(), step.downs);
    }
    // The total of all key events equals the 6 downs just counted, so no release was mixed in
    // between the repeats.
    EXPECT_EQ(w.count("key"), 6) << "no Up while held";
    release_key();
    ASSERT_EQ(w.events.back().kind, "key");
    // Exact equality: the release carries the up bit and no down bit or modifier.
    EXPECT_EQ(w.events.back().flags, xplm_UpFlag);
    EXPECT_FALSE(key_held());
    // A full second is long enough for many repeats had the key still been held, so a total of 7,
    // the 6 downs and the release, shows that repeating stopped.
    advance_key_repeat(1.0);
    EXPECT_EQ(w.count("key"), 7) << "nothing after the Up";
}

} // namespace
} // namespace simhost::display::testing
