// The display side of the substitute host.
//
// Sections: state, windows and their order, view datarefs, drawing, input routing, the
// XPLMDisplay functions, and the C++ interface of display.h.
//
// Window ids are counters, never reused, so a stale id is recognised (and reported) rather
// than reaching freed memory. Every call into a plug-in copies the callback and refcon out of
// the window record first and looks the window up again afterwards: a callback may destroy
// its own window (or any other) while it runs.
#include "simhost/display.h"

#include "simhost/context.h"
#include "simhost/png_writer.h"
#include "simhost/render.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace simhost::display {
namespace {

// ---- State ------------------------------------------------------------------------

constexpr int LAYERS = 4;
constexpr int OWN_FRAMEBUFFER_MAX = 4096; // pixels per side of a popped-out or VR window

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

// What a press started, so that drags and the release go where the press went.
enum class Grab { None, Client, Move, Resize, Close };

struct Capture {
    Grab grab = Grab::None;
    XPLMWindowID window = nullptr;
    int start_x = 0, start_y = 0;
    Rect start_rect;
    bool left = false, right = false, top = false, bottom = false; // edges being resized
};

struct State {
    Config config;
    render::Target desktop;
    std::vector<std::unique_ptr<Window>> windows; // creation order
    std::array<std::vector<XPLMWindowID>, LAYERS> order; // per layer, back to front
    XPLMWindowID focus = nullptr;
    int mouse_x = 0, mouse_y = 0;
    XPLMCursorStatus cursor = xplm_CursorDefault;
    Capture capture;
    View view;
    View desktop_view;
    int vr_enabled = 0;
    std::vector<XPLMDataRef> datarefs;
    std::uintptr_t next_id = 0x51D0000;
};

State STATE;

void note_unknown(const char* function, XPLMWindowID id)
{
    std::fprintf(stderr, "simhost: %s: %p is not a live window\n", function, id);
}

Window* find(XPLMWindowID id)
{
    if (!id)
        return nullptr;
    for (auto& window : STATE.windows)
        if (window->id == id)
            return window.get();
    return nullptr;
}

Window* find_for(const char* function, XPLMWindowID id)
{
    Window* window = find(id);
    if (!window)
        note_unknown(function, id);
    return window;
}

int width(const Rect& r) { return r.right - r.left; }
int height(const Rect& r) { return r.top - r.bottom; }

bool contains(const Rect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.bottom && y < r.top;
}

void bring_to_front(Window& window)
{
    auto& layer = STATE.order[static_cast<std::size_t>(window.layer)];
    std::erase(layer, window.id);
    layer.push_back(window.id);
}

void remove_window(XPLMWindowID id)
{
    for (auto& layer : STATE.order)
        std::erase(layer, id);
    if (STATE.focus == id)
        STATE.focus = nullptr; // no callback: the window is going away
    if (STATE.capture.window == id)
        STATE.capture = {};
    std::erase_if(STATE.windows, [&](const auto& w) { return w->id == id; });
}

// Windows front to back for input: top layer first, and within a layer the front first.
std::vector<XPLMWindowID> front_to_back(int layer)
{
    const auto& ids = STATE.order[static_cast<std::size_t>(layer)];
    return { ids.rbegin(), ids.rend() };
}

// ---- Geometry: monitors, modes, the decoration ------------------------------------

Rect monitor_rect(int index)
{
    const auto& monitors = STATE.config.full_screen_monitors;
    if (index < 0)
        index = 0;
    if (static_cast<std::size_t>(index) < monitors.size())
        return monitors[static_cast<std::size_t>(index)];
    return STATE.config.desktop; // windowed: the simulator's window is the desktop
}

// Keeps the top-left corner and takes the size.
Rect resized(const Rect& r, int w, int h) { return { r.left, r.top, r.left + w, r.top - h }; }

// A popped-out or VR window's boxel rectangle maps 1:1 onto its own framebuffer, so the
// sizes follow each other.
void sync_sizes_from_rect(Window& w)
{
    if (w.mode == xplm_WindowPopOut && w.os_rect)
        w.os_rect = resized(*w.os_rect, width(w.rect), height(w.rect));
    if (w.mode == xplm_WindowVR)
        w.vr_size = std::pair { width(w.rect), height(w.rect) };
}

void set_mode(Window& w, XPLMWindowPositioningMode mode, int monitor)
{
    if (mode < xplm_WindowPositionFree || mode > xplm_WindowVR) {
        std::fprintf(stderr, "simhost: XPLMSetWindowPositioningMode: unknown mode %d ignored\n",
                     mode);
        return;
    }
    w.mode = mode;
    w.monitor = monitor < 0 ? 0 : monitor; // negative: the main monitor
    switch (mode) {
    case xplm_WindowCenterOnMonitor: {
        Rect m = monitor_rect(w.monitor);
        int left = m.left + (width(m) - width(w.rect)) / 2;
        int top = m.top - (height(m) - height(w.rect)) / 2;
        w.rect = { left, top, left + width(w.rect), top - height(w.rect) };
        break;
    }
    case xplm_WindowFullScreenOnMonitor: w.rect = monitor_rect(w.monitor); break;
    case xplm_WindowFullScreenOnAllMonitors: w.rect = STATE.config.desktop; break;
    case xplm_WindowPopOut:
        if (!w.os_rect)
            w.os_rect = w.rect;
        w.rect = resized(w.rect, width(*w.os_rect), height(*w.os_rect));
        break;
    case xplm_WindowVR:
        if (!w.vr_size)
            w.vr_size = std::pair { width(w.rect), height(w.rect) };
        w.rect = resized(w.rect, w.vr_size->first, w.vr_size->second);
        break;
    default: break;
    }
}

bool has_host_frame(const Window& w) { return w.decoration == xplm_WindowDecorationRoundRectangle; }

bool has_resize_grips(const Window& w)
{
    return w.decoration == xplm_WindowDecorationRoundRectangle ||
           w.decoration == xplm_WindowDecorationSelfDecoratedResizable;
}

// The window with its decoration: what input hits and what the frame covers.
Rect outer_rect(const Window& w)
{
    if (has_host_frame(w))
        return { w.rect.left - FRAME_WIDTH, w.rect.top + TITLE_BAR_HEIGHT,
                 w.rect.right + FRAME_WIDTH, w.rect.bottom - FRAME_WIDTH };
    if (has_resize_grips(w))
        return { w.rect.left - FRAME_WIDTH, w.rect.top + FRAME_WIDTH, w.rect.right + FRAME_WIDTH,
                 w.rect.bottom - FRAME_WIDTH };
    return w.rect;
}

Rect close_box_of(const Window& w)
{
    int right = w.rect.right + FRAME_WIDTH - 4;
    int bottom = w.rect.top + (TITLE_BAR_HEIGHT - CLOSE_BOX_SIZE) / 2;
    return { right - CLOSE_BOX_SIZE, bottom + CLOSE_BOX_SIZE, right, bottom };
}

// Where a point falls on a window; nullopt outside it.
struct Hit {
    Grab grab;
    bool left = false, right = false, top = false, bottom = false;
};

std::optional<Hit> hit(const Window& w, int x, int y)
{
    if (!contains(outer_rect(w), x, y))
        return std::nullopt;
    if (contains(w.rect, x, y))
        return Hit { Grab::Client };
    if (has_host_frame(w) && y >= w.rect.top) {
        if (contains(close_box_of(w), x, y))
            return Hit { Grab::Close };
        if (y < w.rect.top + TITLE_BAR_HEIGHT - TITLE_GRIP)
            return Hit { Grab::Move };
    }
    Hit grip { Grab::Resize };
    grip.left = x < w.rect.left;
    grip.right = x >= w.rect.right;
    grip.bottom = y < w.rect.bottom;
    grip.top = y >= w.rect.top;
    return grip;
}

int clamp_size(int size, int min, int max) { return std::clamp(size, min, std::max(min, max)); }

// A user's drag of an edge: the limits hold for the client area, the opposite edge stays.
void resize_by_drag(Window& w, int dx, int dy)
{
    const Capture& c = STATE.capture;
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

// ---- View datarefs ----------------------------------------------------------------

int read_matrix(void* refcon, float* out, int offset, int max)
{
    const auto* matrix = static_cast<const std::array<float, 16>*>(refcon);
    if (!out)
        return 16;
    if (offset < 0 || offset >= 16 || max <= 0)
        return 0;
    int n = std::min(max, 16 - offset);
    std::copy_n(matrix->begin() + offset, n, out);
    return n;
}

int read_viewport(void*, int* out, int offset, int max)
{
    if (!out)
        return 4;
    if (offset < 0 || offset >= 4 || max <= 0)
        return 0;
    int n = std::min(max, 4 - offset);
    std::copy_n(STATE.view.viewport.begin() + offset, n, out);
    return n;
}

int read_vr_enabled(void*) { return STATE.vr_enabled; }

void publish_datarefs()
{
    // Registered as the simulator, so they are ordinary simulator datarefs.
    CallingPlugin as_simulator(XPLM_PLUGIN_XPLANE);
    auto add = [](XPLMDataRef ref) {
        if (ref)
            STATE.datarefs.push_back(ref);
    };
    add(XPLMRegisterDataAccessor("sim/graphics/VR/enabled", xplmType_Int, 0, read_vr_enabled,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    add(XPLMRegisterDataAccessor("sim/graphics/view/modelview_matrix", xplmType_FloatArray, 0,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, read_matrix, nullptr, nullptr, nullptr,
                                 &STATE.view.modelview, nullptr));
    add(XPLMRegisterDataAccessor("sim/graphics/view/projection_matrix", xplmType_FloatArray, 0,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, read_matrix, nullptr, nullptr, nullptr,
                                 &STATE.view.projection, nullptr));
    add(XPLMRegisterDataAccessor("sim/graphics/view/viewport", xplmType_IntArray, 0, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, read_viewport,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

void unpublish_datarefs()
{
    CallingPlugin as_simulator(XPLM_PLUGIN_XPLANE);
    for (XPLMDataRef ref : STATE.datarefs)
        XPLMUnregisterDataAccessor(ref);
    STATE.datarefs.clear();
}

View desktop_view()
{
    const Rect& d = STATE.config.desktop;
    View view;
    view.projection = render::ortho(static_cast<float>(d.left), static_cast<float>(d.right),
                                    static_cast<float>(d.bottom), static_cast<float>(d.top));
    view.modelview = render::identity();
    int x = STATE.config.viewport_x, y = STATE.config.viewport_y;
    view.viewport = { x, y, x + width(d), y + height(d) };
    return view;
}

// ---- Drawing ----------------------------------------------------------------------

void load_view(const View& view)
{
    STATE.view = view;
    const auto* g = render::gl();
    if (!g)
        return;
    const auto& v = view.viewport;
    g->Viewport(v[0], v[1], v[2] - v[0], v[3] - v[1]);
    g->MatrixMode(GL_PROJECTION);
    g->LoadMatrixf(view.projection.data());
    g->MatrixMode(GL_MODELVIEW);
    g->LoadMatrixf(view.modelview.data());
}

// The state every draw callback starts from (whatever the previous one left behind).
void prepare_for_callback(const View& view)
{
    load_view(view);
    const auto* g = render::gl();
    if (!g)
        return;
    g->Disable(GL_SCISSOR_TEST);
    g->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g->ActiveTexture(GL_TEXTURE0);
    g->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    g->Color4ub(255, 255, 255, 255);
}

// The host's own drawing starts from a clean slate too: the plug-in may leave a buffer
// bound, client arrays on or texturing enabled.
void prepare_for_host_drawing(const View& view)
{
    load_view(view);
    const auto* g = render::gl();
    if (!g)
        return;
    g->Disable(GL_SCISSOR_TEST);
    g->Disable(GL_DEPTH_TEST);
    g->Disable(GL_LIGHTING);
    g->Disable(GL_ALPHA_TEST);
    g->Disable(GL_FOG);
    g->ActiveTexture(GL_TEXTURE0);
    g->Disable(GL_TEXTURE_2D);
    g->BindBuffer(GL_ARRAY_BUFFER, 0);
    g->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g->DisableClientState(GL_VERTEX_ARRAY);
    g->DisableClientState(GL_COLOR_ARRAY);
    g->DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void draw_decoration(const Window& w, bool with_frame)
{
    if (!has_host_frame(w))
        return;
    const Rect& r = w.rect;
    if (with_frame) {
        Rect o = outer_rect(w);
        render::fill_rect(o.left, o.top, o.right, o.bottom, render::WINDOW_FRAME);
        render::fill_rect(o.left + 1, o.top - 1, o.right - 1, r.top, render::TITLE_BAR);
        Rect box = close_box_of(w);
        render::fill_rect(box.left, box.top, box.right, box.bottom, render::CLOSE_BOX);
        render::fill_rect(box.left + 3, box.top - 3, box.right - 3, box.bottom + 3,
                          render::TITLE_BAR);
        // The title, clipped by leaving out characters that would run into the close box.
        int room = box.left - 4 - (r.left + 4);
        std::string_view title = w.title;
        while (!title.empty() && render::text_width(title, 2) > room)
            title.remove_suffix(1);
        render::draw_text(r.left + 4, r.top + 3, title, 2, render::TITLE_TEXT);
    }
    render::fill_rect(r.left, r.top, r.right, r.bottom, render::WINDOW_BACKGROUND);
}

// One window's draw: decoration (on the desktop) or its own framebuffer, then its callback.
void draw_window(XPLMWindowID id)
{
    Window* w = find(id);
    if (!w || !w->visible)
        return;
    const auto* g = render::gl();
    View view = STATE.desktop_view;
    if (!w->on_desktop()) {
        // An OS window larger than any monitor is the plug-in's mistake; it must not cost
        // gigabytes, so its framebuffer (and the part of it that is drawn) stops at a cap.
        int tw = std::clamp(width(w->rect), 1, OWN_FRAMEBUFFER_MAX);
        int th = std::clamp(height(w->rect), 1, OWN_FRAMEBUFFER_MAX);
        if (g && (w->target.width() != tw || w->target.height() != th))
            w->target = render::Target::create(tw, th);
        view.projection =
            render::ortho(static_cast<float>(w->rect.left), static_cast<float>(w->rect.left + tw),
                          static_cast<float>(w->rect.top - th), static_cast<float>(w->rect.top));
        view.viewport = { 0, 0, tw, th };
        if (g && !w->target.valid()) {
            // Nowhere to draw: the drawing must not land on the desktop instead.
            render::bind_nothing();
        } else if (g) {
            w->target.bind();
            g->Disable(GL_SCISSOR_TEST);
            g->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
    } else if (g) {
        STATE.desktop.bind();
    }
    if (g) {
        prepare_for_host_drawing(view);
        draw_decoration(*w, w->on_desktop());
    }
    if (!w->draw)
        return;
    auto draw = w->draw;
    void* refcon = w->refcon;
    prepare_for_callback(view);
    CallingPlugin guard(w->owner);
    draw(id, refcon);
}

// ---- Input ------------------------------------------------------------------------

bool any_visible_modal()
{
    for (XPLMWindowID id : STATE.order[xplm_WindowLayerModal]) {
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
        for (XPLMWindowID id : front_to_back(layer)) {
            Window* w = find(id);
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
    return callback(id, x, y, status, refcon) != 0;
}

void press(int x, int y)
{
    STATE.capture = {};
    route(x, y, [&](Window& w, const Hit& where) {
        XPLMWindowID id = w.id;
        if (where.grab == Grab::Client) {
            bool passes_through = w.decoration == xplm_WindowDecorationNone;
            bool taken = call_click(w.click, w, x, y, xplm_MouseDown); // may destroy `w`
            Window* still = find(id);
            if (!taken && passes_through)
                return false;
            if (still) {
                STATE.capture = { Grab::Client, id, x, y, still->rect };
                bring_to_front(*still);
            }
            return true;
        }
        STATE.capture = { where.grab, id, x, y, w.rect, where.left, where.right, where.top,
                          where.bottom };
        bring_to_front(w);
        return true;
    });
}

void drag(int x, int y)
{
    Capture& c = STATE.capture;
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
    if (STATE.capture.grab == Grab::Move || STATE.capture.grab == Grab::Resize)
        drag(x, y);
    Capture c = STATE.capture;
    STATE.capture = {};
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
    callback(id, key, flags, virtual_key, refcon, losing_focus);
}

void take_focus(XPLMWindowID id)
{
    XPLMWindowID old = STATE.focus;
    if (old == id)
        return;
    STATE.focus = id;
    if (old)
        send_key(old, 0, 0, 0, 1);
}

} // namespace
} // namespace simhost::display

// ---- XPLMDisplay ------------------------------------------------------------------

using namespace simhost::display;
using simhost::note_api_call;

extern "C" {

XPLM_API XPLMWindowID XPLMCreateWindowEx(XPLMCreateWindow_t* params)
{
    note_api_call("XPLMCreateWindowEx");
    if (!params) {
        std::fprintf(stderr, "simhost: XPLMCreateWindowEx: null parameters\n");
        return nullptr;
    }
    // Read only what the caller's record holds: older records end at the refcon, newer ones
    // go past the fields this host knows.
    constexpr int MINIMUM = static_cast<int>(offsetof(XPLMCreateWindow_t, decorateAsFloatingWindow));
    int size = params->structSize;
    if (size < MINIMUM) {
        std::fprintf(stderr, "simhost: XPLMCreateWindowEx: structSize %d too small\n", size);
        return nullptr;
    }
    XPLMCreateWindow_t p {};
    p.decorateAsFloatingWindow = xplm_WindowDecorationNone;
    p.layer = xplm_WindowLayerFloatingWindows;
    std::memcpy(&p, params, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof p));
    if (p.layer < 0 || p.layer >= LAYERS) {
        std::fprintf(stderr, "simhost: XPLMCreateWindowEx: unknown layer %d, using floating\n",
                     p.layer);
        p.layer = xplm_WindowLayerFloatingWindows;
    }
    try {
        auto w = std::make_unique<Window>();
        w->id = reinterpret_cast<XPLMWindowID>(STATE.next_id);
        STATE.next_id += 0x10;
        w->owner = simhost::current_plugin();
        w->draw = p.drawWindowFunc;
        w->click = p.handleMouseClickFunc;
        w->right_click = p.handleRightClickFunc;
        w->key = p.handleKeyFunc;
        w->cursor = p.handleCursorFunc;
        w->wheel = p.handleMouseWheelFunc;
        w->refcon = p.refcon;
        w->decoration = p.decorateAsFloatingWindow;
        w->layer = p.layer;
        w->visible = p.visible != 0;
        w->rect = { p.left, p.top, p.right, p.bottom };
        XPLMWindowID id = w->id;
        STATE.order[static_cast<std::size_t>(w->layer)].push_back(id);
        STATE.windows.push_back(std::move(w));
        return id;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simhost: XPLMCreateWindowEx failed: %s\n", e.what());
        return nullptr;
    }
}

XPLM_API void XPLMDestroyWindow(XPLMWindowID window)
{
    note_api_call("XPLMDestroyWindow");
    if (!find_for("XPLMDestroyWindow", window))
        return;
    remove_window(window);
}

XPLM_API void XPLMGetWindowGeometry(XPLMWindowID window, int* outLeft, int* outTop, int* outRight,
                                    int* outBottom)
{
    note_api_call("XPLMGetWindowGeometry");
    Window* w = find_for("XPLMGetWindowGeometry", window);
    Rect r = w ? w->rect : Rect {};
    if (outLeft)
        *outLeft = r.left;
    if (outTop)
        *outTop = r.top;
    if (outRight)
        *outRight = r.right;
    if (outBottom)
        *outBottom = r.bottom;
}

XPLM_API void XPLMSetWindowGeometry(XPLMWindowID window, int left, int top, int right, int bottom)
{
    note_api_call("XPLMSetWindowGeometry");
    Window* w = find_for("XPLMSetWindowGeometry", window);
    if (!w)
        return;
    // The plug-in's own placement is not held to the resizing limits; only user drags are.
    w->rect = { left, top, right, bottom };
    sync_sizes_from_rect(*w);
}

XPLM_API void XPLMGetWindowGeometryOS(XPLMWindowID window, int* outLeft, int* outTop,
                                      int* outRight, int* outBottom)
{
    note_api_call("XPLMGetWindowGeometryOS");
    Window* w = find_for("XPLMGetWindowGeometryOS", window);
    Rect r = w ? w->os_rect.value_or(w->rect) : Rect {};
    if (outLeft)
        *outLeft = r.left;
    if (outTop)
        *outTop = r.top;
    if (outRight)
        *outRight = r.right;
    if (outBottom)
        *outBottom = r.bottom;
}

XPLM_API void XPLMSetWindowGeometryOS(XPLMWindowID window, int left, int top, int right, int bottom)
{
    note_api_call("XPLMSetWindowGeometryOS");
    Window* w = find_for("XPLMSetWindowGeometryOS", window);
    if (!w)
        return;
    w->os_rect = Rect { left, top, right, bottom };
    if (w->mode == xplm_WindowPopOut)
        w->rect = resized(w->rect, width(*w->os_rect), height(*w->os_rect));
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
    w->vr_size = std::pair { widthBoxels, heightBoxels };
    if (w->mode == xplm_WindowVR)
        w->rect = resized(w->rect, widthBoxels, heightBoxels);
}

XPLM_API int XPLMGetWindowIsVisible(XPLMWindowID window)
{
    note_api_call("XPLMGetWindowIsVisible");
    Window* w = find_for("XPLMGetWindowIsVisible", window);
    return w && w->visible ? 1 : 0;
}

XPLM_API void XPLMSetWindowIsVisible(XPLMWindowID window, int isVisible)
{
    note_api_call("XPLMSetWindowIsVisible");
    if (Window* w = find_for("XPLMSetWindowIsVisible", window))
        w->visible = isVisible != 0;
}

XPLM_API int XPLMWindowIsPoppedOut(XPLMWindowID window)
{
    note_api_call("XPLMWindowIsPoppedOut");
    Window* w = find_for("XPLMWindowIsPoppedOut", window);
    return w && w->mode == xplm_WindowPopOut ? 1 : 0;
}

XPLM_API int XPLMWindowIsInVR(XPLMWindowID window)
{
    note_api_call("XPLMWindowIsInVR");
    Window* w = find_for("XPLMWindowIsInVR", window);
    return w && w->mode == xplm_WindowVR ? 1 : 0;
}

XPLM_API void XPLMSetWindowResizingLimits(XPLMWindowID window, int minWidthBoxels,
                                          int minHeightBoxels, int maxWidthBoxels,
                                          int maxHeightBoxels)
{
    note_api_call("XPLMSetWindowResizingLimits");
    if (Window* w = find_for("XPLMSetWindowResizingLimits", window))
        w->limits = { minWidthBoxels, minHeightBoxels, maxWidthBoxels, maxHeightBoxels };
}

XPLM_API void XPLMSetWindowPositioningMode(XPLMWindowID window, XPLMWindowPositioningMode mode,
                                           int monitorIndex)
{
    note_api_call("XPLMSetWindowPositioningMode");
    if (Window* w = find_for("XPLMSetWindowPositioningMode", window))
        set_mode(*w, mode, monitorIndex);
}

XPLM_API void XPLMSetWindowTitle(XPLMWindowID window, const char* title)
{
    note_api_call("XPLMSetWindowTitle");
    Window* w = find_for("XPLMSetWindowTitle", window);
    if (!w)
        return;
    try {
        w->title = title ? title : "";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simhost: XPLMSetWindowTitle failed: %s\n", e.what());
    }
}

XPLM_API void XPLMTakeKeyboardFocus(XPLMWindowID window)
{
    note_api_call("XPLMTakeKeyboardFocus");
    if (window && !find_for("XPLMTakeKeyboardFocus", window))
        return;
    take_focus(window);
}

XPLM_API void XPLMBringWindowToFront(XPLMWindowID window)
{
    note_api_call("XPLMBringWindowToFront");
    if (Window* w = find_for("XPLMBringWindowToFront", window))
        bring_to_front(*w);
}

XPLM_API void XPLMGetScreenBoundsGlobal(int* outLeft, int* outTop, int* outRight, int* outBottom)
{
    note_api_call("XPLMGetScreenBoundsGlobal");
    const Rect& d = STATE.config.desktop;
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
    if (!callback)
        return;
    // A copy: the callback may call back into the host.
    auto monitors = STATE.config.full_screen_monitors;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i];
        callback(static_cast<int>(i), m.left, m.top, m.right, m.bottom, refcon);
    }
}

XPLM_API void XPLMGetAllMonitorBoundsOS(XPLMReceiveMonitorBoundsOS_f callback, void* refcon)
{
    note_api_call("XPLMGetAllMonitorBoundsOS");
    if (!callback)
        return;
    auto monitors = STATE.config.os_monitors;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i];
        callback(static_cast<int>(i), m.left, m.top, m.right, m.bottom, refcon);
    }
}

XPLM_API void XPLMGetMouseLocationGlobal(int* outX, int* outY)
{
    note_api_call("XPLMGetMouseLocationGlobal");
    if (outX)
        *outX = STATE.mouse_x;
    if (outY)
        *outY = STATE.mouse_y;
}

} // extern "C"

// ---- The host's interface ---------------------------------------------------------

namespace simhost::display {

bool init(const Config& config)
{
    STATE.config = config;
    STATE.vr_enabled = config.vr_enabled ? 1 : 0;
    STATE.desktop_view = desktop_view();
    STATE.view = STATE.desktop_view;
    const Rect& d = config.desktop;
    if (width(d) <= 0 || height(d) <= 0) {
        std::fprintf(stderr, "simhost: the desktop %d,%d,%d,%d (left, top, right, bottom) is empty\n",
                     d.left, d.top, d.right, d.bottom);
        return false;
    }
    if (config.opengl) {
        // Plug-ins look GL up in libGL.so.1 and may close their handle; the host's reference
        // keeps it mapped (and every pointer they saved valid) for the whole run.
        if (!dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD) &&
            !dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL))
            std::fprintf(stderr, "simhost: cannot load libGL.so.1 (%s); plug-ins will find no GL\n",
                         dlerror());
        if (!render::open_context())
            return false;
        int fw = width(d) + std::max(0, config.viewport_x);
        int fh = height(d) + std::max(0, config.viewport_y);
        STATE.desktop = render::Target::create(fw, fh);
        if (!STATE.desktop.valid()) {
            std::fprintf(stderr, "simhost: cannot set up OpenGL: no %dx%d framebuffer\n", fw, fh);
            render::close_context();
            return false;
        }
        STATE.desktop.bind();
    }
    publish_datarefs();
    return true;
}

void shutdown()
{
    unpublish_datarefs();
    for (const auto& w : STATE.windows)
        std::fprintf(stderr, "simhost: window %p (\"%s\") still open at shutdown\n", w->id,
                     w->title.c_str());
    // Framebuffers first, while the host still uses the context.
    STATE.windows.clear();
    STATE.desktop = render::Target();
    render::close_context();
    std::uintptr_t next_id = STATE.next_id; // ids stay unique across runs in one process
    STATE = State();
    STATE.next_id = next_id;
}

void draw_frame()
{
    const auto* g = render::gl();
    if (g) {
        STATE.desktop.bind();
        g->Disable(GL_SCISSOR_TEST);
        g->Viewport(0, 0, STATE.desktop.width(), STATE.desktop.height());
        g->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (int layer = 0; layer < LAYERS; ++layer) {
        auto ids = STATE.order[static_cast<std::size_t>(layer)]; // callbacks may reorder
        for (XPLMWindowID id : ids)
            draw_window(id);
    }
    STATE.view = STATE.desktop_view;
    if (g) {
        load_view(STATE.desktop_view);
        STATE.desktop.bind();
        g->Finish();
    }
}

void plugin_unloaded(XPLMPluginID plugin)
{
    std::vector<XPLMWindowID> left;
    for (const auto& w : STATE.windows)
        if (w->owner == plugin) {
            std::fprintf(stderr, "simhost: plug-in %d left window %p (\"%s\") behind\n", plugin,
                         w->id, w->title.c_str());
            left.push_back(w->id);
        }
    for (XPLMWindowID id : left)
        remove_window(id);
}

void mouse_move(int x, int y)
{
    STATE.mouse_x = x;
    STATE.mouse_y = y;
    STATE.cursor = xplm_CursorDefault;
    route(x, y, [&](Window& w, const Hit& where) {
        if (where.grab != Grab::Client || !w.cursor)
            return false;
        auto callback = w.cursor;
        void* refcon = w.refcon;
        CallingPlugin guard(w.owner);
        STATE.cursor = callback(w.id, x, y, refcon);
        return STATE.cursor != xplm_CursorDefault;
    });
}

void mouse_down(int x, int y)
{
    STATE.mouse_x = x;
    STATE.mouse_y = y;
    press(x, y);
}

void mouse_drag(int x, int y)
{
    STATE.mouse_x = x;
    STATE.mouse_y = y;
    drag(x, y);
}

void mouse_up(int x, int y)
{
    STATE.mouse_x = x;
    STATE.mouse_y = y;
    release(x, y);
}

void click(int x, int y)
{
    mouse_down(x, y);
    mouse_up(x, y);
}

void right_click(int x, int y)
{
    STATE.mouse_x = x;
    STATE.mouse_y = y;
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
    STATE.mouse_x = x;
    STATE.mouse_y = y;
    route(x, y, [&](Window& w, const Hit& where) {
        if (where.grab != Grab::Client)
            return true;
        if (!w.wheel)
            return false;
        auto callback = w.wheel;
        void* refcon = w.refcon;
        CallingPlugin guard(w.owner);
        return callback(w.id, x, y, axis, clicks, refcon) != 0;
    });
}

void window_mouse_down(XPLMWindowID window, int x, int y)
{
    STATE.capture = {};
    Window* w = find_for("window_mouse_down", window);
    if (!w || !w->visible)
        return;
    STATE.mouse_x = x;
    STATE.mouse_y = y;
    Rect rect = w->rect;
    call_click(w->click, *w, x, y, xplm_MouseDown); // may destroy the window
    if (find(window))
        STATE.capture = { Grab::Client, window, x, y, rect };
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
    callback(window, x, y, axis, clicks, refcon);
}

void press_key(unsigned char key, unsigned char virtual_key, int flags)
{
    // The host's bytes are plain (signed) char: codes above 0x7F arrive negative.
    auto k = static_cast<char>(key);
    auto vk = static_cast<char>(virtual_key);
    flags &= ~(xplm_DownFlag | xplm_UpFlag);
    if (STATE.focus)
        send_key(STATE.focus, k, flags | xplm_DownFlag, vk, 0);
    // The down message may have moved the focus; the release goes to whoever has it now.
    if (STATE.focus)
        send_key(STATE.focus, k, flags | xplm_UpFlag, vk, 0);
}

void user_close(XPLMWindowID window)
{
    if (Window* w = find_for("user_close", window))
        w->visible = false;
}

void user_pop_out(XPLMWindowID window)
{
    if (Window* w = find_for("user_pop_out", window))
        set_mode(*w, xplm_WindowPopOut, 0);
}

void set_vr_enabled(bool enabled)
{
    STATE.vr_enabled = enabled ? 1 : 0;
    if (enabled)
        return;
    // Leaving VR brings the windows that were in it back onto the desktop.
    for (auto& w : STATE.windows)
        if (w->mode == xplm_WindowVR) {
            w->mode = xplm_WindowPositionFree;
            w->target = render::Target();
        }
}

std::vector<XPLMWindowID> windows()
{
    std::vector<XPLMWindowID> ids;
    for (const auto& w : STATE.windows)
        ids.push_back(w->id);
    return ids;
}

std::optional<std::string> window_title(XPLMWindowID window)
{
    if (Window* w = find(window))
        return w->title;
    return std::nullopt;
}

std::optional<Rect> window_geometry(XPLMWindowID window)
{
    if (Window* w = find(window))
        return w->rect;
    return std::nullopt;
}

XPLMWindowID keyboard_focus() { return STATE.focus; }

XPLMCursorStatus cursor() { return STATE.cursor; }

std::optional<Rect> close_box(XPLMWindowID window)
{
    Window* w = find(window);
    if (!w || !has_host_frame(*w))
        return std::nullopt;
    return close_box_of(*w);
}

View published_view() { return STATE.view; }

namespace {

// Rows top first, as an image is stored.
std::vector<std::uint8_t> flipped(std::vector<std::uint8_t> rgb, int w, int h)
{
    auto row = static_cast<std::size_t>(w) * 3;
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(rgb.begin() + static_cast<std::ptrdiff_t>(row * y),
                         rgb.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)),
                         rgb.begin() + static_cast<std::ptrdiff_t>(row * (h - 1 - y)));
    return rgb;
}

bool save_target(const render::Target& target, int x, int y, int w, int h,
                 const std::filesystem::path& path)
{
    if (!render::gl() || !target.valid())
        return false;
    auto rgb = target.read_rgb(x, y, w, h);
    if (rgb.empty())
        return false;
    std::string error = write_png_rgb(path, w, h, flipped(std::move(rgb), w, h));
    if (!error.empty()) {
        std::fprintf(stderr, "simhost: cannot write screenshot %s: %s\n", path.c_str(),
                     error.c_str());
        return false;
    }
    return true;
}

std::optional<std::array<unsigned char, 3>> read_pixel(const render::Target& target, int x, int y)
{
    if (!render::gl() || !target.valid())
        return std::nullopt;
    auto rgb = target.read_rgb(x, y, 1, 1);
    if (rgb.size() != 3)
        return std::nullopt;
    return std::array<unsigned char, 3> { rgb[0], rgb[1], rgb[2] };
}

} // namespace

bool save_screenshot(const std::filesystem::path& path)
{
    const Rect& d = STATE.config.desktop;
    return save_target(STATE.desktop, STATE.config.viewport_x, STATE.config.viewport_y, width(d),
                       height(d), path);
}

std::optional<std::array<unsigned char, 3>> pixel(int x, int y)
{
    const Rect& d = STATE.config.desktop;
    if (!contains(d, x, y))
        return std::nullopt;
    return read_pixel(STATE.desktop, x - d.left + STATE.config.viewport_x,
                      y - d.bottom + STATE.config.viewport_y);
}

bool save_window_screenshot(XPLMWindowID window, const std::filesystem::path& path)
{
    Window* w = find(window);
    if (!w || w->on_desktop())
        return false;
    return save_target(w->target, 0, 0, w->target.width(), w->target.height(), path);
}

std::optional<std::array<unsigned char, 3>> window_pixel(XPLMWindowID window, int x, int y)
{
    Window* w = find(window);
    if (!w || w->on_desktop() || !w->target.valid())
        return std::nullopt;
    int tx = x - w->rect.left;
    int ty = y - (w->rect.top - w->target.height());
    return read_pixel(w->target, tx, ty);
}

} // namespace simhost::display
