// The contracts every widget implements, and the rules containers follow.
//
// Index:
//   - shared vocabulary: rectangles, sizes, MouseStatus, CursorStatus, SizeConstraints
//   - the six interfaces and `Widget`, which combines them
//   - SharedWidget, and the child helpers containers use to route to their children
//
// Coordinates are the host window's (pixels, y upwards). A point is inside a rectangle only
// when strictly inside, so a point on an edge reaches no widget; two rectangles overlap only
// when their interiors do (`RectGeneric::contains`, `overlaps`).
//
// A widget is held through a `SharedWidget`. Operations that only look at a widget
// (`get_bounds`, `get_size_constraints`, `has_layout_changed`, `accepts_keyboard_focus`,
// `has_keyboard_focus`, `draw`) are const and run under a shared borrow; every other one
// under an exclusive borrow, held for that single call. A borrow that is refused means the
// widget is already in use further up the call stack: a defect of the caller, reported as a
// broken contract (support/contract.h), and the call is skipped.
//
// Layout is settled top-down. The window asks its root for its constraints, fits the host
// window to them and hands the root its rectangle; each container asks its children for
// theirs, calls `set_bounds` on every child, then `recompute_layout` on every child. A widget
// whose content changes so that its size may change (new text, a child added) marks its
// layout changed; the window finds the mark through `has_layout_changed` after every frame's
// `update` and every click, and lays the tree out again. A widget that keeps its mark in a
// `LayoutMark` (layout_mark.h) tells its containers at once, so a window whose widgets all do
// answers that question, and finds its size, without visiting them.
#pragma once

#include "support/shared.h"
#include "xplm-zq/xplm/display.h"
#include "xplm/sdk/xplm_sdk.h"
#include "zqgeometry/geometry/rect.h"
#include "zqgeometry/geometry/size.h"
#include "zqxp/xplane_ui/layout_mark.h"
#include "zqxp/xplane_ui/ui_handler_response.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqxp::xplane_ui {

using zqgeometry::geometry::RectF32;
using zqgeometry::geometry::RectI32;
using zqgeometry::geometry::SizeF32;
using zqgeometry::geometry::SizeU32;

// The mouse phase handed to click handlers: Down 0, Up 1, Drag 2.
using MouseStatus = xplm_zq::xplm::display::MouseStatus;
// The host's cursor status; 0 (xplm_CursorDefault) asks for the host's default cursor.
using CursorStatus = XPLMCursorStatus;

// Key flags as the host delivers them, low five bits only.
inline constexpr int KEY_FLAG_SHIFT = 1;
inline constexpr int KEY_FLAG_OPTION = 2;
inline constexpr int KEY_FLAG_CONTROL = 4;
inline constexpr int KEY_FLAG_DOWN = 8;
inline constexpr int KEY_FLAG_UP = 16;

struct SizeConstraints {
    SizeU32 min_size;        // the smallest size at which the widget shows its content
    bool can_grow_x = false; // it can make use of more width than its minimum
    bool can_grow_y = false; // and of more height

    bool operator==(const SizeConstraints&) const = default;
};

class Widget;
using SharedWidget = support::Shared<Widget>;
using WeakWidget = support::Weak<Widget>;

// What a widget shows, for tests that find widgets by what the user reads (a button by its
// label) and check texts: its kind, its text or label, the colour of that text, for a
// container the children it lays out, in order, and the parts it draws itself that are no
// widgets (a tab's label, a column of a line), each with its own rectangle. Fields left
// empty are not shown.
struct WidgetPart {
    std::string kind;
    RectI32 bounds;
    std::string text;
    std::optional<std::array<float, 3>> color;
};

struct WidgetDescription {
    std::string kind; // "button", "text", …; empty: named by its class
    std::string text;
    std::optional<std::array<float, 3>> color;
    std::vector<WidgetPart> parts;
    std::vector<SharedWidget> children;
};

class LayoutObject {
public:
    virtual ~LayoutObject() = default;
    // Stores the new rectangle; does not lay out (whoever sets bounds calls
    // `recompute_layout` next). A widget that tracks a layout-changed mark sets it exactly
    // when the rectangle differs from the stored one.
    virtual void set_bounds(RectI32 bounds) = 0;
    [[nodiscard]] virtual RectI32 get_bounds() const = 0;
    // From the current content.
    [[nodiscard]] virtual SizeConstraints get_size_constraints() const = 0;
    // The widget, or for a container any descendant, must be laid out again.
    [[nodiscard]] virtual bool has_layout_changed() const = 0;
    // Lays out within the current bounds (containers: their children too) and clears the
    // widget's own mark.
    virtual void recompute_layout() = 0;
    // The mark behind `has_layout_changed`, for a widget that keeps one in a LayoutMark (a
    // wrapper may answer the wrapped widget's); null, the default, for one that must be asked.
    // A widget answering a mark sets it (or touches it) whenever its size constraints or its
    // layout may have changed, and its `has_layout_changed` is the mark.
    [[nodiscard]] virtual LayoutMarkLink layout_mark() const { return {}; }
};

class KeyboardHandlingObject {
public:
    virtual ~KeyboardHandlingObject() = default;
    // The widget, or for a container some descendant, can take the keyboard focus.
    [[nodiscard]] virtual bool accepts_keyboard_focus() const = 0;
    // Takes the focus (containers: nothing; focus goes to leaves).
    virtual void give_keyboard_focus() = 0;
    // The widget, or for a container some descendant, holds the focus.
    [[nodiscard]] virtual bool has_keyboard_focus() const = 0;
    // The widget, or the descendant holding it, gives the focus up.
    virtual void remove_keyboard_focus() = 0;
    // One step forward inside this widget: true when the focus is now inside it, false when
    // it left (fell off the end) or the widget takes none. Default: `default_focus_step`.
    virtual bool next_keyboard_focus() { return default_focus_step(); }
    // The same, one step backward. Default: `default_focus_step`.
    virtual bool previous_keyboard_focus() { return default_focus_step(); }
    // A key for the widget holding the focus; widgets that take no focus answer NotHandled.
    virtual UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) = 0;

protected:
    // A leaf's step in either direction: no focus accepted, false; holding it, give it up
    // and answer false; otherwise take it and answer true. A widget that forwards the four
    // focus operations to one it wraps runs the same step over them.
    bool default_focus_step();
};

class CursorHandlingObject {
public:
    virtual ~CursorHandlingObject() = default;
    // Asked while the cursor moves over the window; `inside` tells whether the point is
    // inside this widget. A widget the cursor has just left gets one call with inside false.
    virtual CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside)
    {
        (void)x, (void)y, (void)inside;
        return xplm_CursorDefault;
    }
};

class RenderObject {
public:
    virtual ~RenderObject() = default;
    // Draws with OpenGL; `visible` is the part of the bounds that can be seen (for the root,
    // the window bounds). Changes no state.
    virtual void draw(RectI32 visible) const = 0;
    // Re-renders text and images after the UI scale changed.
    virtual void scale_factor_changed() = 0;
    // Re-renders text after the fonts were rebuilt.
    virtual void font_changed() = 0;
};

class MouseClickHandlingObject {
public:
    virtual ~MouseClickHandlingObject() = default;
    virtual UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status)
    {
        (void)x, (void)y, (void)status;
        return UIHandlerResponse::not_handled();
    }
    virtual UIHandlerResponse right_click(std::int32_t x, std::int32_t y, MouseStatus status)
    {
        (void)x, (void)y, (void)status;
        return UIHandlerResponse::not_handled();
    }
    // Appends the descendants under the point that may take the click, deepest first, each
    // branch ending with the direct child; a container never appends itself. The window
    // offers the click to the targets in that order, then to the root.
    virtual void find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets)
    {
        (void)x, (void)y, (void)targets;
    }
};

class ScrollActionHandler {
public:
    virtual ~ScrollActionHandler() = default;
    // A wheel event at the point, positive clicks for wheel-up; true when consumed.
    virtual bool scroll(std::int32_t x, std::int32_t y, std::int32_t clicks)
    {
        (void)x, (void)y, (void)clicks;
        return false;
    }
};

// Every element of a toolkit window. An operation without a default above must be written
// by each widget.
class Widget : public LayoutObject,
               public KeyboardHandlingObject,
               public CursorHandlingObject,
               public RenderObject,
               public MouseClickHandlingObject,
               public ScrollActionHandler {
public:
    // Once per frame, before drawing, for live content (values, carets, timers).
    virtual void update(RectI32 visible) { (void)visible; }
    // Fills what the widget shows (see WidgetDescription); changes no state.
    virtual void describe(WidgetDescription& out) const { (void)out; }
};

// Borrowing a widget; a refusal is reported as a broken contract and answers nothing.
[[nodiscard]] std::optional<support::Ref<Widget>> borrow_widget(const SharedWidget& widget);
[[nodiscard]] std::optional<support::RefMut<Widget>> borrow_widget_mut(const SharedWidget& widget);

// The container rules every container follows, for one child at a time:

// Drawn only when its bounds overlap the visible rectangle, with the intersection as its
// visible rectangle.
void draw_child(const SharedWidget& child, RectI32 visible);
// When the child's bounds strictly contain the point: the child's own targets, then the
// child; answers whether it contained the point.
bool add_child_targets(const SharedWidget& child, std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets);

} // namespace zqxp::xplane_ui
