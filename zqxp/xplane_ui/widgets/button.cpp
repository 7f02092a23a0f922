/*
 * Keeps a button's rendered label, its shapes and its state flags, and turns mouse phases into
 * deferred calls of the owner's action. The label text determines the minimum size; set_bounds
 * followed by recompute_layout then places the shapes that draw uses. Cursor and click handlers
 * only change flags, which face_color reads at each draw, so they need no new layout.
 */
#include "zqxp/xplane_ui/widgets/button.h"

#include "zqxp/font/fonts.h"

#include <algorithm>

namespace zqxp::xplane_ui::widgets {

SizeU32 button_min_size(SizeF32 label, SizeU32 fixed)
{
    // A 60.4 x 14 label with a fixed minimum of 90 x 0 gives max(78, 90) by max(29, 0), so 90 x
    // 29.
    return { std::max(round_to_u32(label.width) + 18, fixed.width),
             std::max(round_to_u32(label.height) + 15, fixed.height) };
}

// Starts with a callable action because the callback built in act dereferences m_action without a
// check.
ButtonWidget::ButtonWidget(ButtonKind kind)
    : m_action(std::make_shared<Action>([](bool) { return UIHandlerResponse::handled(); }))
    , m_kind(kind)
{
}

void ButtonWidget::set_label(std::string_view text)
{
    m_mark.set();
    m_label = text;
    render_label();
}

void ButtonWidget::render_label()
{
    font::with_font(font::FontSize::Main,
                    [&](const font::ZQXPFont& f) { f.render_string_update(m_label, m_label_string); });
    m_mark.touch(); // the label's size is the minimum's
}

void ButtonWidget::set_min_size(SizeU32 min_size)
{
    m_min_size = min_size;
    m_mark.set();
}

SizeConstraints ButtonWidget::get_size_constraints() const
{
    return { .min_size = button_min_size({ m_label_string.width(), m_label_string.height() }, m_min_size) };
}

void ButtonWidget::recompute_layout()
{
    const RectF32 b = m_bounds.cast<float>();
    // With y upwards the shadow falls right and down: bounds left 0, top 100, right 90, bottom 70
    // give 1, 99, 95, 65.
    m_shadow.update({ b.left + 1, b.top - 1, b.right + 5, b.bottom - 5 });
    m_background.update(b);
    m_outline.update({ b.left + 1.5f, b.top - 1.5f, b.right - 1.5f, b.bottom + 1.5f }, 2.0f);
    m_mark.clear();
}

CursorStatus ButtonWidget::handle_cursor(std::int32_t, std::int32_t, bool inside)
{
    m_hovered = inside;
    return xplm_CursorArrow;
}

ChromeColor ButtonWidget::face_color(const ChromeColors& palette) const
{
    const ButtonColors colors = button_colors(m_style, palette);
    // A press sets m_pressed on a disabled button too, so this test must come first or the press
    // would show.
    if (!m_enabled)
        return colors.disabled;
    if (m_pressed)
        return colors.pressed;
    if (m_hovered)
        return colors.hovered;
    if (m_kind == ButtonKind::Toggle)
        return m_active ? colors.normal : colors.disabled;
    return colors.normal;
}

void draw_button_face(const draw_basic::DrawBoxShadow& shadow, const draw_basic::DrawRoundRect& face,
                      const draw_basic::DrawRoundRectLine* outline, const ChromeColor& face_color,
                      const font::ZQXPFontString& label, RectI32 bounds)
{
    const ChromeColors& palette = get_chrome_colors();
    draw_basic::set_shape_graphics_state();
    shadow.draw();
    face.draw(face_color);
    if (outline)
        outline->draw(palette[BUTTON_OUTLINE_COLOR]);
    // Rounding starts the label a whole number of pixels from the left edge: width 90 and label
    // 60.4 give 14.8, so 15. A label wider than the button gets a negative offset and overhangs
    // both sides.
    const float offset = std::round((static_cast<float>(bounds.width()) - label.width()) * 0.5f);
    label.render(palette[BUTTON_LABEL_COLOR], static_cast<float>(bounds.left) + offset,
                 static_cast<float>(bounds.top - 8));
}

void ButtonWidget::draw(RectI32) const
{
    draw_button_face(m_shadow, m_background, has_outline(m_style) ? &m_outline : nullptr,
                     face_color(get_chrome_colors()), m_label_string, m_bounds);
}

void ButtonWidget::font_changed()
{
    render_label();
    m_mark.set();
}

UIHandlerResponse ButtonWidget::act(bool value) const
{
    // The callback shares ownership of the action and copies the value, so it still works if the
    // button is gone or set_action has replaced the action before it runs.
    return UIHandlerResponse::action([action = m_action, value] { return (*action)(value); });
}

UIHandlerResponse ButtonWidget::left_click(std::int32_t, std::int32_t, MouseStatus status)
{
    switch (status) {
    case MouseStatus::Down:
        m_pressed = true;
        if (m_enabled && m_kind == ButtonKind::Momentary) {
            m_active = true;
            return act(true);
        }
        return UIHandlerResponse::handled();
    case MouseStatus::Up:
        // Cleared before the enabled check, so a button disabled while held does not keep its
        // pressed look.
        m_pressed = false;
        if (!m_enabled)
            return UIHandlerResponse::handled();
        switch (m_kind) {
        case ButtonKind::Momentary:
            m_active = false;
            return act(false);
        case ButtonKind::Toggle:
            m_active = !m_active;
            return act(m_active);
        case ButtonKind::Click:
            m_active = false;
            return act(true);
        }
        return UIHandlerResponse::handled();
    case MouseStatus::Drag:
        break;
    }
    return UIHandlerResponse::handled();
}

void ButtonWidget::describe(WidgetDescription& out) const
{
    out.kind = "button";
    out.text = m_label;
    // This is the face colour, so the description follows the hover, press and enabled state.
    out.color = face_color(get_chrome_colors());
}

} // namespace zqxp::xplane_ui::widgets
