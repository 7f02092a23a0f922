/*
 * Creates host windows, routes their events to per-window handlers, and answers geometry, monitor
 * and mouse queries. Window::create puts the handlers in a heap record and gives its address to
 * the host as refcon. The window callbacks cast that refcon back, check that the wanted handler is
 * set and run it inside support::behind_barrier, with a fallback result where the host expects
 * one. The record has to outlive the host window, so release() destroys the window first. The
 * other Window methods hand m_id straight to the host, so they are meant for a Window that has not
 * been moved from.
 */
#include "xplm-zq/xplm/display.h"

#include "support/barrier.h"
#include "support/conversion.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace xplm_zq::xplm::display {

// The two numberings order drag and up differently, so a cast or an offset would mix them up: host
// 3 becomes Up, which is 1, while host 2 becomes Drag, which is 2.
std::optional<MouseStatus> mouse_status_from_host(int host_status)
{
    switch (host_status) {
    case xplm_MouseDown:
        return MouseStatus::Down;
    case xplm_MouseDrag:
        return MouseStatus::Drag;
    case xplm_MouseUp:
        return MouseStatus::Up;
    default:
        return std::nullopt;
    }
}

namespace {

// The cast checks nothing, so refcon must be the WindowInternal address registered by create().
// Null stays null, and callers test for it.
WindowInternal* callbacks_of(void* refcon) { return static_cast<WindowInternal*>(refcon); }

// Shared body of the left and right click callbacks: `which` is a pointer to member that selects
// the handler, so both buttons get the same checks. The result is 1 only if the handler returns
// true.
int click(const char* what, std::function<bool(int, int, MouseStatus)> WindowInternal::* which, int x, int y,
          XPLMMouseStatus host_status, void* refcon)
{
    return support::behind_barrier(what, 0, [&] {
        auto* callbacks = callbacks_of(refcon);
        // The null test has to come first because the second test dereferences callbacks. An empty
        // std::function would throw when called, so an unset handler counts as a click not
        // consumed.
        if (!callbacks || !(callbacks->*which))
            return 0;
        auto status = mouse_status_from_host(host_status);
        if (!status) {
            QVX_DEBUG("Ignoring a click with unknown mouse status {}", host_status);
            return 0;
        }
        return (callbacks->*which)(x, y, *status) ? 1 : 0;
    });
}

// For broken preconditions only. The text goes to the host's log and to stderr before abort(),
// which unwinds nothing and never returns.
[[noreturn]] void fatal(const char* text)
{
    std::string line = std::string(text) + "\n";
    XPLMDebugString(line.c_str());
    std::fputs(line.c_str(), stderr);
    std::abort();
}

} // namespace

void xp_window_draw_callback(XPLMWindowID, void* refcon)
{
    support::behind_barrier("window draw", [&] {
        if (auto* callbacks = callbacks_of(refcon); callbacks && callbacks->draw)
            callbacks->draw();
    });
}

int xp_window_mouse_click_callback(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon)
{
    return click("window left click", &WindowInternal::left_click, x, y, status, refcon);
}

int xp_window_right_click_callback(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon)
{
    return click("window right click", &WindowInternal::right_click, x, y, status, refcon);
}

// Going through unsigned char keeps the byte's value: a virtual key of 0x90 arrives as -112 and
// reaches the handler as 144. Masking drops the higher flag bits, so flags of 0x25 become 0x05.
void xp_window_key_handle_callback(XPLMWindowID, char key, XPLMKeyFlags flags, char virtual_key, void* refcon,
                                   int losing_focus)
{
    support::behind_barrier("window key", [&] {
        auto* callbacks = callbacks_of(refcon);
        if (!callbacks || !callbacks->key)
            return;
        // The host's bytes are plain (signed) char: virtual keys above 0x7f arrive negative.
        callbacks->key(static_cast<std::uint8_t>(static_cast<unsigned char>(key)), flags & KEY_FLAGS_MASK,
                       static_cast<std::uint8_t>(static_cast<unsigned char>(virtual_key)), losing_focus != 0);
    });
}

XPLMCursorStatus xp_window_cursor_func_callback(XPLMWindowID, int x, int y, void* refcon)
{
    // The default cursor serves both as the barrier's fallback and as the answer when no handler
    // is set. A handler's own status is returned unchanged.
    return support::behind_barrier("window cursor", XPLMCursorStatus { xplm_CursorDefault }, [&] {
        auto* callbacks = callbacks_of(refcon);
        if (!callbacks || !callbacks->cursor)
            return XPLMCursorStatus { xplm_CursorDefault };
        return callbacks->cursor(x, y);
    });
}

int xp_window_mouse_wheel_callback(XPLMWindowID, int x, int y, int wheel, int clicks, void* refcon)
{
    return support::behind_barrier("window mouse wheel", 0, [&] {
        auto* callbacks = callbacks_of(refcon);
        if (!callbacks || !callbacks->mouse_wheel)
            return 0;
        return callbacks->mouse_wheel(x, y, wheel, clicks) ? 1 : 0;
    });
}

Window Window::create(WindowInternal callbacks, XPLMWindowDecoration decoration, XPLMWindowLayer layer)
{
    // The record lives on the heap so that its address stays the same when the Window is moved;
    // the host keeps that address as refcon.
    auto internal = std::make_unique<WindowInternal>(std::move(callbacks));
    XPLMCreateWindow_t params {};
    // The host reads structSize to learn which fields the struct has, so it must match the struct
    // compiled here.
    params.structSize = sizeof(XPLMCreateWindow_t);
    params.left = params.top = params.right = params.bottom = 0;
    params.visible = 1;
    params.drawWindowFunc = &xp_window_draw_callback;
    params.handleMouseClickFunc = &xp_window_mouse_click_callback;
    params.handleKeyFunc = &xp_window_key_handle_callback;
    params.handleCursorFunc = &xp_window_cursor_func_callback;
    params.handleMouseWheelFunc = &xp_window_mouse_wheel_callback;
    // Only lends the pointer. Ownership stays with `internal` and passes to the Window below,
    // which does not change the address.
    params.refcon = internal.get();
    params.decorateAsFloatingWindow = decoration;
    params.layer = layer;
    params.handleRightClickFunc = &xp_window_right_click_callback;
    XPLMWindowID id = XPLMCreateWindowEx(&params);
    return Window(std::move(internal), id);
}

Window::Window(std::unique_ptr<WindowInternal> callbacks, XPLMWindowID id)
    : m_callbacks(std::move(callbacks))
    , m_id(id)
{
}

// Clearing the source's id keeps its destructor from destroying the window that now belongs to
// this object.
Window::Window(Window&& other) noexcept
    : m_callbacks(std::move(other.m_callbacks))
    , m_id(std::exchange(other.m_id, nullptr))
{
}

Window& Window::operator=(Window&& other) noexcept
{
    // Without this test, self-assignment would destroy the window and its handlers. For a
    // different source, the window held so far is released before the new one is taken over.
    if (this != &other) {
        release();
        m_callbacks = std::move(other.m_callbacks);
        m_id = std::exchange(other.m_id, nullptr);
    }
    return *this;
}

Window::~Window() { release(); }

// Safe to repeat: the id is nulled as it is passed on, so a second call, or a call on a moved-from
// Window, destroys nothing. The handlers go last because the host may still use refcon until the
// window is gone.
void Window::release()
{
    if (m_id)
        XPLMDestroyWindow(std::exchange(m_id, nullptr));
    m_callbacks.reset();
}

void Window::set_positioning_mode(XPLMWindowPositioningMode mode, int monitor_index)
{
    XPLMSetWindowPositioningMode(m_id, mode, monitor_index);
}

Rect Window::get_geometry() const
{
    Rect r;
    XPLMGetWindowGeometry(m_id, &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

void Window::set_geometry(Rect r) { XPLMSetWindowGeometry(m_id, r.left, r.top, r.right, r.bottom); }

Rect Window::get_geometry_os() const
{
    Rect r;
    XPLMGetWindowGeometryOS(m_id, &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

void Window::set_geometry_os(Rect r) { XPLMSetWindowGeometryOS(m_id, r.left, r.top, r.right, r.bottom); }

Size Window::get_geometry_vr() const
{
    Size s;
    XPLMGetWindowGeometryVR(m_id, &s.width, &s.height);
    return s;
}

void Window::set_geometry_vr(Size s) { XPLMSetWindowGeometryVR(m_id, s.width, s.height); }
bool Window::get_is_visible() const { return XPLMGetWindowIsVisible(m_id) != 0; }
void Window::set_is_visible(bool visible) { XPLMSetWindowIsVisible(m_id, visible ? 1 : 0); }
bool Window::is_popped_out() const { return XPLMWindowIsPoppedOut(m_id) != 0; }
bool Window::is_in_vr() const { return XPLMWindowIsInVR(m_id) != 0; }

// Checks only the sign: 0 is accepted, a single -1 aborts the process, and minimum is not compared
// with maximum.
void Window::set_resizing_limits(Size minimum, Size maximum)
{
    if (minimum.width < 0 || minimum.height < 0 || maximum.width < 0 || maximum.height < 0)
        fatal("Window resizing limits must not be negative");
    XPLMSetWindowResizingLimits(m_id, minimum.width, minimum.height, maximum.width, maximum.height);
}

std::expected<void, WindowSetTitleError> Window::set_title(std::string_view title)
{
    // A string_view need not end in NUL, so the host gets a terminated copy that lives until the
    // call below is done.
    auto c_title = support::conversion::to_c_string(title);
    if (!c_title)
        return std::unexpected(WindowSetTitleError {});
    XPLMSetWindowTitle(m_id, c_title->c_str());
    return {};
}

void Window::take_keyboard_focus() { XPLMTakeKeyboardFocus(m_id); }
void Window::bring_to_front() { XPLMBringWindowToFront(m_id); }

Rect get_screen_bounds_global()
{
    Rect r;
    XPLMGetScreenBoundsGlobal(&r.left, &r.top, &r.right, &r.bottom);
    return r;
}

namespace {

// Called by the host once per reported monitor, with refcon pointing to the caller's vector.
// push_back can throw, and an exception must not travel into the host's C code, hence the barrier.
void append_monitor(int index, int left, int top, int right, int bottom, void* refcon)
{
    support::behind_barrier("monitor bounds", [&] {
        if (auto* list = static_cast<std::vector<MonitorBounds>*>(refcon))
            list->push_back(MonitorBounds { index, Rect { left, top, right, bottom } });
    });
}

} // namespace

std::vector<MonitorBounds> get_all_monitor_bounds_global()
{
    // A local vector is enough as refcon because the host makes its callbacks before the query
    // returns.
    std::vector<MonitorBounds> list;
    XPLMGetAllMonitorBoundsGlobal(&append_monitor, &list);
    return list;
}

std::vector<MonitorBounds> get_all_monitor_bounds_os()
{
    std::vector<MonitorBounds> list;
    XPLMGetAllMonitorBoundsOS(&append_monitor, &list);
    return list;
}

std::pair<int, int> get_mouse_location_global()
{
    int x = 0, y = 0;
    XPLMGetMouseLocationGlobal(&x, &y);
    return { x, y };
}

} // namespace xplm_zq::xplm::display
