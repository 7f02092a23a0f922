// Window geometry and positioning modes: free, centred or full screen on a monitor, full
// screen on all of them, popped out into an OS window.
#include "simhost/display/positioning.h"

#include "simhost/context.h"
#include "simhost/display/geometry.h"
#include "simhost/display/monitors.h"
#include "simhost/display/setup.h"
#include "simhost/registries.h"

#include <fmt/format.h>

namespace simhost::display {
namespace {

// Where a boxel rectangle lies in OS pixels: the desktop's boxels scaled by the UI scale.
Rect in_os_pixels(const Rect& r) { return { to_pixels(r.left), to_pixels(r.top), to_pixels(r.right), to_pixels(r.bottom) }; }

// A popped-out window's boxel rectangle follows the size of its OS window.
void fit_to_os_window(Window& w)
{
    // Only the size is taken over, and the boxel top-left corner stays. Callers make sure os_rect
    // is set before it is dereferenced here.
    w.rect = resized(w.rect, to_boxels(width(*w.os_rect)), to_boxels(height(*w.os_rect)));
}

} // namespace

// Call this after changing rect. Without it, the next fit to a stored OS or VR size would undo the
// change. In the other modes both stored sizes stay as they were.
void sync_sizes_from_rect(Window& w)
{
    if (w.mode == xplm_WindowPopOut && w.os_rect)
        w.os_rect = resized(*w.os_rect, to_pixels(width(w.rect)), to_pixels(height(w.rect)));
    if (w.mode == xplm_WindowVR)
        w.vr_size = std::pair { width(w.rect), height(w.rect) };
}

void set_mode(Window& w, XPLMWindowPositioningMode mode, int monitor)
{
    // Checked before anything is written, so an unknown mode leaves the window as it was.
    if (mode < xplm_WindowPositionFree || mode > xplm_WindowVR) {
        simhost::report(fmt::format("XPLMSetWindowPositioningMode: unknown mode {} ignored", mode));
        return;
    }
    w.mode = mode;
    w.monitor = monitor < 0 ? 0 : monitor; // negative: the main monitor
    switch (mode) {
    case xplm_WindowCenterOnMonitor: {
        Rect m = monitor_rect(w.monitor);
        // Half the spare space goes on each side: a 400 by 300 window on a monitor with left 0,
        // top 1080, right 1920 and bottom 0 gets left 760 and top 690. A window larger than the
        // monitor gets negative margins and hangs over its edges.
        int left = m.left + (width(m) - width(w.rect)) / 2;
        int top = m.top - (height(m) - height(w.rect)) / 2;
        w.rect = { left, top, left + width(w.rect), top - height(w.rect) };
        break;
    }
    case xplm_WindowFullScreenOnMonitor: w.rect = monitor_rect(w.monitor); break;
    case xplm_WindowFullScreenOnAllMonitors: w.rect = config().desktop; break;
    case xplm_WindowPopOut:
        // Only a window without an OS rectangle derives one from its boxels. One kept from an
        // earlier pop-out, or set by XPLMSetWindowGeometryOS beforehand, decides the size instead.
        if (!w.os_rect)
            w.os_rect = in_os_pixels(w.rect);
        fit_to_os_window(w);
        break;
    case xplm_WindowVR:
        // As with popping out, a size stored earlier wins over the current rectangle, whose
        // top-left corner is kept.
        if (!w.vr_size)
            w.vr_size = std::pair { width(w.rect), height(w.rect) };
        w.rect = resized(w.rect, w.vr_size->first, w.vr_size->second);
        break;
    default: break;
    }
}

void user_pop_out(XPLMWindowID window)
{
    if (Window* w = find_for("user_pop_out", window))
        set_mode(*w, xplm_WindowPopOut, 0);
}

} // namespace simhost::display

using namespace simhost::display;
using simhost::note_api_call;

namespace {

// Each output is optional, so callers may pass null for edges they don't need.
void write_rect(const Rect& r, int* outLeft, int* outTop, int* outRight, int* outBottom)
{
    if (outLeft)
        *outLeft = r.left;
    if (outTop)
        *outTop = r.top;
    if (outRight)
        *outRight = r.right;
    if (outBottom)
        *outBottom = r.bottom;
}

} // namespace

extern "C" {

XPLM_API void XPLMGetWindowGeometry(XPLMWindowID window, int* outLeft, int* outTop, int* outRight,
                                    int* outBottom)
{
    note_api_call("XPLMGetWindowGeometry");
    Window* w = find_for("XPLMGetWindowGeometry", window);
    // When the lookup finds no window, the outputs still get a default rectangle instead of
    // keeping their old contents.
    write_rect(w ? w->rect : Rect {}, outLeft, outTop, outRight, outBottom);
}

XPLM_API void XPLMSetWindowGeometry(XPLMWindowID window, int left, int top, int right, int bottom)
{
    note_api_call("XPLMSetWindowGeometry");
    Window* w = find_for("XPLMSetWindowGeometry", window);
    if (!w)
        return;
    // The plug-in's own placement is not held to the resizing limits; only user drags are.
    w->rect = { left, top, right, bottom };
    // Carries the new size into the OS rectangle or VR size if the window is in one of those
    // modes.
    sync_sizes_from_rect(*w);
}

XPLM_API void XPLMGetWindowGeometryOS(XPLMWindowID window, int* outLeft, int* outTop,
                                      int* outRight, int* outBottom)
{
    note_api_call("XPLMGetWindowGeometryOS");
    Window* w = find_for("XPLMGetWindowGeometryOS", window);
    // A stored OS rectangle is reported in every mode; without one, the answer is converted from
    // the boxel rectangle and not stored.
    write_rect(w ? w->os_rect.value_or(in_os_pixels(w->rect)) : Rect {}, outLeft, outTop, outRight, outBottom);
}

XPLM_API void XPLMSetWindowGeometryOS(XPLMWindowID window, int left, int top, int right, int bottom)
{
    note_api_call("XPLMSetWindowGeometryOS");
    Window* w = find_for("XPLMSetWindowGeometryOS", window);
    if (!w)
        return;
    // Stored in any mode, but the boxel rectangle follows at once only while popped out. Otherwise
    // it waits until set_mode pops the window out.
    w->os_rect = Rect { left, top, right, bottom };
    if (w->mode == xplm_WindowPopOut)
        fit_to_os_window(*w);
}

XPLM_API int XPLMWindowIsPoppedOut(XPLMWindowID window)
{
    note_api_call("XPLMWindowIsPoppedOut");
    Window* w = find_for("XPLMWindowIsPoppedOut", window);
    return w && w->mode == xplm_WindowPopOut ? 1 : 0;
}

XPLM_API void XPLMSetWindowPositioningMode(XPLMWindowID window, XPLMWindowPositioningMode mode,
                                           int monitorIndex)
{
    note_api_call("XPLMSetWindowPositioningMode");
    if (Window* w = find_for("XPLMSetWindowPositioningMode", window))
        set_mode(*w, mode, monitorIndex);
}

} // extern "C"
