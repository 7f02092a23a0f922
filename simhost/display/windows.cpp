// The window registry and the XPLMDisplay calls that create, destroy, show, name and order
// windows.
#include "simhost/display/windows.h"

#include "simhost/context.h"
#include "simhost/display/input.h"
#include "simhost/registries.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace simhost::display {
namespace {

// The windows vector owns the records, while the layer lists hold ids only. Each live window's id
// stands once, in the list of its own layer, so creating, raising and removing must keep the two
// in step. The records sit behind unique_ptr, so a Window* survives growth of the vector but not
// the removal of its window.
struct Registry {
    std::vector<std::unique_ptr<Window>> windows;         // creation order
    std::array<std::vector<XPLMWindowID>, LAYERS> order; // per layer, back to front
    // Starts above zero and grows by 0x10 per window, so no id equals the null that find()
    // rejects. The ids are plain numbers cast to a pointer type and must never be dereferenced.
    std::uintptr_t next_id = 0x51D0000;
};

Registry REGISTRY;

// The windows whose callbacks are running, innermost last.
std::vector<std::pair<XPLMWindowID, const char*>> RUNNING;

} // namespace

// Keeps the name's pointer, not a copy, so callers should pass a string literal or something else
// that outlives the guard.
InsideCallback::InsideCallback(XPLMWindowID id, const char* callback) { RUNNING.emplace_back(id, callback); }

// Pops whatever is last, which is this guard's entry only while guards end in the reverse order of
// their creation, as locals in nested scopes do.
InsideCallback::~InsideCallback() { RUNNING.pop_back(); }

const char* running_callback(XPLMWindowID id)
{
    // Searched from the back so that the innermost callback wins: if a window's draw callback
    // leads to its click callback, the click one is named. The entries hold ids, so they stay
    // harmless after the window itself is gone.
    for (auto it = RUNNING.rbegin(); it != RUNNING.rend(); ++it)
        if (it->first == id)
            return it->second;
    return nullptr;
}

Window* find(XPLMWindowID id)
{
    if (!id)
        return nullptr;
    for (auto& window : REGISTRY.windows)
        if (window->id == id)
            return window.get();
    return nullptr;
}

// For ids that come from a caller and ought to be live. Use find() where a vanished window is
// normal, such as after a callback.
Window* find_for(const char* function, XPLMWindowID id)
{
    Window* window = find(id);
    if (!window)
        simhost::report(fmt::format("{}: {} is not a live window", function, fmt::ptr(id)));
    return window;
}

const std::vector<std::unique_ptr<Window>>& all_windows() { return REGISTRY.windows; }

// The layer is used as an index unchecked, so it must lie from 0 to LAYERS - 1.
std::vector<XPLMWindowID> layer_order(int layer) { return REGISTRY.order[static_cast<std::size_t>(layer)]; }

void bring_to_front(Window& window)
{
    auto& layer = REGISTRY.order[static_cast<std::size_t>(window.layer)];
    // Erased before it is appended, so the id never stands twice in its layer: A, B, C with A
    // raised becomes B, C, A. Other layers are untouched, so a window cannot rise above its own
    // layer.
    std::erase(layer, window.id);
    layer.push_back(window.id);
}

// Does nothing to the registry when the id is unknown. Any Window* to this window dangles
// afterwards, so callers should hold on to the id instead.
void remove_window(XPLMWindowID id)
{
    for (auto& layer : REGISTRY.order)
        std::erase(layer, id);
    // Input lets go of the id while the window's record still exists; the record is destroyed on
    // the next line.
    forget_window(id);
    std::erase_if(REGISTRY.windows, [&](const auto& w) { return w->id == id; });
}

void clear_windows()
{
    // Assigning a fresh Registry would also restart the counter, and an id kept from an earlier
    // run could then match a new window. The counter is therefore carried over.
    std::uintptr_t next_id = REGISTRY.next_id;
    REGISTRY = Registry();
    REGISTRY.next_id = next_id;
}

// Returns a copy of the ids, so the caller can create or destroy windows while going through them.
std::vector<XPLMWindowID> windows()
{
    std::vector<XPLMWindowID> ids;
    for (const auto& w : REGISTRY.windows)
        ids.push_back(w->id);
    return ids;
}

std::optional<std::string> window_title(XPLMWindowID window)
{
    if (Window* w = find(window))
        return w->title;
    return std::nullopt;
}

std::optional<XPLMWindowID> window_titled(std::string_view prefix)
{
    // Goes in creation order, so the oldest match wins. An empty prefix matches the first window,
    // titled or not.
    for (auto window : windows())
        if (window_title(window).value_or("").starts_with(prefix))
            return window;
    return std::nullopt;
}

std::optional<Rect> window_geometry(XPLMWindowID window)
{
    if (Window* w = find(window))
        return w->rect;
    return std::nullopt;
}

// Only hides the window, as its close button would: it stays registered, keeps its place in its
// layer and can be shown again until its owner destroys it.
void user_close(XPLMWindowID window)
{
    if (Window* w = find_for("user_close", window))
        w->visible = false;
}

} // namespace simhost::display

using namespace simhost::display;
using simhost::note_api_call;

extern "C" {

XPLM_API XPLMWindowID XPLMCreateWindowEx(XPLMCreateWindow_t* params)
{
    note_api_call("XPLMCreateWindowEx");
    if (!params) {
        simhost::report("XPLMCreateWindowEx: null parameters");
        return nullptr;
    }
    // Read only what the caller's record holds: older records end at the refcon, newer ones
    // go past the fields this host knows.
    constexpr int MINIMUM = static_cast<int>(offsetof(XPLMCreateWindow_t, decorateAsFloatingWindow));
    int size = params->structSize;
    // A record must reach at least up to decorateAsFloatingWindow; anything shorter, including a
    // zero or negative size, is refused before any other field is read.
    if (size < MINIMUM) {
        simhost::report(fmt::format("XPLMCreateWindowEx: structSize {} too small", size));
        return nullptr;
    }
    XPLMCreateWindow_t p {};
    // Defaults for the fields a short record does not reach. They must be set before the copy,
    // which overwrites just as many bytes as the caller declared, up to the size of p.
    p.decorateAsFloatingWindow = xplm_WindowDecorationNone;
    p.layer = xplm_WindowLayerFloatingWindows;
    std::memcpy(&p, params, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof p));
    // The layer picks an entry of the order array below, so an out-of-range value has to be
    // replaced before it is used.
    if (p.layer < 0 || p.layer >= LAYERS) {
        simhost::report(fmt::format("XPLMCreateWindowEx: unknown layer {}, using floating", p.layer));
        p.layer = xplm_WindowLayerFloatingWindows;
    }
    // The caller is a plug-in behind a C interface, so an exception from an allocation must not
    // leave this function; it becomes a null id.
    try {
        auto w = std::make_unique<Window>();
        w->id = reinterpret_cast<XPLMWindowID>(REGISTRY.next_id);
        REGISTRY.next_id += 0x10;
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
        // Taken before the move below, which leaves w empty.
        XPLMWindowID id = w->id;
        // The end of the list is the front, so a new window opens on top of the others in its
        // layer.
        REGISTRY.order[static_cast<std::size_t>(w->layer)].push_back(id);
        REGISTRY.windows.push_back(std::move(w));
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
    // Destroying a window inside its own callback is reported but still carried out. The guard's
    // entry stays until that callback returns.
    if (const char* callback = running_callback(window))
        simhost::report(fmt::format("XPLMDestroyWindow: window {} destroyed inside its own {} callback",
                                    fmt::ptr(window), callback));
    remove_window(window);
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
    // Any nonzero value shows the window. Its place in the layer does not change, so showing it
    // does not raise it.
    if (Window* w = find_for("XPLMSetWindowIsVisible", window))
        w->visible = isVisible != 0;
}

XPLM_API void XPLMSetWindowResizingLimits(XPLMWindowID window, int minWidthBoxels,
                                          int minHeightBoxels, int maxWidthBoxels,
                                          int maxHeightBoxels)
{
    note_api_call("XPLMSetWindowResizingLimits");
    // Stored as given; the window's present rectangle is not adjusted to fit.
    if (Window* w = find_for("XPLMSetWindowResizingLimits", window))
        w->limits = { minWidthBoxels, minHeightBoxels, maxWidthBoxels, maxHeightBoxels };
}

XPLM_API void XPLMSetWindowTitle(XPLMWindowID window, const char* title)
{
    note_api_call("XPLMSetWindowTitle");
    Window* w = find_for("XPLMSetWindowTitle", window);
    if (!w)
        return;
    try {
        // A std::string cannot be built from a null pointer, so a null title becomes an empty one.
        // The copy may allocate, hence the try.
        w->title = title ? title : "";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simhost: XPLMSetWindowTitle failed: %s\n", e.what());
    }
}

XPLM_API void XPLMBringWindowToFront(XPLMWindowID window)
{
    note_api_call("XPLMBringWindowToFront");
    if (Window* w = find_for("XPLMBringWindowToFront", window))
        bring_to_front(*w);
}

} // extern "C"
