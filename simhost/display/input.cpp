// Input routing: a point goes to the windows under it, front to back, with the current
// plug-in set to the window's owner; a press captures the window (or the part of its
// decoration) it hit, so drags and the release follow it; keys go to the focused window.
#include "simhost/display/input.h"

#include "simhost/context.h"
#include "simhost/display/geometry.h"
#include "simhost/display/positioning.h"

#include <algorithm>
#include <optional>

namespace simhost::display {
namespace {

struct Capture {
    Grab grab = Grab::None;
    XPLMWindowID window = nullptr;
    int start_x = 0, start_y = 0;
    Rect start_rect;
    bool left = false, right = false, top = false, bottom = false; // edges being resized
};

// The key being held down, and the host time since its press or its last repeat.
struct HeldKey {
    char key = 0;
    char virtual_key = 0;
    XPLMKeyFlags flags = 0; // without the down and up bits
    double since = 0.0;
    bool repeated = false; // the first repeat came: the interval counts from now on
};

struct InputState {
    std::optional<HeldKey> held;
    XPLMWindowID focus = nullptr;
    int mouse_x = 0, mouse_y = 0;
    XPLMCursorStatus cursor = xplm_CursorDefault;
    Capture capture;
};

InputState INPUT;

void move_mouse_to(int x, int y)
{
    INPUT.mouse_x = x;
    INPUT.mouse_y = y;
}

int clamp_size(int size, int min, int max) { return std::clamp(size, min, std::max(min, max)); }

// A user's drag of an edge: the limits hold for the client area, the opposite edge stays.
void resize_by_drag(Window& w, int dx, int dy)
{
    const Capture& c = INPUT.capture;
    Rect r = c.start_rect;
    if (c.left)
        r.left = r.right - clamp_size(width(r) - dx, w.limits.min_width, w.limits.max_width);
    if (c.right)
        r.right = r.left + clamp_size(width(r) + dx, w.limits.min_width, w.limits.max_width);
    if (c.bottom)
        r.bottom = r.top - clamp_size(height(r) - dy, w.limits.min_height, w.limits.max_height);
    if (c.top)
        r.top = r.bottom + clamp_size(height(r) + dy, w.limits.min_height, w.limits.max_height);
    w.rect = r;
    sync_sizes_from_rect(w);
}

bool any_visible_modal()
{
    for (XPLMWindowID id : layer_order(xplm_WindowLayerModal)) {
        Window* w = find(id);
        if (w && w->visible && w->on_desktop())
            return true;
    }
    return false;
}

// Offers a point to the windows under it, front to back, until one takes it. `offer`
// returns true when the window took the input; a window without decoration that declines
// lets it pass to the windows below. A visible modal window blocks every layer below it.
template<typename Offer>
void route(int x, int y, Offer&& offer)
{
    for (int layer = LAYERS - 1; layer >= 0; --layer) {
        auto ids = layer_order(layer);
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            Window* w = find(*it);
            if (!w || !w->visible || !w->on_desktop())
                continue;
            auto where = hit(*w, x, y);
            if (!where)
                continue;
            bool passes_through = w->decoration == xplm_WindowDecorationNone;
            if (offer(*w, *where) || !passes_through)
                return;
        }
        if (layer == xplm_WindowLayerModal && any_visible_modal())
            return;
    }
}

// Calls a click callback as its window's owner; false when the window has none.
bool call_click(XPLMHandleMouseClick_f callback, const Window& w, int x, int y,
                XPLMMouseStatus status)
{
    if (!callback)
        return false;
    XPLMWindowID id = w.id;
    void* refcon = w.refcon;
    CallingPlugin guard(w.owner);
    InsideCallback inside(id, callback == w.right_click ? "right click" : "click");
    return callback(id, x, y, status, refcon) != 0;
}

void press(int x, int y)
{
    INPUT.capture = {};
    route(x, y, [&](Window& w, const Hit& where) {
        XPLMWindowID id = w.id;
        if (where.grab == Grab::Client) {
            bool passes_through = w.decoration == xplm_WindowDecorationNone;
            bool taken = call_click(w.click, w, x, y, xplm_MouseDown); // may destroy `w`
            Window* still = find(id);
            if (!taken && passes_through)
                return false;
            if (still) {
                INPUT.capture = { Grab::Client, id, x, y, still->rect };
                bring_to_front(*still);
            }
            return true;
        }
        INPUT.capture = { where.grab, id, x, y, w.rect, where.left, where.right, where.top,
                          where.bottom };
        bring_to_front(w);
        return true;
    });
}

void drag(int x, int y)
{
    Capture& c = INPUT.capture;
    Window* w = find(c.window);
    if (!w)
        return;
    int dx = x - c.start_x, dy = y - c.start_y;
    switch (c.grab) {
    case Grab::Client: call_click(w->click, *w, x, y, xplm_MouseDrag); break;
    case Grab::Move:
        w->rect = { c.start_rect.left + dx, c.start_rect.top + dy, c.start_rect.right + dx,
                    c.start_rect.bottom + dy };
        break;
    case Grab::Resize: resize_by_drag(*w, dx, dy); break;
    default: break;
    }
}

void release(int x, int y)
{
    if (INPUT.capture.grab == Grab::Move || INPUT.capture.grab == Grab::Resize)
        drag(x, y);
    Capture c = INPUT.capture;
    INPUT.capture = {};
    Window* w = find(c.window);
    if (!w)
        return;
    if (c.grab == Grab::Client)
        call_click(w->click, *w, x, y, xplm_MouseUp);
    else if (c.grab == Grab::Close && contains(close_box_of(*w), x, y))
        w->visible = false;
}

void send_key(XPLMWindowID id, char key, XPLMKeyFlags flags, char virtual_key, int losing_focus)
{
    Window* w = find(id);
    if (!w || !w->key)
        return;
    auto callback = w->key;
    void* refcon = w->refcon;
    CallingPlugin guard(w->owner);
    InsideCallback inside(id, "key");
    callback(id, key, flags, virtual_key, refcon, losing_focus);
}

} // namespace

void take_focus(XPLMWindowID id)
{
    XPLMWindowID old = INPUT.focus;
    if (old == id)
        return;
    INPUT.focus = id;
    if (old)
        send_key(old, 0, 0, 0, 1);
}

void forget_window(XPLMWindowID id)
{
    if (INPUT.focus == id)
        INPUT.focus = nullptr; // no callback: the window is going away
    if (INPUT.capture.window == id)
        INPUT.capture = {};
}

void reset_input() { INPUT = InputState(); }

void mouse_move(int x, int y)
{
    move_mouse_to(x, y);
    INPUT.cursor = xplm_CursorDefault;
    route(x, y, [&](Window& w, const Hit& where) {
        if (where.grab != Grab::Client || !w.cursor)
            return false;
        auto callback = w.cursor;
        void* refcon = w.refcon;
        XPLMWindowID id = w.id;
        CallingPlugin guard(w.owner);
        InsideCallback inside(id, "cursor");
        INPUT.cursor = callback(id, x, y, refcon);
        return INPUT.cursor != xplm_CursorDefault;
    });
}

void mouse_down(int x, int y)
{
    move_mouse_to(x, y);
    press(x, y);
}

void mouse_drag(int x, int y)
{
    move_mouse_to(x, y);
    drag(x, y);
}

void mouse_up(int x, int y)
{
    move_mouse_to(x, y);
    release(x, y);
}

void click(int x, int y)
{
    mouse_down(x, y);
    mouse_up(x, y);
}

void right_click(int x, int y)
{
    move_mouse_to(x, y);
    XPLMWindowID target = nullptr;
    route(x, y, [&](Window& w, const Hit& where) {
        if (where.grab != Grab::Client)
            return true; // the decoration takes it
        XPLMWindowID id = w.id;
        bool passes_through = w.decoration == xplm_WindowDecorationNone;
        bool taken = call_click(w.right_click, w, x, y, xplm_MouseDown); // may destroy `w`
        if (!taken && passes_through)
            return false;
        target = id;
        if (Window* still = find(id))
            bring_to_front(*still);
        return true;
    });
    if (Window* w = find(target))
        call_click(w->right_click, *w, x, y, xplm_MouseUp);
}

void wheel(int x, int y, int clicks, int axis)
{
    move_mouse_to(x, y);
    route(x, y, [&](Window& w, const Hit& where) {
        if (where.grab != Grab::Client)
            return true;
        if (!w.wheel)
            return false;
        auto callback = w.wheel;
        void* refcon = w.refcon;
        XPLMWindowID id = w.id;
        CallingPlugin guard(w.owner);
        InsideCallback inside(id, "mouse wheel");
        return callback(id, x, y, axis, clicks, refcon) != 0;
    });
}

void window_mouse_down(XPLMWindowID window, int x, int y)
{
    INPUT.capture = {};
    Window* w = find_for("window_mouse_down", window);
    if (!w || !w->visible)
        return;
    move_mouse_to(x, y);
    Rect rect = w->rect;
    call_click(w->click, *w, x, y, xplm_MouseDown); // may destroy the window
    if (find(window))
        INPUT.capture = { Grab::Client, window, x, y, rect };
}

void window_click(XPLMWindowID window, int x, int y)
{
    window_mouse_down(window, x, y);
    mouse_up(x, y);
}

void window_wheel(XPLMWindowID window, int x, int y, int clicks, int axis)
{
    Window* w = find_for("window_wheel", window);
    if (!w || !w->visible || !w->wheel)
        return;
    auto callback = w->wheel;
    void* refcon = w->refcon;
    CallingPlugin guard(w->owner);
    InsideCallback inside(window, "mouse wheel");
    callback(window, x, y, axis, clicks, refcon);
}

void press_key(unsigned char key, unsigned char virtual_key, int flags)
{
    // The host's bytes are plain (signed) char: codes above 0x7F arrive negative.
    auto k = static_cast<char>(key);
    auto vk = static_cast<char>(virtual_key);
    flags &= ~(xplm_DownFlag | xplm_UpFlag);
    if (INPUT.focus)
        send_key(INPUT.focus, k, flags | xplm_DownFlag, vk, 0);
    // The down message may have moved the focus; the release goes to whoever has it now.
    if (INPUT.focus)
        send_key(INPUT.focus, k, flags | xplm_UpFlag, vk, 0);
}

void hold_key(unsigned char key, unsigned char virtual_key, int flags)
{
    release_key();
    INPUT.held = HeldKey { static_cast<char>(key), static_cast<char>(virtual_key),
                           flags & ~(xplm_DownFlag | xplm_UpFlag), 0.0, false };
    if (INPUT.focus)
        send_key(INPUT.focus, INPUT.held->key, INPUT.held->flags | xplm_DownFlag, INPUT.held->virtual_key, 0);
}

void release_key()
{
    if (!INPUT.held)
        return;
    const HeldKey held = *INPUT.held;
    INPUT.held.reset();
    if (INPUT.focus)
        send_key(INPUT.focus, held.key, held.flags | xplm_UpFlag, held.virtual_key, 0);
}

void advance_key_repeat(double seconds)
{
    if (!INPUT.held)
        return;
    INPUT.held->since += seconds;
    while (INPUT.held) {
        const double due = INPUT.held->repeated ? KEY_REPEAT_INTERVAL : KEY_REPEAT_DELAY;
        // A little slack, so that frames of 1/60 s meet an interval of 1/30 s every second frame.
        if (INPUT.held->since + 1e-9 < due)
            return;
        INPUT.held->since -= due;
        INPUT.held->repeated = true;
        if (INPUT.focus)
            send_key(INPUT.focus, INPUT.held->key, INPUT.held->flags | xplm_DownFlag, INPUT.held->virtual_key, 0);
    }
}

bool key_held() { return INPUT.held.has_value(); }

XPLMWindowID keyboard_focus() { return INPUT.focus; }

XPLMCursorStatus cursor() { return INPUT.cursor; }

} // namespace simhost::display

using namespace simhost::display;
using simhost::note_api_call;

extern "C" {

XPLM_API void XPLMTakeKeyboardFocus(XPLMWindowID window)
{
    note_api_call("XPLMTakeKeyboardFocus");
    if (window && !find_for("XPLMTakeKeyboardFocus", window))
        return;
    take_focus(window);
}

XPLM_API void XPLMGetMouseLocationGlobal(int* outX, int* outY)
{
    note_api_call("XPLMGetMouseLocationGlobal");
    if (outX)
        *outX = INPUT.mouse_x;
    if (outY)
        *outY = INPUT.mouse_y;
}

} // extern "C"
