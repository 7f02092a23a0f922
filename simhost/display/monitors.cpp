// The simulated desktop and monitors: full-screen monitors in global boxels, the OS's
// monitors in OS pixels, with the same indices.
#include "simhost/display/monitors.h"

#include "simhost/context.h"
#include "simhost/display/setup.h"

#include <cstddef>

namespace simhost::display {

Rect monitor_rect(int index)
{
    const auto& monitors = config().full_screen_monitors;
    if (index < 0)
        index = 0;
    if (static_cast<std::size_t>(index) < monitors.size())
        return monitors[static_cast<std::size_t>(index)];
    return config().desktop;
}

} // namespace simhost::display

using namespace simhost::display;
using simhost::note_api_call;

namespace {

void list_monitors(const std::vector<Rect>& configured, XPLMReceiveMonitorBoundsGlobal_f callback,
                   void* refcon)
{
    if (!callback)
        return;
    // A copy: the callback may call back into the host.
    auto monitors = configured;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i];
        callback(static_cast<int>(i), m.left, m.top, m.right, m.bottom, refcon);
    }
}

} // namespace

extern "C" {

XPLM_API void XPLMGetScreenBoundsGlobal(int* outLeft, int* outTop, int* outRight, int* outBottom)
{
    note_api_call("XPLMGetScreenBoundsGlobal");
    const Rect& d = config().desktop;
    if (outLeft)
        *outLeft = d.left;
    if (outTop)
        *outTop = d.top;
    if (outRight)
        *outRight = d.right;
    if (outBottom)
        *outBottom = d.bottom;
}

XPLM_API void XPLMGetAllMonitorBoundsGlobal(XPLMReceiveMonitorBoundsGlobal_f callback, void* refcon)
{
    note_api_call("XPLMGetAllMonitorBoundsGlobal");
    list_monitors(config().full_screen_monitors, callback, refcon);
}

XPLM_API void XPLMGetAllMonitorBoundsOS(XPLMReceiveMonitorBoundsOS_f callback, void* refcon)
{
    note_api_call("XPLMGetAllMonitorBoundsOS");
    list_monitors(config().os_monitors, callback, refcon);
}

} // extern "C"
