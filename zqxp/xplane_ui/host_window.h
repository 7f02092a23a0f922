// What a toolkit window asks of the host: one host window with its six callbacks, the VR
// flag and the screens it is placed on.
//
// `xplm_window_host()` answers through the simulator's API (xplm-zq/xplm/display.h). The
// toolkit's own tests hand a window a recording fake instead, so routing, focus and placing
// are checked frame by frame without a host.
#pragma once

#include "support/error.h"
#include "xplm-zq/xplm/display.h"
#include "zqgeometry/geometry/rect.h"
#include "zqgeometry/geometry/size.h"
#include "zqxp/xplane_ui/window_position.h"

#include <expected>
#include <memory>
#include <string_view>

namespace zqxp::xplane_ui::window {

using zqgeometry::geometry::RectI32;
using zqgeometry::geometry::SizeU32;

// The six callbacks of one host window: draw, left click, right click, key, cursor, wheel.
using HostCallbacks = xplm_zq::xplm::display::WindowInternal;
using SetTitleError = xplm_zq::xplm::display::WindowSetTitleError;

// The host's positioning modes the toolkit uses.
inline constexpr int POSITIONING_FREE = 0;
inline constexpr int POSITIONING_POP_OUT = 4;
inline constexpr int POSITIONING_VR = 5;

// One host window, in host coordinates (global desktop boxels, y up; OS pixels for a
// popped-out window's own rectangle). Sizes beyond the host's int range are held to it.
class HostWindow {
public:
    virtual ~HostWindow() = default;

    virtual void set_positioning_mode(int mode, int monitor_index) = 0;
    [[nodiscard]] virtual RectI32 geometry() const = 0;
    virtual void set_geometry(RectI32 rect) = 0;
    [[nodiscard]] virtual RectI32 geometry_os() const = 0;
    virtual void set_geometry_os(RectI32 rect) = 0;
    [[nodiscard]] virtual SizeU32 geometry_vr() const = 0;
    virtual void set_geometry_vr(SizeU32 size) = 0;
    [[nodiscard]] virtual bool is_visible() const = 0;
    virtual void set_visible(bool visible) = 0;
    [[nodiscard]] virtual bool is_popped_out() const = 0;
    [[nodiscard]] virtual bool is_in_vr() const = 0;
    virtual void set_resizing_limits(SizeU32 minimum, SizeU32 maximum) = 0;
    // A title holding a NUL byte is refused and the title left as it was.
    [[nodiscard]] virtual std::expected<void, SetTitleError> set_title(std::string_view title) = 0;
    virtual void take_keyboard_focus() = 0;
    virtual void bring_to_front() = 0;
};

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // A new host window, visible, at the empty rectangle; releasing it destroys the host
    // window before its callbacks.
    [[nodiscard]] virtual std::unique_ptr<HostWindow> create_window(HostCallbacks callbacks, int decoration,
                                                                    int layer) = 0;
    // "sim/graphics/VR/enabled" now, or the error of finding it.
    [[nodiscard]] virtual support::Result<bool> vr_enabled() const = 0;
    // The monitors and desktop windows are centred on.
    [[nodiscard]] virtual Screens screens() const = 0;
};

// The simulator's windows.
[[nodiscard]] WindowHost& xplm_window_host();

} // namespace zqxp::xplane_ui::window
