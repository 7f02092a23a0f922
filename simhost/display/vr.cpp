// VR: the flag X-Plane publishes as sim/graphics/VR/enabled, windows in VR and their size.
#include "simhost/display/vr.h"

#include "simhost/context.h"
#include "simhost/display/geometry.h"
#include "simhost/display/windows.h"

namespace simhost::display {
namespace {

// An int rather than a bool, because the dataref is published as xplmType_Int. It is the one
// source for both the dataref and vr_enabled().
int VR_ENABLED = 0;

int read_vr_enabled(void*) { return VR_ENABLED; }

} // namespace

// Sets the flag alone and leaves windows as they are; set_vr_enabled() is the one that also moves
// windows out of VR.
void reset_vr(bool enabled) { VR_ENABLED = enabled ? 1 : 0; }

void publish_vr_dataref(std::vector<XPLMDataRef>& published)
{
    // Makes the registration count as the simulator's own for the rest of this scope.
    CallingPlugin as_simulator(XPLM_PLUGIN_XPLANE);
    XPLMDataRef ref = XPLMRegisterDataAccessor("sim/graphics/VR/enabled", xplmType_Int, 0, read_vr_enabled,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (ref)
        published.push_back(ref);
}

bool vr_enabled() { return VR_ENABLED != 0; }

void set_vr_enabled(bool enabled)
{
    VR_ENABLED = enabled ? 1 : 0;
    // Turning VR on moves no window into it; a window gets there through its positioning mode.
    if (enabled)
        return;
    // Leaving VR brings the windows that were in it back onto the desktop.
    for (auto& w : all_windows())
        if (w->mode == xplm_WindowVR) {
            // From here on_desktop() is true for the window, so its own framebuffer is given up as
            // well. Its rect and vr_size are kept, so it appears on the desktop with the rectangle
            // it had in VR.
            w->mode = xplm_WindowPositionFree;
            w->target = render::Target();
        }
}

} // namespace simhost::display

using namespace simhost::display;
using simhost::note_api_call;

extern "C" {

XPLM_API int XPLMWindowIsInVR(XPLMWindowID window)
{
    note_api_call("XPLMWindowIsInVR");
    Window* w = find_for("XPLMWindowIsInVR", window);
    // Goes by the window's mode, not by the VR flag; an id that is not live is reported and gives
    // 0.
    return w && w->mode == xplm_WindowVR ? 1 : 0;
}

XPLM_API void XPLMGetWindowGeometryVR(XPLMWindowID window, int* outWidthBoxels, int* outHeightBoxels)
{
    note_api_call("XPLMGetWindowGeometryVR");
    Window* w = find_for("XPLMGetWindowGeometryVR", window);
    std::pair<int, int> size { 0, 0 };
    if (w)
        size = w->vr_size.value_or(std::pair { width(w->rect), height(w->rect) });
    if (outWidthBoxels)
        *outWidthBoxels = size.first;
    if (outHeightBoxels)
        *outHeightBoxels = size.second;
}

XPLM_API void XPLMSetWindowGeometryVR(XPLMWindowID window, int widthBoxels, int heightBoxels)
{
    note_api_call("XPLMSetWindowGeometryVR");
    Window* w = find_for("XPLMSetWindowGeometryVR", window);
    if (!w)
        return;
    // Remembered in any mode, but the rectangle changes at once only for a window that is in VR
    // now.
    w->vr_size = std::pair { widthBoxels, heightBoxels };
    if (w->mode == xplm_WindowVR)
        w->rect = resized(w->rect, widthBoxels, heightBoxels);
}

} // extern "C"
