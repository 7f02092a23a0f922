/*
 * Puts a coloured round panel behind one widget and passes calls through to it, growing or
 * shrinking rectangles by INSET on the way. Each call borrows the wrapped widget first and falls
 * back to a neutral answer when that fails. `known()` keeps the widget's size constraints and
 * layout mark in `m_known`; calls that may alter them, such as clicks, keys and focus changes,
 * clear it before they forward. `recompute_layout` clears it afterwards and sets the rectangle
 * that `draw` paints.
 */
#include "qvxplugin/ui/watch_window/background_interposer.h"

#include <array>

namespace qvxplugin::ui::watch_window {
namespace {

using zqxp::xplane_ui::borrow_widget;
using zqxp::xplane_ui::borrow_widget_mut;
using zqxp::xplane_ui::RectI32;

// Top is greater than bottom here, so shrinking lowers the top and raises the bottom: left 0, top
// 100, right 50, bottom 0 by 3 becomes 3, 97, 47, 3. A negative amount grows the rectangle by the
// same steps.
RectI32 inset(RectI32 r, std::int32_t by) { return { r.left + by, r.top - by, r.right - by, r.bottom + by }; }

} // namespace

const InterposerWidget::Known& InterposerWidget::known() const
{
    // Asks the wrapped widget once and keeps the answer until `m_known` is cleared. If it cannot
    // be borrowed, the defaults are kept, with the layout marked as changed.
    if (!m_known) {
        Known k;
        if (auto inner = borrow_widget(m_inner)) {
            k.constraints = (*inner)->get_size_constraints();
            k.layout_changed = (*inner)->has_layout_changed();
        }
        m_known = k;
    }
    return *m_known;
}

void InterposerWidget::set_bounds(RectI32 bounds)
{
    m_known.reset(); // a new rectangle may mark the wrapped widget changed
    if (auto inner = borrow_widget_mut(m_inner))
        (*inner)->set_bounds(inset(bounds, INSET));
}

RectI32 InterposerWidget::get_bounds() const
{
    // The outer rectangle is not stored but worked out from the wrapped widget's, undoing the
    // inset of `set_bounds`.
    if (auto inner = borrow_widget(m_inner))
        return inset((*inner)->get_bounds(), -INSET);
    return {};
}

zqxp::xplane_ui::SizeConstraints InterposerWidget::get_size_constraints() const
{
    // A copy, so the kept constraints stay without the inset; adding to them in place would grow
    // the panel by 6 at each call.
    auto constraints = known().constraints;
    constraints.min_size.width += 2 * INSET;
    constraints.min_size.height += 2 * INSET;
    return constraints;
}

bool InterposerWidget::has_layout_changed() const { return known().layout_changed; }

void InterposerWidget::recompute_layout()
{
    RectI32 bounds {};
    // The wrapped widget is laid out first, and the panel then takes its rectangle from the
    // result. Without a borrow the rectangle stays all zero.
    if (auto inner = borrow_widget_mut(m_inner)) {
        (*inner)->recompute_layout();
        bounds = inset((*inner)->get_bounds(), -INSET);
    }
    // Cleared after the layout, not before: the kept mark may still say "changed", and holding on
    // to it would ask for another layout.
    m_known.reset();
    m_round_rect.update({ static_cast<float>(bounds.left), static_cast<float>(bounds.top),
                          static_cast<float>(bounds.right), static_cast<float>(bounds.bottom) });
}

bool InterposerWidget::accepts_keyboard_focus() const
{
    auto inner = borrow_widget(m_inner);
    return inner && (*inner)->accepts_keyboard_focus();
}

void InterposerWidget::give_keyboard_focus()
{
    m_known.reset();
    if (auto inner = borrow_widget_mut(m_inner))
        (*inner)->give_keyboard_focus();
}

bool InterposerWidget::has_keyboard_focus() const
{
    auto inner = borrow_widget(m_inner);
    return inner && (*inner)->has_keyboard_focus();
}

void InterposerWidget::remove_keyboard_focus()
{
    m_known.reset();
    if (auto inner = borrow_widget_mut(m_inner))
        (*inner)->remove_keyboard_focus();
}

InterposerWidget::UIHandlerResponse InterposerWidget::key_press(char32_t character, int key_flags,
                                                                std::uint8_t virtual_key)
{
    // Cleared before the key is passed on, because handling it may change the wrapped widget's
    // size or layout mark.
    m_known.reset();
    if (auto inner = borrow_widget_mut(m_inner))
        return (*inner)->key_press(character, key_flags, virtual_key);
    return UIHandlerResponse::not_handled();
}

zqxp::xplane_ui::CursorStatus InterposerWidget::handle_cursor(std::int32_t x, std::int32_t y, bool inside)
{
    m_known.reset();
    if (auto inner = borrow_widget_mut(m_inner))
        return (*inner)->handle_cursor(x, y, inside);
    return xplm_CursorDefault;
}

void InterposerWidget::draw(RectI32 visible) const
{
    // The panel is drawn first so that the wrapped widget's content lies on top of it.
    m_round_rect.draw4f(m_colour);
    if (auto inner = borrow_widget(m_inner))
        (*inner)->draw(inset(visible, INSET));
}

void InterposerWidget::scale_factor_changed()
{
    m_known.reset();
    if (auto inner = borrow_widget_mut(m_inner))
        (*inner)->scale_factor_changed();
}

void InterposerWidget::font_changed()
{
    m_known.reset();
    if (auto inner = borrow_widget_mut(m_inner))
        (*inner)->font_changed();
}

InterposerWidget::UIHandlerResponse InterposerWidget::left_click(std::int32_t x, std::int32_t y, MouseStatus status)
{
    m_known.reset();
    if (auto inner = borrow_widget_mut(m_inner))
        return (*inner)->left_click(x, y, status);
    return UIHandlerResponse::not_handled();
}

InterposerWidget::UIHandlerResponse InterposerWidget::right_click(std::int32_t x, std::int32_t y, MouseStatus status)
{
    m_known.reset();
    if (auto inner = borrow_widget_mut(m_inner))
        return (*inner)->right_click(x, y, status);
    return UIHandlerResponse::not_handled();
}

void InterposerWidget::find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets)
{
    // Adds no target for the panel itself; what lands in the list comes from the wrapped widget.
    if (auto inner = borrow_widget_mut(m_inner))
        (*inner)->find_mouse_targets(x, y, targets);
}

bool InterposerWidget::scroll(std::int32_t x, std::int32_t y, std::int32_t clicks)
{
    m_known.reset();
    auto inner = borrow_widget_mut(m_inner);
    // A failed borrow counts as not scrolled.
    return inner && (*inner)->scroll(x, y, clicks);
}

void InterposerWidget::describe(zqxp::xplane_ui::WidgetDescription& out) const
{
    out.kind = "panel";
    // Only the first three components are reported, so the translucent and the opaque panel give
    // the same colour here.
    out.color = std::array<float, 3> { m_colour[0], m_colour[1], m_colour[2] };
    out.children.push_back(m_inner);
}

} // namespace qvxplugin::ui::watch_window
