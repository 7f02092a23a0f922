// Host windows and screen queries.
//
// Every window of the plug-in is a modern host window (global desktop boxels, y up) drawn
// with OpenGL in its draw callback. `Window` owns one host window and the six callbacks that
// receive its events; the C callbacks translate the host's conventions (mouse statuses 1, 2,
// 3; signed `char` key bytes; unmasked key flags) into ours before calling them.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace xplm_zq::xplm::display {

// The phase of a mouse event as click handlers see it. Not the host's numbering.
enum class MouseStatus : int { Down = 0, Up = 1, Drag = 2 };

// The host's status (1 down, 2 drag, 3 up) as ours; nothing for any other value.
[[nodiscard]] std::optional<MouseStatus> mouse_status_from_host(int host_status);

// Key flags we keep: shift 1, option/alt 2, control 4, key down 8, key up 16.
inline constexpr int KEY_FLAGS_MASK = 0x1f;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0; // host coordinates, y up
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct MonitorBounds {
    int index = 0;
    Rect bounds;
    bool operator==(const MonitorBounds&) const = default;
};

// The six event callbacks of one window.
struct WindowInternal {
    std::function<void()> draw;
    // (x, y, status) → true when the click was consumed.
    std::function<bool(int, int, MouseStatus)> left_click;
    std::function<bool(int, int, MouseStatus)> right_click;
    // (character, flags & 0x1f, virtual key, losing focus).
    std::function<void(std::uint8_t, int, std::uint8_t, bool)> key;
    // (x, y) → the host's cursor status.
    std::function<XPLMCursorStatus(int, int)> cursor;
    // (x, y, wheel axis, clicks) → true when consumed.
    std::function<bool(int, int, int, int)> mouse_wheel;
};

struct WindowSetTitleError {
    [[nodiscard]] std::string_view message() const { return "Error converting string to CString"; }
    [[nodiscard]] std::string_view debug() const { return "WindowSetTitleError"; }
};

// One host window. Created visible at the empty rectangle (the toolkit places it); its
// release destroys the host window before the callbacks, so no callback runs on freed state.
// A move transfers the window.
class Window {
public:
    [[nodiscard]] static Window create(WindowInternal callbacks, XPLMWindowDecoration decoration,
                                       XPLMWindowLayer layer);

    Window(Window&& other) noexcept;
    Window& operator=(Window&& other) noexcept;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    [[nodiscard]] XPLMWindowID id() const { return m_id; }

    void set_positioning_mode(XPLMWindowPositioningMode mode, int monitor_index);
    [[nodiscard]] Rect get_geometry() const;
    void set_geometry(Rect rect);
    [[nodiscard]] Rect get_geometry_os() const;
    void set_geometry_os(Rect rect);
    [[nodiscard]] Size get_geometry_vr() const;
    void set_geometry_vr(Size size);
    [[nodiscard]] bool get_is_visible() const;
    void set_is_visible(bool visible);
    [[nodiscard]] bool is_popped_out() const;
    [[nodiscard]] bool is_in_vr() const;
    // None of the four may be negative: a negative limit is a programming error.
    void set_resizing_limits(Size minimum, Size maximum);
    // A title with a NUL byte is refused and the title left unchanged.
    [[nodiscard]] std::expected<void, WindowSetTitleError> set_title(std::string_view title);
    void take_keyboard_focus();
    void bring_to_front();

private:
    Window(std::unique_ptr<WindowInternal> callbacks, XPLMWindowID id);
    void release();

    std::unique_ptr<WindowInternal> m_callbacks; // the reference constant points here
    XPLMWindowID m_id = nullptr;
};

[[nodiscard]] Rect get_screen_bounds_global();
// Monitors in the host's order; empty when the host reports none.
[[nodiscard]] std::vector<MonitorBounds> get_all_monitor_bounds_global();
[[nodiscard]] std::vector<MonitorBounds> get_all_monitor_bounds_os();
[[nodiscard]] std::pair<int, int> get_mouse_location_global();

// The C callbacks handed to the host, exposed for tests. A null reference constant does
// nothing and returns 0 (for the cursor, the host's default cursor).
void xp_window_draw_callback(XPLMWindowID window, void* refcon);
int xp_window_mouse_click_callback(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
int xp_window_right_click_callback(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
void xp_window_key_handle_callback(XPLMWindowID window, char key, XPLMKeyFlags flags, char virtual_key,
                                   void* refcon, int losing_focus);
XPLMCursorStatus xp_window_cursor_func_callback(XPLMWindowID window, int x, int y, void* refcon);
int xp_window_mouse_wheel_callback(XPLMWindowID window, int x, int y, int wheel, int clicks, void* refcon);

} // namespace xplm_zq::xplm::display
