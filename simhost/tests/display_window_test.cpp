// Host windows as the plug-in sees them through XPLMDisplay: creation records, geometry,
// modes, focus, destruction from inside callbacks, monitors.
#include "simhost/testing/host_test.h"
#include "simhost/tests/display_fixture.h"

#include <cstring>
#include <utility>

namespace simhost::display::testing {
namespace {

using WindowTest = DisplayTest;

TEST_F(WindowTest, CreationReadsOnlyStructSizeBytes)
{
    // A record larger than this host knows, with the known fields in place.
    struct Larger {
        // The known record comes first, so its address is also the address of the larger one, and
        // structSize truthfully covers both.
        XPLMCreateWindow_t known;
        char newer_fields[24];
    } larger {};
    larger.known.structSize = sizeof larger;
    larger.known.left = 1, larger.known.top = 50, larger.known.right = 40, larger.known.bottom = 2;
    larger.known.visible = 1;
    larger.known.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    larger.known.layer = xplm_WindowLayerModal;
    // Non-zero filler, so that a host taking these bytes for fields would not find harmless zeros.
    std::memset(larger.newer_fields, 0x5a, sizeof larger.newer_fields);

    // An old record that ends at the refcon: what lies after it is not the caller's.
    XPLMCreateWindow_t old {};
    // The size stops just before decorateAsFloatingWindow. The two 99s set below lie past it, so a
    // host that read them would see a decoration and a layer that don't exist.
    old.structSize = offsetof(XPLMCreateWindow_t, decorateAsFloatingWindow);
    old.visible = 0;
    old.decorateAsFloatingWindow = 99;
    old.layer = 99;

    XPLMCreateWindow_t too_small {};
    // Sixteen bytes hold only structSize and the first three edges, so the rectangle is incomplete
    // and creation must fail.
    too_small.structSize = 16;

    // Calls count as coming from PLUGIN until this object goes out of scope at the end of the
    // test.
    CallingPlugin as_plugin(PLUGIN);
    XPLMWindowID big = XPLMCreateWindowEx(&larger.known);
    XPLMWindowID legacy = XPLMCreateWindowEx(&old);
    EXPECT_EQ(XPLMCreateWindowEx(&too_small), nullptr);
    EXPECT_EQ(XPLMCreateWindowEx(nullptr), nullptr);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(legacy, nullptr);

    EXPECT_EQ(window_geometry(big), (Rect { 1, 50, 40, 2 }));
    EXPECT_EQ(XPLMGetWindowIsVisible(big), 1);
    EXPECT_EQ(XPLMGetWindowIsVisible(legacy), 0);
    // The modal layer took the big window; the old one sits in the floating layer without
    // decoration, so clicks pass it by.
    EXPECT_TRUE(close_box(big).has_value());
    EXPECT_FALSE(close_box(legacy).has_value());
    // The two refused records must not leave half-made windows in the list.
    EXPECT_EQ(windows(), (std::vector { big, legacy }));
}

TEST_F(WindowTest, GeometryCallsAcceptNullOutPointers)
{
    Probe& w = make_window({ 10, 200, 110, 100 });
    int left = 0, bottom = 0;
    // Each out pointer is optional on its own: a null in the middle must not shift or suppress the
    // values asked for.
    XPLMGetWindowGeometry(w.id, &left, nullptr, nullptr, &bottom);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(bottom, 100);
    XPLMGetWindowGeometry(w.id, nullptr, nullptr, nullptr, nullptr);
    XPLMGetWindowGeometryOS(w.id, nullptr, nullptr, nullptr, nullptr);
    XPLMGetWindowGeometryVR(w.id, nullptr, nullptr);
    XPLMGetScreenBoundsGlobal(nullptr, nullptr, nullptr, nullptr);
    XPLMGetMouseLocationGlobal(nullptr, nullptr);

    // Negative coordinates are valid, and the rectangle is stored as given without being pushed
    // onto the desktop.
    XPLMSetWindowGeometry(w.id, -5, 60, 30, 20);
    int r[4] {};
    XPLMGetWindowGeometry(w.id, &r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ((Rect { r[0], r[1], r[2], r[3] }), (Rect { -5, 60, 30, 20 }));
}

TEST_F(WindowTest, StaleIdsAreIgnored)
{
    Probe& w = make_window({ 0, 100, 100, 0 });
    XPLMDestroyWindow(w.id);
    // The id still holds the old pointer after the first destroy, so the host must recognise it as
    // dead without dereferencing it. The calls that follow rely on the same check.
    XPLMDestroyWindow(w.id);
    XPLMSetWindowGeometry(w.id, 1, 2, 3, 4);
    // Starts at a value that can't be the answer, which shows that the getter writes 0 for a dead
    // window instead of leaving the variable alone.
    int left = 42;
    XPLMGetWindowGeometry(w.id, &left, nullptr, nullptr, nullptr);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(XPLMGetWindowIsVisible(w.id), 0);
    EXPECT_TRUE(windows().empty());
}

TEST_F(WindowTest, PositioningModes)
{
    struct Row {
        const char* name;
        XPLMWindowPositioningMode mode;
        int monitor;
        Rect expected;
        int popped_out, in_vr;
    };
    // The default desktop and its one full-screen monitor are 1280x800.
    const Row rows[] = {
        { "free keeps the rectangle", xplm_WindowPositionFree, 0, { 10, 210, 110, 10 }, 0, 0 },
        { "centre on the main monitor", xplm_WindowCenterOnMonitor, -1, { 590, 500, 690, 300 }, 0, 0 },
        { "full screen on a monitor", xplm_WindowFullScreenOnMonitor, 0, { 0, 800, 1280, 0 }, 0, 0 },
        { "full screen on all", xplm_WindowFullScreenOnAllMonitors, 0, { 0, 800, 1280, 0 }, 0, 0 },
        { "pop out", xplm_WindowPopOut, 0, { 10, 210, 110, 10 }, 1, 0 },
        { "VR", xplm_WindowVR, -1, { 10, 210, 110, 10 }, 0, 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh window and destroys it at the end, so one mode can't leave its
        // position or its flags to the next.
        Probe& w = make_window({ 10, 210, 110, 10 });
        XPLMSetWindowPositioningMode(w.id, row.mode, row.monitor);
        // Centring keeps the size of 100 by 200: left is (1280 - 100) / 2 = 590 and bottom is (800
        // - 200) / 2 = 300, so right is 690 and top 500. Full screen replaces the size too, while
        // pop out and VR leave the rectangle as it was.
        EXPECT_EQ(window_geometry(w.id), row.expected);
        EXPECT_EQ(XPLMWindowIsPoppedOut(w.id), row.popped_out);
        EXPECT_EQ(XPLMWindowIsInVR(w.id), row.in_vr);
        XPLMDestroyWindow(w.id);
    }
}

TEST_F(WindowTest, PoppedOutAndVrGeometry)
{
    Probe& w = make_window({ 10, 210, 110, 10 });
    user_pop_out(w.id);
    EXPECT_EQ(XPLMWindowIsPoppedOut(w.id), 1);
    int os[4] {};
    XPLMGetWindowGeometryOS(w.id, &os[0], &os[1], &os[2], &os[3]);
    EXPECT_EQ((Rect { os[0], os[1], os[2], os[3] }), (Rect { 10, 210, 110, 10 }));
    // The OS window's size is the window's size.
    XPLMSetWindowGeometryOS(w.id, 300, 700, 700, 400);
    // The OS rectangle is 400 wide and 300 high. Left and top stay at 10 and 210, so right becomes
    // 410 and bottom 210 - 300 = -90.
    EXPECT_EQ(window_geometry(w.id), (Rect { 10, 210, 410, -90 }));

    // A window is popped out or in VR, not both: entering VR has to clear the other flag.
    XPLMSetWindowPositioningMode(w.id, xplm_WindowVR, -1);
    EXPECT_EQ(XPLMWindowIsPoppedOut(w.id), 0);
    EXPECT_EQ(XPLMWindowIsInVR(w.id), 1);
    XPLMSetWindowGeometryVR(w.id, 640, 480);
    int vw = 0, vh = 0;
    XPLMGetWindowGeometryVR(w.id, &vw, &vh);
    EXPECT_EQ(std::pair(vw, vh), std::pair(640, 480));
    // The VR size is applied from the same top left corner: 10 + 640 = 650 and 210 - 480 = -270.
    EXPECT_EQ(window_geometry(w.id), (Rect { 10, 210, 650, -270 }));

    // Leaving VR brings it back onto the desktop.
    set_vr_enabled(false);
    EXPECT_EQ(XPLMWindowIsInVR(w.id), 0);
}

TEST_F(WindowTest, VisibilityAndCloseBox)
{
    Probe& w = make_window({ 100, 300, 300, 100 }, xplm_WindowDecorationRoundRectangle);
    XPLMSetWindowIsVisible(w.id, 0);
    EXPECT_EQ(XPLMGetWindowIsVisible(w.id), 0);
    XPLMSetWindowIsVisible(w.id, 1);

    // The user's close box hides the window; it stays alive.
    auto box = close_box(w.id);
    ASSERT_TRUE(box);
    EXPECT_GT(box->bottom, 300); // in the title bar, above the client area
    // Two boxels in from the corner, so the click is within the box and not on its edge.
    click(box->left + 2, box->bottom + 2);
    EXPECT_EQ(XPLMGetWindowIsVisible(w.id), 0);
    EXPECT_EQ(windows().size(), 1u);
    // The host keeps the click on its own decoration to itself, so the plug-in's callback doesn't
    // hear of it.
    EXPECT_EQ(w.count("click"), 0);

    XPLMSetWindowIsVisible(w.id, 1);
    // The direct helper must end the same way as the click on the box.
    user_close(w.id);
    EXPECT_EQ(XPLMGetWindowIsVisible(w.id), 0);
}

TEST_F(WindowTest, TitleIsKept)
{
    Probe& w = make_window({ 0, 100, 100, 0 }, xplm_WindowDecorationRoundRectangle);
    EXPECT_EQ(window_title(w.id), "");
    XPLMSetWindowTitle(w.id, "Dataref search");
    EXPECT_EQ(window_title(w.id), "Dataref search");
    // A null title clears the text, just as an empty one would.
    XPLMSetWindowTitle(w.id, nullptr);
    EXPECT_EQ(window_title(w.id), "");
}

TEST_F(WindowTest, FocusChangeTellsTheOldOwner)
{
    Probe& a = make_window({ 0, 100, 100, 0 });
    Probe& b = make_window({ 200, 100, 300, 0 });

    XPLMTakeKeyboardFocus(a.id);
    EXPECT_EQ(keyboard_focus(), a.id);
    XPLMTakeKeyboardFocus(a.id); // no change, no message
    // Nobody owned the keys before the first call, and the second changes nothing, so neither
    // sends a message.
    EXPECT_EQ(a.count("key"), 0);

    XPLMTakeKeyboardFocus(b.id);
    EXPECT_EQ(keyboard_focus(), b.id);
    ASSERT_EQ(a.count("key"), 1);
    // The loss arrives through the key callback, marked by losing_focus, and is not a key press. A
    // handler that ignores the mark would treat it as typing.
    EXPECT_EQ(a.events.back().losing_focus, 1);
    EXPECT_EQ(a.events.back().caller, PLUGIN);
    // The new owner isn't told that it gained the focus.
    EXPECT_EQ(b.count("key"), 0);

    // Giving keys back to the simulator tells the owner too.
    XPLMTakeKeyboardFocus(nullptr);
    EXPECT_EQ(keyboard_focus(), nullptr);
    EXPECT_EQ(b.count("key"), 1);

    // Destroying the owner removes the focus without a callback.
    XPLMTakeKeyboardFocus(a.id);
    // The count already includes the loss sent when b took over, so the later check compares with
    // this value and not with zero.
    int before = a.count("key");
    XPLMDestroyWindow(a.id);
    EXPECT_EQ(keyboard_focus(), nullptr);
    EXPECT_EQ(a.count("key"), before);
}

TEST_F(WindowTest, DestroyInsideOwnCallbacks)
{
    // Each callback destroys its own window; the host must not touch it afterwards
    // (the sanitizer build catches any use after free).
    Probe& drawn = make_window({ 0, 100, 100, 0 });
    drawn.on_draw = [](Probe& p) { XPLMDestroyWindow(p.id); };
    Probe& clicked = make_window({ 200, 100, 300, 0 });
    clicked.on_event = [](Probe& p, const Event& e) {
        // The handler also receives other kinds of event, so it destroys the window only on a
        // click.
        if (e.kind == "click")
            XPLMDestroyWindow(p.id);
    };
    Probe& focused = make_window({ 400, 100, 500, 0 });
    // Skipping losing_focus makes sure that the key press does the destroying and not a focus
    // message.
    focused.on_event = [](Probe& p, const Event& e) {
        if (e.kind == "key" && !e.losing_focus)
            XPLMDestroyWindow(p.id);
    };

    draw_frame();
    EXPECT_EQ(drawn.count("draw"), 1);
    click(250, 50); // the down destroys it: no drag or up follows
    EXPECT_EQ(clicked.count("click"), 1);
    XPLMTakeKeyboardFocus(focused.id);
    press_key('a', 0x41);
    EXPECT_EQ(focused.count("key"), 1); // the down only
    EXPECT_EQ(keyboard_focus(), nullptr);

    EXPECT_TRUE(windows().empty());
    // A further frame shows that the destroyed windows are out of the drawing order as well as out
    // of the list.
    draw_frame();
    EXPECT_EQ(drawn.count("draw"), 1);
}

// The same under a running host, whose reports the test sees: X-Plane may still use a
// window when its callback returns, so a plug-in must hide it there and destroy it later.
class WindowReports : public simhost::testing::HostTest {};

TEST_F(WindowReports, DestroyingAWindowInsideItsOwnCallbackIsReported)
{
    const struct {
        const char* callback;
        // The mouse actions aim at (50, 50), inside the window from 0 to 100 created below. The
        // key case must take the focus first, or the press would not reach the window.
        std::function<void(XPLMWindowID)> act; // what makes the host call it
    } cases[] = {
        { "draw", [](XPLMWindowID) { draw_frame(); } },
        { "click", [](XPLMWindowID) { click(50, 50); } },
        { "right click", [](XPLMWindowID) { right_click(50, 50); } },
        { "key", [](XPLMWindowID id) {
              XPLMTakeKeyboardFocus(id);
              press_key('a', 0x41);
          } },
        { "cursor", [](XPLMWindowID) { mouse_move(50, 50); } },
        { "mouse wheel", [](XPLMWindowID) { wheel(50, 50, 1); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        // Announced before the action runs, with the callback's name from the table as part of the
        // text. The table's names therefore have to match the host's wording.
        expect_report(std::string("destroyed inside its own ") + c.callback + " callback");
        // The window's refcon points at this object, so it must outlive the action. Declaring it
        // inside the loop also gives each case empty event records.
        Probe probe;
        probe.on_draw = [&](Probe& p) {
            if (std::string_view(c.callback) == "draw")
                XPLMDestroyWindow(p.id);
        };
        probe.on_event = [&](Probe& p, const Event& e) {
            const std::string_view kind = c.callback;
            // One action can bring on other callbacks too, so only the event of the case under
            // test may destroy the window. The names differ for two of them: "right click" is
            // recorded as "right" and "mouse wheel" as "wheel".
            const bool mine = (kind == "click" && e.kind == "click") || (kind == "right click" && e.kind == "right") ||
                              (kind == "key" && e.kind == "key" && !e.losing_focus) ||
                              (kind == "cursor" && e.kind == "cursor") || (kind == "mouse wheel" && e.kind == "wheel");
            if (mine)
                XPLMDestroyWindow(p.id);
        };
        XPLMCreateWindow_t params {};
        params.structSize = sizeof params;
        params.left = 0, params.top = 100, params.right = 100, params.bottom = 0;
        params.visible = 1;
        params.drawWindowFunc = Probe::draw;
        params.handleMouseClickFunc = Probe::click;
        params.handleKeyFunc = Probe::key;
        params.handleCursorFunc = Probe::cursor;
        params.handleMouseWheelFunc = Probe::wheel;
        params.handleRightClickFunc = Probe::right;
        params.refcon = &probe;
        params.decorateAsFloatingWindow = xplm_WindowDecorationSelfDecorated;
        params.layer = xplm_WindowLayerFloatingWindows;
        {
            // The scope ends before the action, so only the creation is made as the plug-in. The
            // host has to work out the owner by itself when it calls back.
            CallingPlugin as_plugin(PLUGIN);
            probe.id = XPLMCreateWindowEx(&params);
        }
        ASSERT_NE(probe.id, nullptr);
        c.act(probe.id);
        // Being reported doesn't stop the destroy: afterwards the window has no geometry.
        EXPECT_EQ(window_geometry(probe.id), std::nullopt) << "the window is gone";
    }
}

TEST_F(WindowReports, DestroyingAnotherWindowFromACallbackIsNotReported)
{
    Probe other;
    Probe self;
    // One record serves both windows. Only the refcon and the horizontal edges change for the
    // second, which keeps top = 100 and bottom = 0 from the first.
    XPLMCreateWindow_t params {};
    params.structSize = sizeof params;
    params.visible = 1;
    params.handleMouseClickFunc = Probe::click;
    params.decorateAsFloatingWindow = xplm_WindowDecorationSelfDecorated;
    params.refcon = &other;
    params.left = 200, params.top = 100, params.right = 300, params.bottom = 0;
    other.id = XPLMCreateWindowEx(&params);
    params.refcon = &self;
    params.left = 0, params.right = 100;
    self.id = XPLMCreateWindowEx(&params);
    self.on_event = [&](Probe&, const Event& e) {
        // Acts on the press alone. The release of the same click arrives at this handler too and
        // would destroy the other window a second time.
        if (e.kind == "click" && e.status == xplm_MouseDown)
            XPLMDestroyWindow(other.id);
    };
    click(50, 50);
    // The window that was being called survives, and no report is announced because it did not
    // destroy itself.
    EXPECT_EQ(windows(), (std::vector { self.id }));
    XPLMDestroyWindow(self.id); // outside any callback
}

TEST_F(WindowTest, PluginUnloadDropsItsWindows)
{
    Probe& mine = make_window({ 0, 100, 100, 0 });
    XPLMCreateWindow_t params {};
    // Only the size is set, so the window is invisible and has an empty rectangle. It still counts
    // as a window.
    params.structSize = sizeof params;
    XPLMWindowID other;
    {
        // A second plug-in id owns this window, so unloading PLUGIN must leave it in place.
        CallingPlugin as_other(PLUGIN + 1);
        other = XPLMCreateWindowEx(&params);
    }
    XPLMTakeKeyboardFocus(mine.id);
    plugin_unloaded(PLUGIN);
    EXPECT_EQ(windows(), (std::vector { other }));
    EXPECT_EQ(keyboard_focus(), nullptr);
    // The focus goes without a losing_focus message, because the plug-in's code can no longer be
    // called once it is unloaded.
    EXPECT_EQ(mine.count("key"), 0);
}

struct MonitorList {
    std::vector<std::pair<int, Rect>> entries;
    // A static function fits the C callback type, and the refcon carries the list to fill. The
    // list must live until the enumerating call returns.
    static void receive(int index, int left, int top, int right, int bottom, void* refcon)
    {
        static_cast<MonitorList*>(refcon)->entries.push_back({ index, { left, top, right, bottom } });
    }
};

class MonitorTest : public DisplayTest {
protected:
    // The tests change m_config and pass it to init() themselves. Until then the fixture starts
    // from its default values.
    Config config() override { return m_config; }
    Config m_config;
};

TEST_F(MonitorTest, ReportsTheConfiguredMonitors)
{
    struct Row {
        const char* name;
        std::vector<Rect> full_screen, os;
    };
    const Row rows[] = {
        { "windowed: no full-screen monitor", {}, { { 0, 1080, 1920, 0 } } },
        { "one monitor", { { 0, 800, 1280, 0 } }, { { 0, 800, 1280, 0 } } },
        { "two monitors", { { 0, 800, 1280, 0 }, { 1280, 1024, 2560, 0 } },
          { { 0, 800, 1280, 0 }, { 1280, 1024, 2560, 0 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The display is already running, from the fixture or from the previous row, and has to be
        // shut down before init() can take a new configuration.
        shutdown();
        m_config.opengl = false;
        // Wide enough for both monitors side by side, 1280 + 1280 = 2560, and as high as the
        // taller one.
        m_config.desktop = { 0, 1024, 2560, 0 };
        m_config.full_screen_monitors = row.full_screen;
        m_config.os_monitors = row.os;
        ASSERT_TRUE(init(m_config));

        MonitorList global, os;
        XPLMGetAllMonitorBoundsGlobal(MonitorList::receive, &global);
        XPLMGetAllMonitorBoundsOS(MonitorList::receive, &os);
        // Checked first and fatally, because the loop below indexes the received entries by the
        // expected count.
        ASSERT_EQ(global.entries.size(), row.full_screen.size());
        for (std::size_t i = 0; i < row.full_screen.size(); ++i)
            EXPECT_EQ(global.entries[i], (std::pair { static_cast<int>(i), row.full_screen[i] }));
        ASSERT_EQ(os.entries.size(), row.os.size());
        for (std::size_t i = 0; i < row.os.size(); ++i)
            EXPECT_EQ(os.entries[i], (std::pair { static_cast<int>(i), row.os[i] }));
        XPLMGetAllMonitorBoundsGlobal(nullptr, nullptr); // no callback: nothing to do

        int b[4] {};
        XPLMGetScreenBoundsGlobal(&b[0], &b[1], &b[2], &b[3]);
        // The screen bounds follow the desktop and not the monitors, so they are the same for each
        // row, even without a full-screen monitor.
        EXPECT_EQ((Rect { b[0], b[1], b[2], b[3] }), (Rect { 0, 1024, 2560, 0 }));
    }
}

TEST_F(MonitorTest, AnEmptyDesktopIsRefused)
{
    shutdown();
    m_config.opengl = false;
    m_config.desktop = { 100, 0, 100, 800 }; // top below bottom, no width
    EXPECT_FALSE(init(m_config));
    m_config.desktop = { -1280, 800, 1280, 0 }; // a desktop left of the origin is fine
    // This also shows that a refused configuration leaves nothing behind: init() works again
    // without a shutdown() in between.
    EXPECT_TRUE(init(m_config));
}

TEST_F(MonitorTest, CentringUsesTheChosenMonitorOrTheDesktop)
{
    shutdown();
    m_config.opengl = false;
    m_config.desktop = { 0, 1024, 2560, 0 };
    m_config.full_screen_monitors = { { 0, 800, 1280, 0 }, { 1280, 1024, 2560, 0 } };
    ASSERT_TRUE(init(m_config));
    Probe& w = make_window({ 0, 100, 200, 0 });
    XPLMSetWindowPositioningMode(w.id, xplm_WindowCenterOnMonitor, 1);
    // Monitor 1 spans 1280 to 2560 and 0 to 1024, so its centre is (1920, 512). A window of 200 by
    // 100 then runs from 1820 to 2020 and from 462 to 562.
    EXPECT_EQ(window_geometry(w.id), (Rect { 1820, 562, 2020, 462 }));
    XPLMSetWindowPositioningMode(w.id, xplm_WindowFullScreenOnMonitor, -1);
    // Index -1 stands for the main monitor, here the first in the list, and not for the whole
    // desktop.
    EXPECT_EQ(window_geometry(w.id), (Rect { 0, 800, 1280, 0 }));

    // Windowed: the simulator's window is the whole desktop.
    shutdown();
    m_config.full_screen_monitors = {};
    ASSERT_TRUE(init(m_config));
    // A new window is needed because the shutdown ended the display that held the earlier one.
    Probe& v = make_window({ 0, 100, 200, 0 });
    XPLMSetWindowPositioningMode(v.id, xplm_WindowCenterOnMonitor, 0);
    // With no monitors listed, index 0 falls back to the desktop of 2560 by 1024. Its centre is
    // (1280, 512), which puts the window at 1180 to 1380 and 462 to 562.
    EXPECT_EQ(window_geometry(v.id), (Rect { 1180, 562, 1380, 462 }));
}

} // namespace
} // namespace simhost::display::testing
