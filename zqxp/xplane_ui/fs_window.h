// FSWindow: a top-level window of the plug-in (the search, dataref, command, watch and
// command-log windows, the About window). Each owns one toolkit window and gets one call
// per frame from the plug-in's per-frame loop, which holds it only by weak reference.
//
// A top-level window keeps itself alive with a shared handle to itself from its creation
// until `close` lets go of it; it is then released as soon as the per-frame loop's
// temporary handle goes. Closing happens here, never inside one of the window's host
// callbacks: a window that closes itself (Control+W) hides its host window, and the next
// frame's `update_every_frame` finds it hidden and closes it.
#pragma once

#include "support/shared.h"
#include "zqxp/xplane_ui/window.h"

namespace zqxp::xplane_ui {

class FSWindow {
public:
    virtual ~FSWindow() = default;

    // The toolkit window of this top-level window.
    [[nodiscard]] virtual support::Shared<window::Window> get_window() const = 0;
    // The window's own per-frame work (new values, titles, lists).
    virtual void update() = 0;
    // The window was hidden: let go of what keeps it alive.
    virtual void close() = 0;

    // The per-frame driver, which no window replaces:
    //   1. `update`;
    //   2. a window no longer visible is closed;
    //   3. a changed layout is laid out again;
    //   4. the resize check, and when it changed the root's rectangle, the layout again.
    // Steps 3 and 4 run in the frame of closing too.
    void update_every_frame();
};

// The fallback key rule of a window that Control+W closes: exactly Control with W (0x57) on
// key down answers an action that hides the window once the key's callback has let go (the
// per-frame driver then closes it); key up is taken too; every other key is not handled.
[[nodiscard]] UIHandlerResponse hide_on_control_w(const support::Weak<window::Window>& window, int key_flags,
                                                  std::uint8_t virtual_key);

} // namespace zqxp::xplane_ui
