// Shared by the display tests: a host display per test, and windows whose callbacks record
// what the host sent them. The test acts as plug-in PLUGIN when it creates windows.
#pragma once

#include "simhost/context.h"
#include "simhost/display.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace simhost::display::testing {

// Records the callbacks a simulated display makes into plug-in windows, so that a test can drive
// input and then inspect what arrived. The fixture starts the display before a test and, once it
// ends, destroys the remaining windows before shutting the display down. A window created through
// it carries its probe's address as the refcon, and the static callbacks use that to find the
// probe, append an event and return the answer the test configured. Those answers can be changed
// between creating a window and sending input, which is how a test makes a window accept or
// decline.
inline constexpr XPLMPluginID PLUGIN = 7;

struct Event {
    std::string kind; // "draw", "click", "right", "key", "cursor", "wheel"
    int x = 0, y = 0, status = 0;
    char key = 0, virtual_key = 0;
    int flags = 0, losing_focus = 0;
    XPLMPluginID caller = XPLM_NO_PLUGIN_ID;
};

// One window's callbacks and what they saw; the refcon points here.
struct Probe {
    XPLMWindowID id = nullptr;
    std::vector<Event> events;
    // Returned for left and right clicks alike: 1 takes the click and 0 declines it, so one
    // setting governs both buttons.
    int click_result = 1;
    XPLMCursorStatus cursor_result = xplm_CursorArrow;
    int wheel_result = 1;
    std::function<void(Probe&)> on_draw;
    std::function<void(Probe&, const Event&)> on_event;

    int count(const std::string& kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind;
        return n;
    }
    // Stamps the plug-in that is current while the callback runs, so a test can check whom the
    // host was acting for. The handler gets a reference into the vector; if it provokes another
    // callback on the same probe, the vector may grow and leave that reference dangling.
    void record(Event e)
    {
        e.caller = simhost::current_plugin();
        events.push_back(e);
        if (on_event)
            on_event(*this, events.back());
    }

    static Probe& of(void* refcon) { return *static_cast<Probe*>(refcon); }
    static void draw(XPLMWindowID, void* refcon)
    {
        auto& p = of(refcon);
        p.record({ "draw" });
        if (p.on_draw)
            p.on_draw(p);
    }
    static int click(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon)
    {
        auto& p = of(refcon);
        p.record({ "click", x, y, status });
        return p.click_result;
    }
    static int right(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon)
    {
        auto& p = of(refcon);
        p.record({ "right", x, y, status });
        return p.click_result;
    }
    static void key(XPLMWindowID, char key, XPLMKeyFlags flags, char vk, void* refcon, int losing)
    {
        Event e { "key" };
        e.key = key;
        e.virtual_key = vk;
        e.flags = flags;
        e.losing_focus = losing;
        of(refcon).record(e);
    }
    static XPLMCursorStatus cursor(XPLMWindowID, int x, int y, void* refcon)
    {
        auto& p = of(refcon);
        p.record({ "cursor", x, y });
        return p.cursor_result;
    }
    // Event has no wheel fields, so the click count travels in status and the axis in flags; tests
    // must read them from there.
    static int wheel(XPLMWindowID, int x, int y, int axis, int clicks, void* refcon)
    {
        auto& p = of(refcon);
        Event e { "wheel", x, y };
        e.status = clicks;
        e.flags = axis;
        p.record(e);
        return p.wheel_result;
    }
};

class DisplayTest : public ::testing::Test {
protected:
    // Windowed tests need no pixels; rendering tests turn OpenGL on.
    virtual Config config()
    {
        Config c;
        c.opengl = false;
        return c;
    }

    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a display
    // that did not start.
    void SetUp() override { ASSERT_TRUE(init(config())); }
    void TearDown() override
    {
        // Windows go before the display does. The probes are members and outlive this call, so
        // refcons stay valid if destroying a window calls back.
        for (XPLMWindowID id : windows())
            XPLMDestroyWindow(id);
        shutdown();
    }

public:
    Probe& make_window(Rect r, XPLMWindowDecoration decoration = xplm_WindowDecorationSelfDecorated,
                       XPLMWindowLayer layer = xplm_WindowLayerFloatingWindows)
    {
        // The vector owns pointers, not probes, so growing it moves no probe: the refcon and the
        // returned reference stay valid while more windows are made.
        auto& probe = *m_probes.emplace_back(std::make_unique<Probe>());
        XPLMCreateWindow_t params {};
        params.structSize = sizeof params;
        params.left = r.left;
        params.top = r.top;
        params.right = r.right;
        params.bottom = r.bottom;
        params.visible = 1;
        params.drawWindowFunc = Probe::draw;
        params.handleMouseClickFunc = Probe::click;
        params.handleKeyFunc = Probe::key;
        params.handleCursorFunc = Probe::cursor;
        params.handleMouseWheelFunc = Probe::wheel;
        params.refcon = &probe;
        params.decorateAsFloatingWindow = decoration;
        params.layer = layer;
        params.handleRightClickFunc = Probe::right;
        // Makes PLUGIN the current plug-in for the creation call and until this function returns;
        // the tests later expect the window's callbacks to run as that same plug-in.
        CallingPlugin as_plugin(PLUGIN);
        probe.id = XPLMCreateWindowEx(&params);
        EXPECT_NE(probe.id, nullptr);
        return probe;
    }

    std::vector<std::unique_ptr<Probe>> m_probes;
};

} // namespace simhost::display::testing
