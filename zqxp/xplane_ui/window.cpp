/*
 * Ties a host window to a tree of widgets: places it in the simulator, on the desktop or in VR,
 * holds it to the size the root widget asks for, and passes host events to the widgets. Window is
 * the owner's handle, whose methods borrow the shared WindowInternal and forward to it. Host
 * callbacks reach the same state through a weak handle, and the answers to clicks and keys are
 * evaluated after that borrow has ended, so that their actions can use the window again. Changes
 * of placement set m_layout_changed, which recompute_layout clears once the root has been laid
 * out.
 */
#include "zqxp/xplane_ui/window.h"

#include "support/contract.h"
#include "support/log.h"
#include "zqxp/gl_loader.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zqxp::xplane_ui::window {
namespace {

using State = support::Shared<WindowInternal>;
using WeakState = support::Weak<WindowInternal>;

// Callers add and subtract in 64 bits and narrow here, so an edge stops at the 32-bit limit
// instead of wrapping: left 2147483000 plus width 1000 gives 2147483647.
std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// The rectangle keeping left and top, with this size.
RectI32 sized_from_top_left(const RectI32& r, std::uint32_t width, std::uint32_t height)
{
    // The y axis points up, so the bottom is the top minus the height: left 100, top 600 and a
    // size of 300 x 200 give right 400 and bottom 400.
    return { r.left, r.top, saturate(std::int64_t { r.left } + width), saturate(std::int64_t { r.top } - height) };
}

// The placement grown to at least the minimum, to the right and downwards.
WindowPosition at_least(const WindowPosition& position, SizeU32 minimum)
{
    // Left and top stay put, and an edge moves only if the rectangle is too small. With left 0,
    // top 500, right 100, bottom 450 and a minimum of 200 x 80, right becomes 200 and bottom
    // min(450, 420) = 420.
    auto grow = [&](RectI32 r) {
        r.right = std::max(r.right, saturate(std::int64_t { r.left } + minimum.width));
        r.bottom = std::min(r.bottom, saturate(std::int64_t { r.top } - minimum.height));
        return r;
    };
    if (auto* s = std::get_if<WindowPosition::Simulator>(&position.value))
        return WindowPosition::Simulator { grow(s->rect) };
    if (auto* o = std::get_if<WindowPosition::Os>(&position.value))
        return WindowPosition::Os { grow(o->rect) };
    // A VR placement has a size but no position, so each dimension is simply raised to its
    // minimum.
    const SizeU32 size = std::get<WindowPosition::Vr>(position.value).size;
    return WindowPosition::Vr { { std::max(size.width, minimum.width), std::max(size.height, minimum.height) } };
}

// A failed borrow here means the owner called into a window that is in the middle of another call,
// which breaks the contract. Callers still test the result, and on an empty one do nothing or
// return a default.
std::optional<support::RefMut<WindowInternal>> borrow_mut(const State& state)
{
    auto s = state.try_borrow_mut();
    if (!s)
        QVX_CONTRACT_BROKEN("window {} is already in use", state.identity());
    return s;
}

// The reading counterpart of borrow_mut: it fails while the state is borrowed for change.
std::optional<support::Ref<WindowInternal>> borrow(const State& state)
{
    auto s = state.try_borrow();
    if (!s)
        QVX_CONTRACT_BROKEN("window {} is already in use for change", state.identity());
    return s;
}

// A host callback reaches the state through its weak handle. A window already released
// answers nothing; one already in use (a host call of ours that calls back at once) answers
// nothing either, with a DEBUG line: a callback must never abort the simulator.
std::optional<support::RefMut<WindowInternal>> state_for_change(const WeakState& weak, const char* what)
{
    auto state = weak.lock();
    if (!state)
        return std::nullopt;
    auto borrowed = state->try_borrow_mut();
    if (!borrowed)
        QVX_DEBUG("Window busy; ignoring its {} callback", what);
    return borrowed;
}

// For callbacks whose WindowInternal method is const: draw, key, cursor and mouse wheel. They can
// still change widgets, because each widget is borrowed separately from the window's state.
std::optional<support::Ref<WindowInternal>> state_for_reading(const WeakState& weak, const char* what)
{
    auto state = weak.lock();
    if (!state)
        return std::nullopt;
    auto borrowed = state->try_borrow();
    if (!borrowed)
        QVX_DEBUG("Window busy; ignoring its {} callback", what);
    return borrowed;
}

// Evaluates a click's answer once the state is let go, then lays the window out when the
// click's actions changed anything.
bool finish_click(const WeakState& weak, UIHandlerResponse response)
{
    // No borrow is held here, so an action may call the Window's own methods. The state is looked
    // up again afterwards because the action may have released the window; then the layout step is
    // skipped.
    const bool consumed = std::move(response).evaluate();
    if (auto state = state_for_change(weak, "click"); state && (*state)->has_layout_changed())
        (*state)->recompute_layout();
    return consumed;
}

// The lambdas capture the weak handle by value. The state holds the host window, so strong handles
// in the callbacks given to that window could keep the state alive through itself.
HostCallbacks callbacks_for(const WeakState& weak)
{
    HostCallbacks callbacks;
    callbacks.draw = [weak] {
        if (auto state = state_for_reading(weak, "draw"))
            (*state)->on_draw();
    };
    auto click = [weak](WindowInternal::Button button, const char* what) {
        return [weak, button, what](int x, int y, MouseStatus status) {
            // The response is declared outside the if so that it outlives the borrow, which ends
            // with the if statement. If the window was busy or gone it stays empty, and the click
            // is reported as not consumed.
            std::optional<UIHandlerResponse> response;
            if (auto state = state_for_change(weak, what))
                response.emplace((*state)->on_click(button, x, y, status));
            return response && finish_click(weak, std::move(*response));
        };
    };
    callbacks.left_click = click(WindowInternal::Button::Left, "left click");
    callbacks.right_click = click(WindowInternal::Button::Right, "right click");
    callbacks.key = [weak](std::uint8_t key, int flags, std::uint8_t virtual_key, bool losing_focus) {
        // Released before evaluation in the same way as a click. Unlike a click, a key does not
        // lay the window out here: a widget's changed layout stays marked until the owner has it
        // laid out.
        std::optional<UIHandlerResponse> response;
        if (auto state = state_for_reading(weak, "key"))
            response.emplace((*state)->on_key_press(key, flags, virtual_key, losing_focus));
        if (response)
            (void)std::move(*response).evaluate(); // the host is not told whether a key was taken
    };
    callbacks.cursor = [weak](int x, int y) -> XPLMCursorStatus {
        if (auto state = state_for_reading(weak, "cursor"))
            return (*state)->on_cursor(x, y);
        return xplm_CursorDefault;
    };
    callbacks.mouse_wheel = [weak](int x, int y, int /*axis*/, int clicks) {
        if (auto state = state_for_reading(weak, "mouse wheel"))
            return (*state)->on_mouse_wheel(x, y, clicks);
        return false;
    };
    return callbacks;
}

} // namespace

// ---- Window -----------------------------------------------------------------------------

Window Window::create_with_decoration_and_layer(int decoration, int layer, SharedWidget root)
{
    return create_with_decoration_and_layer(xplm_window_host(), decoration, layer, std::move(root));
}

Window Window::create_with_decoration_and_layer(WindowHost& host, int decoration, int layer, SharedWidget root)
{
    // The state has to exist before the host window, because the callbacks need a weak handle to
    // it.
    State state = State::make(host, std::move(root));
    bool vr = false;
    // If the setting cannot be read, the error is logged and the window starts outside VR.
    if (auto enabled = host.vr_enabled())
        vr = *enabled;
    else
        QVX_ERROR("Error opening dataref sim/graphics/VR/enabled: {}", enabled.error().full());

    // This borrow lasts until the function returns, so a callback the host makes during the setup
    // finds the window busy and is ignored.
    auto s = state.try_borrow_mut(); // new: nobody else holds it
    WindowInternal& w = **s;
    w.m_host_window = host.create_window(callbacks_for(state.downgrade()), decoration, layer);
    // Set here as well because set_position returns before setting any limits when centring leaves
    // the placement as it was.
    w.update_resize_limits(w.root_constraints());
    w.set_window_centered();
    if (auto root = borrow_widget_mut(w.m_root))
        (*root)->set_bounds(w.xplm_window().geometry());
    // Comes after centring, so that enter_vr saves the centred rectangle and exit_vr has a
    // sensible place to return to.
    if (vr)
        w.enter_vr();
    return Window(state);
}

// The handler gets the keys that arrive while no widget holds the keyboard focus, Tab and
// Shift+Tab excepted. Until one is set, such keys are answered NotHandled.
void Window::set_keyboard_handler(KeyHandler handler)
{
    if (auto s = borrow_mut(m_state))
        (*s)->set_keyboard_handler(std::move(handler));
}

SizeConstraints Window::get_size_constraints() const
{
    if (auto s = borrow(m_state))
        return (*s)->root_constraints();
    return {};
}

void Window::set_window_centered()
{
    if (auto s = borrow_mut(m_state))
        (*s)->set_window_centered();
}

void Window::update_resize_limits(SizeConstraints constraints)
{
    if (auto s = borrow_mut(m_state))
        (*s)->update_resize_limits(constraints);
}

void Window::set_title(std::string_view title)
{
    auto s = borrow_mut(m_state);
    if (!s)
        return;
    // A title the host refuses is only logged; the window stays usable.
    if (auto set = (*s)->xplm_window().set_title(title); !set)
        QVX_ERROR("Error setting window title: {}", set.error().message());
}

void Window::bring_to_front()
{
    if (auto s = borrow_mut(m_state))
        (*s)->xplm_window().bring_to_front();
}

void Window::enter_vr()
{
    if (auto s = borrow_mut(m_state))
        (*s)->enter_vr();
}

void Window::exit_vr()
{
    if (auto s = borrow_mut(m_state))
        (*s)->exit_vr();
}

bool Window::is_visible() const
{
    if (auto s = borrow(m_state))
        return (*s)->xplm_window().is_visible();
    return false;
}

void Window::set_visible(bool visible)
{
    if (auto s = borrow_mut(m_state))
        (*s)->xplm_window().set_visible(visible);
}

void Window::set_position(const WindowPosition& position)
{
    if (auto s = borrow_mut(m_state))
        (*s)->set_position(position);
}

WindowPosition Window::get_position() const
{
    if (auto s = borrow(m_state))
        return (*s)->get_position();
    // With the state in use there is no placement to report, so the caller gets a default
    // simulator rectangle, not the real position.
    return WindowPosition::Simulator {};
}

bool Window::has_layout_changed() const
{
    if (auto s = borrow(m_state))
        return (*s)->has_layout_changed();
    return false;
}

void Window::recompute_layout()
{
    if (auto s = borrow_mut(m_state))
        (*s)->recompute_layout();
}

bool Window::resize_check()
{
    if (auto s = borrow_mut(m_state))
        return (*s)->resize_check();
    return false;
}

void Window::set_keyboard_focus_to_widget(const SharedWidget& widget)
{
    if (auto s = borrow_mut(m_state))
        (*s)->set_keyboard_focus_to_widget(widget);
}

void Window::font_changed()
{
    auto s = borrow_mut(m_state);
    if (!s)
        return;
    // Only tells the widgets. Nothing is laid out here; the owner finds out through
    // has_layout_changed whether sizes were affected.
    if (auto root = borrow_widget_mut((*s)->root()))
        (*root)->font_changed();
}

// ---- WindowInternal: placing and layout -------------------------------------------------

WindowInternal::WindowInternal(WindowHost& host, SharedWidget root)
    : m_host(&host)
    , m_root(std::move(root))
    , m_key_handler([](char32_t, int, std::uint8_t) { return UIHandlerResponse::not_handled(); })
{
}

SizeConstraints WindowInternal::root_constraints() const
{
    // If the root is in use, default constraints are returned, so callers must not hold a mutable
    // borrow of the root across this call.
    if (auto root = borrow_widget(m_root))
        return (*root)->get_size_constraints();
    return {};
}

WindowPosition WindowInternal::current_placement() const
{
    const HostWindow& host = xplm_window();
    // VR is tested first, then popped out, and the geometry is read with the call that belongs to
    // that mode. set_position relies on the same three cases to see whether the mode has to
    // change.
    if (host.is_in_vr())
        return WindowPosition::Vr { host.geometry_vr() };
    if (host.is_popped_out())
        return WindowPosition::Os { host.geometry_os() };
    return WindowPosition::Simulator { host.geometry() };
}

WindowPosition WindowInternal::get_position() const { return current_placement(); }

void WindowInternal::update_resize_limits(SizeConstraints c)
{
    // An axis that cannot grow gets its minimum as its maximum too, which fixes it. A minimum of
    // 300 x 200 that grows only sideways allows widths from 300 to MAX_WINDOW_SIZE and a height of
    // exactly 200.
    const SizeU32 maximum { c.can_grow_x ? MAX_WINDOW_SIZE : c.min_size.width,
                            c.can_grow_y ? MAX_WINDOW_SIZE : c.min_size.height };
    xplm_window().set_resizing_limits(c.min_size, maximum);
}

void WindowInternal::set_position(const WindowPosition& wanted)
{
    const SizeConstraints constraints = root_constraints();
    const WindowPosition current = current_placement();
    const WindowPosition position = at_least(wanted, constraints.min_size);
    // Compared after growing to the minimum, so asking for less than the minimum while already at
    // it neither calls the host nor marks the layout.
    if (position == current)
        return;
    HostWindow& host = xplm_window();
    if (auto* s = std::get_if<WindowPosition::Simulator>(&position.value)) {
        // The mode is switched only when it differs, and before the geometry is set, since each
        // mode has its own geometry call.
        if (host.is_in_vr() || host.is_popped_out())
            host.set_positioning_mode(POSITIONING_FREE, 0);
        host.set_geometry(s->rect);
    } else if (auto* o = std::get_if<WindowPosition::Os>(&position.value)) {
        if (!host.is_popped_out())
            host.set_positioning_mode(POSITIONING_POP_OUT, 0);
        host.set_geometry_os(o->rect);
    } else {
        if (!host.is_in_vr())
            host.set_positioning_mode(POSITIONING_VR, 0);
        host.set_geometry_vr(std::get<WindowPosition::Vr>(position.value).size);
    }
    update_resize_limits(constraints);
    // recompute_layout also comes through here, which is why it clears this flag only at its end.
    m_layout_changed = true;
}

void WindowInternal::set_window_centered()
{
    // Grown before centring, because growth goes right and down. A window 100 wide centred on x =
    // 500 starts at 450; widened to 300 afterwards, it would be centred on 600.
    const WindowPosition grown = at_least(current_placement(), root_constraints().min_size);
    set_position(grown.centered_on_monitor(m_host->screens()));
}

void WindowInternal::enter_vr()
{
    HostWindow& host = xplm_window();
    if (host.is_popped_out())
        return;
    QVX_TRACE("Window is entering VR");
    // Saved before the mode changes, so that it is the simulator rectangle exit_vr puts back. A
    // popped-out window has already returned above and is left alone.
    m_pre_vr = host.geometry();
    m_layout_changed = true;
    host.set_positioning_mode(POSITIONING_VR, -1);
}

void WindowInternal::exit_vr()
{
    HostWindow& host = xplm_window();
    if (host.is_popped_out())
        return;
    QVX_TRACE("Window is exiting VR");
    m_layout_changed = true;
    host.set_positioning_mode(POSITIONING_FREE, 0);
    // Without a saved rectangle the window is centred instead. The limits are set afterwards in
    // both cases, since set_geometry does not touch them and centring may return early.
    if (m_pre_vr)
        host.set_geometry(*m_pre_vr);
    else
        set_window_centered();
    update_resize_limits(root_constraints());
}

bool WindowInternal::has_layout_changed() const
{
    if (m_layout_changed)
        return true;
    // A root that cannot be borrowed counts as unchanged.
    auto root = borrow_widget(m_root);
    return root && (*root)->has_layout_changed();
}

void WindowInternal::recompute_layout()
{
    const WindowPosition current = current_placement();
    SizeU32 size;
    if (auto* vr = std::get_if<WindowPosition::Vr>(&current.value))
        size = vr->size;
    else if (auto* s = std::get_if<WindowPosition::Simulator>(&current.value))
        size = s->rect.size();
    else
        size = std::get<WindowPosition::Os>(current.value).rect.size();

    const SizeConstraints c = root_constraints();
    // A growing axis keeps the window's size unless it is below the minimum; a fixed one takes the
    // minimum exactly. A 400 x 250 window with a minimum of 300 x 200 that grows only sideways
    // becomes 400 x 200.
    const SizeU32 wanted { c.can_grow_x ? std::max(size.width, c.min_size.width) : c.min_size.width,
                           c.can_grow_y ? std::max(size.height, c.min_size.height) : c.min_size.height };
    if (wanted != size) {
        if (std::holds_alternative<WindowPosition::Vr>(current.value))
            set_position(WindowPosition::Vr { wanted });
        else if (auto* s = std::get_if<WindowPosition::Simulator>(&current.value))
            set_position(WindowPosition::Simulator { sized_from_top_left(s->rect, wanted.width, wanted.height) });
        else
            set_position(WindowPosition::Os {
                sized_from_top_left(std::get<WindowPosition::Os>(current.value).rect, wanted.width, wanted.height) });
        // The root's bounds are in the coordinates of geometry(), also for a desktop or VR
        // placement, so the corner is read from there and the wanted size applied to it. The root
        // is borrowed only now because set_position borrows it itself to read the constraints.
        if (auto root = borrow_widget_mut(m_root))
            (*root)->set_bounds(sized_from_top_left(xplm_window().geometry(), wanted.width, wanted.height));
    }
    if (auto root = borrow_widget_mut(m_root))
        (*root)->recompute_layout();
    // Cleared after set_position, which may have set it again during this very pass.
    m_layout_changed = false;
    update_resize_limits(c);
}

bool WindowInternal::resize_check()
{
    HostWindow& host = xplm_window();
    const RectI32 geometry = host.geometry();
    auto root = borrow_widget_mut(m_root);
    if (!root)
        return false;
    // Laid out first so that the constraints read next reflect the widgets' latest changes.
    if ((*root)->has_layout_changed())
        (*root)->recompute_layout();
    const SizeConstraints c = (*root)->get_size_constraints();
    // A fixed axis must match exactly, a growing one only reach the minimum: at a minimum width of
    // 300, a width of 320 passes if the axis can grow and is cut back to 300 if not.
    const bool width_ok = c.can_grow_x ? geometry.width() >= c.min_size.width : geometry.width() == c.min_size.width;
    const bool height_ok =
        c.can_grow_y ? geometry.height() >= c.min_size.height : geometry.height() == c.min_size.height;
    RectI32 corrected = geometry;
    if (!width_ok)
        corrected.right = saturate(std::int64_t { corrected.left } + c.min_size.width);
    if (!height_ok)
        corrected.bottom = saturate(std::int64_t { corrected.top } - c.min_size.height);
    // The host is called directly, not through set_position, because the root is still borrowed
    // here and set_position would need to borrow it again.
    if (corrected != geometry)
        host.set_geometry(corrected);
    // Position counts as well as size: dragging the window from left 100 to 150 changes the
    // bounds, and the widgets have to follow. True tells the caller that a layout pass is due.
    if (corrected == m_bounds)
        return false;
    (*root)->set_bounds(corrected);
    // on_draw passes this rectangle to the root as the visible area, so it must stay equal to the
    // bounds just given to the root.
    m_bounds = corrected;
    m_layout_changed = true;
    return true;
}

void WindowInternal::set_keyboard_focus_to_widget(const SharedWidget& widget)
{
    xplm_window().take_keyboard_focus();
    // The old holder lets go before the new one is given the focus; in the other order, clearing
    // through the root could take it from the new widget. This borrow ends with the if, so the
    // widget below may be the root itself. One that accepts no focus leaves the window with none.
    if (auto root = borrow_widget_mut(m_root); root && (*root)->has_keyboard_focus())
        (*root)->remove_keyboard_focus();
    if (auto w = borrow_widget_mut(widget); w && (*w)->accepts_keyboard_focus())
        (*w)->give_keyboard_focus();
}

// ---- WindowInternal: events -------------------------------------------------------------

void WindowInternal::find_click_target(const SharedWidget& root, std::int32_t x, std::int32_t y,
                                       std::vector<SharedWidget>& targets)
{
    if (auto r = borrow_widget_mut(root))
        (*r)->find_mouse_targets(x, y, targets);
    // The root goes in last, as the fallback after the targets it found, so the list is never
    // empty.
    targets.push_back(root);
}

UIHandlerResponse WindowInternal::on_click(Button button, std::int32_t x, std::int32_t y, MouseStatus status)
{
    // Each button has its own capture: the widget that handled the press gets the drags and the
    // release, even when the pointer has left it. A text field's mouse selection depends on this.
    // If that widget is gone, or none took the press, the target is searched for again.
    WeakWidget& captured = m_captured[button == Button::Left ? 0 : 1];
    std::vector<SharedWidget> targets;
    if (status == MouseStatus::Down)
        captured = {};
    else if (auto target = captured.lock())
        targets.push_back(*target);
    if (targets.empty())
        find_click_target(m_root, x, y, targets);
    // The capture ends before the release is delivered; the strong handle in targets still reaches
    // the widget.
    if (status == MouseStatus::Up)
        captured = {};

    for (const SharedWidget& target : targets) {
        if (button == Button::Left) {
            // The decision is kept in a flag so that the reading borrow ends before
            // set_keyboard_focus_to_widget borrows the same widget for change. Focus moves before
            // the click is delivered, so a target that then answers NotHandled keeps it unless a
            // later target takes it.
            bool move_focus = false;
            if (auto t = borrow_widget(target))
                move_focus = !(*t)->has_keyboard_focus() && (*t)->accepts_keyboard_focus();
            if (move_focus)
                set_keyboard_focus_to_widget(target);
        }
        auto t = borrow_widget_mut(target);
        if (!t)
            continue;
        UIHandlerResponse response =
            button == Button::Left ? (*t)->left_click(x, y, status) : (*t)->right_click(x, y, status);
        if (response.kind() == UIHandlerResponse::Kind::NotHandled)
            continue;
        if (status == MouseStatus::Down)
            captured = target.downgrade();
        // Returned unevaluated, because the window and the target are still borrowed here;
        // finish_click runs it once both are free.
        return response;
    }
    return UIHandlerResponse::not_handled();
}

UIHandlerResponse WindowInternal::on_key_press(char32_t key, int flags, std::uint8_t virtual_key,
                                               bool losing_focus) const
{
    auto root = borrow_widget_mut(m_root);
    if (!root)
        return UIHandlerResponse::not_handled();
    if (losing_focus && (*root)->has_keyboard_focus()) {
        (*root)->remove_keyboard_focus();
        return UIHandlerResponse::handled();
    }
    // Masks out the other bits, such as key down, so that the modifiers can be compared as a
    // whole. Tab with Control or Option is therefore treated as an ordinary key.
    const int modifiers = flags & (KEY_FLAG_SHIFT | KEY_FLAG_OPTION | KEY_FLAG_CONTROL);
    if (virtual_key == VK_TAB && (modifiers == 0 || modifiers == KEY_FLAG_SHIFT)) {
        // The focus moves on key down only; other Tab events are still answered Handled, so no
        // widget sees half a key stroke.
        if (flags & KEY_FLAG_DOWN) {
            // Off the end, the second step starts again from the other end.
            auto step = [&] {
                return modifiers == 0 ? (*root)->next_keyboard_focus() : (*root)->previous_keyboard_focus();
            };
            if (!step())
                (void)step();
        }
        return UIHandlerResponse::handled();
    }
    if ((*root)->has_keyboard_focus())
        return (*root)->key_press(key, flags, virtual_key);
    // The handler runs while the window and its root are borrowed, so work that touches either
    // belongs in the deferred action of its response.
    return m_key_handler(key, flags, virtual_key);
}

void WindowInternal::on_draw() const
{
    if (auto root = borrow_widget(m_root))
        (*root)->draw(m_bounds);
    // The widgets leave their last buffers bound; the simulator's own drawing after us (and
    // other plug-ins' client-side arrays) must not read through them.
    const auto& gl = gl_loader::gl();
    // The loaded function pointer can be null, and then there is nothing to call.
    if (gl.glBindBuffer) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

CursorStatus WindowInternal::on_cursor(std::int32_t x, std::int32_t y) const
{
    auto root = borrow_widget_mut(m_root);
    if (!root)
        return xplm_CursorDefault;
    // The root is asked even when the pointer is outside its bounds, and is told so through the
    // flag.
    const bool inside = (*root)->get_bounds().contains(x, y);
    return (*root)->handle_cursor(x, y, inside);
}

bool WindowInternal::on_mouse_wheel(std::int32_t x, std::int32_t y, std::int32_t clicks) const
{
    auto root = borrow_widget_mut(m_root);
    return root && (*root)->scroll(x, y, clicks);
}

} // namespace zqxp::xplane_ui::window
