// The display's window registry: every live window with its callbacks, geometry and mode,
// and the back-to-front order of each layer.
//
// Window ids are counters, never reused, so a stale id is recognised (and reported) rather
// than reaching freed memory. Every call into a plug-in copies the callback and refcon out of
// the window record first and looks the window up again afterwards: a callback may destroy
// its own window (or any other) while it runs.
#pragma once

#include "simhost/display.h"
#include "simhost/render.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace simhost::display {

inline constexpr int LAYERS = 4;

// Boxel sizes a user's drag of the frame keeps the client area within.
struct Limits {
    int min_width = 0;
    int min_height = 0;
    int max_width = INT_MAX;
    int max_height = INT_MAX;
};

struct Window {
    XPLMWindowID id = nullptr;
    XPLMPluginID owner = XPLM_NO_PLUGIN_ID;
    XPLMDrawWindow_f draw = nullptr;
    XPLMHandleMouseClick_f click = nullptr;
    XPLMHandleMouseClick_f right_click = nullptr;
    XPLMHandleKey_f key = nullptr;
    XPLMHandleCursor_f cursor = nullptr;
    XPLMHandleMouseWheel_f wheel = nullptr;
    void* refcon = nullptr;
    XPLMWindowDecoration decoration = xplm_WindowDecorationNone;
    XPLMWindowLayer layer = xplm_WindowLayerFloatingWindows;
    bool visible = false;
    Rect rect;
    std::optional<Rect> os_rect;
    std::optional<std::pair<int, int>> vr_size;
    XPLMWindowPositioningMode mode = xplm_WindowPositionFree;
    int monitor = 0;
    std::string title;
    Limits limits;
    render::Target target; // popped-out and VR windows only

    bool on_desktop() const { return mode != xplm_WindowPopOut && mode != xplm_WindowVR; }
};

// The live window with this id; null for a null, stale or foreign id.
Window* find(XPLMWindowID id);
// As find, with a report naming the API function when the id is not live.
Window* find_for(const char* function, XPLMWindowID id);
// Every live window, in creation order.
const std::vector<std::unique_ptr<Window>>& all_windows();
// One layer's windows, back to front (a copy: callbacks may reorder).
std::vector<XPLMWindowID> layer_order(int layer);
void bring_to_front(Window& window);
// Drops a window: out of its layer, and no longer focused or captured (without callbacks).
void remove_window(XPLMWindowID id);
// Drops every window; ids stay unique across runs in one process.
void clear_windows();

// Marks a window as inside one of its own callbacks for as long as it lives (nests), so that
// XPLMDestroyWindow from there is reported: X-Plane may still use the window when the
// callback returns. The host survives it (the window goes at once), the plug-in must not rely
// on that.
class InsideCallback {
public:
    InsideCallback(XPLMWindowID id, const char* callback);
    ~InsideCallback();
    InsideCallback(const InsideCallback&) = delete;
    InsideCallback& operator=(const InsideCallback&) = delete;
};
// The callback of this window that is running now, innermost first; null when none is.
const char* running_callback(XPLMWindowID id);

} // namespace simhost::display
