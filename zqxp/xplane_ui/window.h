// A toolkit window: one root widget in one host window.
//
// Index:
//   - Window, the handle every top-level window keeps, and its operations
//   - WindowInternal, the state the handle and the six host callbacks share
//   - the event rules, as tables
//
// `Window` holds one shared handle to its `WindowInternal`; the host callbacks hold weak
// ones, so once the last `Window` goes the state is released, the host window destroyed, and
// a callback still queued does nothing. The window keeps the host window's size within what
// the root needs (`resize_check`), lays the tree out again when it changed, moves the focus
// with Tab, and places itself in the simulator, in a popped-out OS window or in VR, asking the
// host for the current placement whenever it needs it.
//
// Clicks, by mouse phase (left and right alike; only the left moves the focus):
//
//   | phase      | a target captured | walk                                     | afterwards      |
//   |------------|-------------------|------------------------------------------|-----------------|
//   | Down       | dropped           | targets under the point, deepest first,  | the first that  |
//   |            |                   | root last; the first answer other than   | answered is     |
//   |            |                   | NotHandled ends it                       | captured        |
//   | Drag       | alive: only it    | gone or none: as for Down                | kept            |
//   | Up         | alive: only it    | gone or none: as for Down                | dropped         |
//
// A press is captured so that its drag and release reach what took the press even when the
// pointer has left it (a held momentary button, a scroll thumb). Before a left click reaches
// a target that accepts the focus without holding it, the focus moves to it, whatever the
// phase and whatever it then answers. The answer is evaluated once the window has let go of
// everything (deferred actions run then), and the tree is laid out again when it changed.
//
// Keys, with the root held for change:
//
//   | key                                  | down                           | up      |
//   |--------------------------------------|--------------------------------|---------|
//   | losing the focus, a widget holds it  | the focus is removed: Handled  |         |
//   | Tab, no shift, option or control     | next focus (twice at the end)  | Handled |
//   | Tab with shift only                  | previous focus (likewise)      | Handled |
//   | anything else, a widget has focus    | the root's key_press           | same    |
//   | anything else, no widget has focus   | the fallback key handler       | same    |
//
// A window must not be destroyed from inside one of its own host callbacks: X-Plane still
// uses it when the callback returns. A window that closes itself (Control+W) hides its host
// window and lets its per-frame driver (fs_window.h) close it at the next frame.
#pragma once

#include "support/shared.h"
#include "zqxp/xplane_ui/host_window.h"
#include "zqxp/xplane_ui/widget.h"
#include "zqxp/xplane_ui/window_position.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zqxp::xplane_ui::window {

// Receives the keys no widget takes: (character, key flags, virtual key).
using KeyHandler = std::function<UIHandlerResponse(char32_t, int, std::uint8_t)>;

// The largest size on an axis on which the root can grow.
inline constexpr std::uint32_t MAX_WINDOW_SIZE = 100000;

// The host's virtual key of Tab.
inline constexpr std::uint8_t VK_TAB = 0x09;

class WindowInternal;

class Window {
public:
    // Creates the host window with its six callbacks, sets its resizing limits from the
    // root's constraints, centres it on a monitor and hands the root the host geometry; moves
    // it into VR when VR is on. A missing VR flag is logged and counts as off.
    [[nodiscard]] static Window create_with_decoration_and_layer(int decoration, int layer, SharedWidget root);
    template<std::derived_from<Widget> W>
    [[nodiscard]] static Window create_with_decoration_and_layer(int decoration, int layer, W root)
    {
        return create_with_decoration_and_layer(decoration, layer, support::Shared<W>::make(std::move(root)));
    }
    // The same over another host (tests).
    [[nodiscard]] static Window create_with_decoration_and_layer(WindowHost& host, int decoration, int layer,
                                                                 SharedWidget root);

    // Replaces the fallback key handler; the previous one is released.
    void set_keyboard_handler(KeyHandler handler);
    [[nodiscard]] SizeConstraints get_size_constraints() const;
    // Enlarges the current placement to the root's minimum and centres it on the monitor it
    // overlaps most.
    void set_window_centered();
    // Minimum the root's minimum; maximum MAX_WINDOW_SIZE on an axis the root can grow on,
    // else the minimum, which fixes the size on that axis.
    void update_resize_limits(SizeConstraints constraints);
    // A title the host refuses (a NUL byte) is logged at ERROR and the old one stays.
    void set_title(std::string_view title);
    void bring_to_front();
    // Remembers the simulator geometry and moves the window into VR; nothing when it is
    // popped out.
    void enter_vr();
    // Back into the simulator at the remembered geometry, or centred when there is none;
    // nothing when it is popped out.
    void exit_vr();
    [[nodiscard]] bool is_visible() const;
    void set_visible(bool visible);
    // The position enlarged to the root's minimum (to the right and downwards); nothing
    // changes when that is where and how the window is now.
    void set_position(const WindowPosition& position);
    // VR with its VR size, else popped out with its OS rectangle, else in the simulator.
    [[nodiscard]] WindowPosition get_position() const;
    // The window's own mark, else the root's answer.
    [[nodiscard]] bool has_layout_changed() const;
    // Fits the placement to the root's constraints and lays the root out.
    void recompute_layout();
    // Corrects a host geometry the root cannot fill (keeping left and top) and hands a new
    // rectangle to the root; true when the root's rectangle changed.
    bool resize_check();
    // Gives this window the host's keyboard focus and the widget the window's (when it
    // accepts it), taking it from whichever widget held it.
    void set_keyboard_focus_to_widget(const SharedWidget& widget);
    // After the fonts were rebuilt.
    void font_changed();

    [[nodiscard]] const support::Shared<WindowInternal>& internal() const { return m_state; }

private:
    explicit Window(support::Shared<WindowInternal> state)
        : m_state(std::move(state))
    {
    }
    support::Shared<WindowInternal> m_state;
};

// The state of one window. Its operations are the handle's; the `on_*` routines are the six
// host callbacks' (Window's callbacks borrow the state and call them).
class WindowInternal {
public:
    WindowInternal(WindowHost& host, SharedWidget root);
    WindowInternal(const WindowInternal&) = delete;
    WindowInternal& operator=(const WindowInternal&) = delete;

    [[nodiscard]] HostWindow& xplm_window() const { return *m_host_window; }
    [[nodiscard]] const SharedWidget& root() const { return m_root; }

    void set_keyboard_handler(KeyHandler handler) { m_key_handler = std::move(handler); }
    [[nodiscard]] SizeConstraints root_constraints() const;
    void set_window_centered();
    void update_resize_limits(SizeConstraints constraints);
    void enter_vr();
    void exit_vr();
    void set_position(const WindowPosition& position);
    [[nodiscard]] WindowPosition get_position() const;
    [[nodiscard]] bool has_layout_changed() const;
    void recompute_layout();
    bool resize_check();
    void set_keyboard_focus_to_widget(const SharedWidget& widget);

    // The root's targets under the point, deepest first, then the root itself.
    static void find_click_target(const SharedWidget& root, std::int32_t x, std::int32_t y,
                                  std::vector<SharedWidget>& targets);

    enum class Button { Left, Right };
    // Chooses the click's answer (capture, walk, focus); not yet evaluated.
    [[nodiscard]] UIHandlerResponse on_click(Button button, std::int32_t x, std::int32_t y, MouseStatus status);
    [[nodiscard]] UIHandlerResponse on_key_press(char32_t key, int flags, std::uint8_t virtual_key,
                                                 bool losing_focus) const;
    void on_draw() const;
    [[nodiscard]] CursorStatus on_cursor(std::int32_t x, std::int32_t y) const;
    [[nodiscard]] bool on_mouse_wheel(std::int32_t x, std::int32_t y, std::int32_t clicks) const;

    // The rectangle last handed to the root by a resize check.
    [[nodiscard]] RectI32 bounds() const { return m_bounds; }
    [[nodiscard]] std::optional<RectI32> pre_vr_geometry() const { return m_pre_vr; }

private:
    friend class Window;

    // The current placement: in VR, popped out, or in the simulator.
    [[nodiscard]] WindowPosition current_placement() const;

    WindowHost* m_host; // outlives every window it made
    SharedWidget m_root;
    KeyHandler m_key_handler;
    RectI32 m_bounds {};
    std::optional<RectI32> m_pre_vr;
    bool m_layout_changed = true;
    // The target that took the current press of each button.
    std::array<WeakWidget, 2> m_captured;
    // Declared last, so it is destroyed first: no callback reaches the rest half-released.
    std::unique_ptr<HostWindow> m_host_window;
};

} // namespace zqxp::xplane_ui::window
