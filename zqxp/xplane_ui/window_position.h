// A window's saved place, and the rules that keep it where the user can see it.
//
// A position is a rectangle in the simulator (global desktop coordinates), a rectangle of a
// window popped out into its own OS window, or a size in VR. A saved position may name a
// monitor that is gone, a desktop that was rearranged, or VR while VR is off; so the plug-in
// windows restore one with `moved_to_monitor`, then `move_if_no_vr`, then apply it, and new
// windows are centred with `centered_on_monitor`. The rules return a new position and never
// touch a window.
//
// Each rule reads the host (monitors, the VR flag) on the main thread; its twin taking
// `Screens` (and the VR flag) is the same rule as pure arithmetic. A stored rectangle that
// is inverted (a hand-edited preferences file) is normalised first; areas and centres are
// computed in 64 bits, and results saturate to the 32-bit range.
#pragma once

#include "zqgeometry/geometry/rect.h"
#include "zqgeometry/geometry/size.h"

#include <optional>
#include <variant>
#include <vector>

namespace zqxp::xplane_ui {

using zqgeometry::geometry::RectI32;
using zqgeometry::geometry::SizeU32;

// One monitor as the host lists it.
struct Monitor {
    int index = 0;
    RectI32 bounds;
    bool operator==(const Monitor&) const = default;
};

// What the placing rules read of the host.
struct Screens {
    std::vector<Monitor> global_monitors; // full-screen monitors, global desktop coordinates
    RectI32 global_desktop;               // the whole global desktop
    std::vector<Monitor> os_monitors;     // in OS pixels

    // The host's monitors and desktop now.
    [[nodiscard]] static Screens from_host();
};

// "sim/graphics/VR/enabled" now: nothing when the dataref cannot be found.
[[nodiscard]] std::optional<bool> vr_enabled_from_host();

struct WindowPosition {
    struct Simulator { // "simulator": a window inside the simulator's window(s)
        RectI32 rect;
        bool operator==(const Simulator&) const = default;
    };
    struct Os { // "os": popped out into its own OS window
        RectI32 rect;
        bool operator==(const Os&) const = default;
    };
    struct Vr { // "vr": placed in VR
        SizeU32 size;
        bool operator==(const Vr&) const = default;
    };

    std::variant<Simulator, Os, Vr> value;

    WindowPosition(Simulator s) : value(s) { } // NOLINT: a position is any of its kinds
    WindowPosition(Os o) : value(o) { }        // NOLINT
    WindowPosition(Vr v) : value(v) { }        // NOLINT
    bool operator==(const WindowPosition&) const = default;

    // Keeps the size (cut to the monitor's) and slides the window fully onto the monitor it
    // overlaps most: a window inside is unchanged; one sticking out on one side is pushed
    // back against that edge; one larger than the monitor covers it. In the simulator with
    // no monitor listed, the desktop stands for it; an OS window with no OS monitor listed,
    // and a VR position, are unchanged.
    [[nodiscard]] WindowPosition moved_to_monitor() const;
    [[nodiscard]] WindowPosition moved_to_monitor(const Screens& screens) const;

    // Keeps the size and centres the window on the monitor it overlaps most (halves
    // truncated, so an odd size comes out one pixel smaller). The same fallbacks.
    [[nodiscard]] WindowPosition centered_on_monitor() const;
    [[nodiscard]] WindowPosition centered_on_monitor(const Screens& screens) const;

    // A VR position while VR is off becomes a simulator window of its size, centred on the
    // monitor that overlaps the desktop's origin most. Anything else, VR on, or the flag not
    // found (nothing): unchanged.
    [[nodiscard]] WindowPosition move_if_no_vr() const;
    [[nodiscard]] WindowPosition move_if_no_vr(std::optional<bool> vr_enabled, const Screens& screens) const;
};

// The monitor a window rectangle overlaps most by area; a tie, and no overlap at all, go to
// the later monitor by index. Nothing for an empty list.
[[nodiscard]] std::optional<Monitor> best_monitor(const RectI32& window, const std::vector<Monitor>& monitors);

} // namespace zqxp::xplane_ui
