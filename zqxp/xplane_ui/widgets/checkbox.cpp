/*
 * Draws a labelled check box and turns a mouse-down into a state flip plus a deferred call of the
 * owner's action. The box and tick shapes are placed by recompute_layout, while draw positions the
 * label straight from the bounds, so new bounds need a recompute before drawing to keep them
 * together. The tick is placed even while unchecked, so a flip needs no layout.
 */
#include "zqxp/xplane_ui/widgets/checkbox.h"

#include "zqxp/font/fonts.h"
#include "zqxp/xplane_ui/style.h"

#include <algorithm>
#include <cmath>

namespace zqxp::xplane_ui::widgets {
namespace {

// Palette entries: box and label, then the tick, in the normal and the alternative colours.
constexpr std::size_t BOX_COLOR = 35;
constexpr std::size_t CHECK_COLOR = 36;
constexpr std::size_t ALTERNATIVE_BOX_COLOR = 37;
constexpr std::size_t ALTERNATIVE_CHECK_COLOR = 38;

} // namespace

SizeU32 checkbox_min_size(SizeF32 label)
{
    // The label starts 26 pixels in, so 31 leaves 5 after it. A 40.2 x 14.6 label gives 41 + 31 =
    // 72 by 26.
    const SizeU32 up = label.ceil();
    return { up.width + 31, std::max(round_to_u32(label.height), 26u) };
}

RectI32 checkbox_box(RectI32 bounds)
{
    // Summed in 64 bits so that large coordinates cannot overflow. Top 101 and bottom 70 give 171,
    // and the box runs from 77 to 93.
    const std::int64_t sum = std::int64_t { bounds.top } + bounds.bottom;
    return { bounds.left + 5, static_cast<std::int32_t>((sum + 16) / 2), bounds.left + 21,
             static_cast<std::int32_t>((sum - 16) / 2) };
}

// With this default action a click still flips the box, but its response evaluates to not
// consumed.
CheckboxWidget::CheckboxWidget()
    : m_action(std::make_shared<Action>([](bool) { return UIHandlerResponse::not_handled(); }))
{
}

CheckboxWidget CheckboxWidget::create_with_label(std::string_view label)
{
    CheckboxWidget widget;
    widget.set_label(label);
    return widget;
}

void CheckboxWidget::set_label(std::string_view label)
{
    m_label = label;
    render_label();
}

void CheckboxWidget::render_label()
{
    font::with_font(font::FontSize::Main,
                    [&](const font::ZQXPFont& f) { f.render_string_update(m_label, m_label_string); });
    m_mark.touch(); // the label's size is the minimum's
}

SizeConstraints CheckboxWidget::get_size_constraints() const
{
    return { .min_size = checkbox_min_size({ m_label_string.width(), m_label_string.height() }) };
}

void CheckboxWidget::recompute_layout()
{
    const RectI32 box = checkbox_box(m_bounds);
    m_box.update(box.cast<float>());
    m_check.update(static_cast<float>(box.left), static_cast<float>(box.bottom));
    m_mark.clear();
}

void CheckboxWidget::draw(RectI32) const
{
    const ChromeColors& palette = get_chrome_colors();
    const ChromeColor& box = palette[m_normal_colors ? BOX_COLOR : ALTERNATIVE_BOX_COLOR];
    m_box.draw(box);
    if (m_checked)
        m_check.draw(palette[m_normal_colors ? CHECK_COLOR : ALTERNATIVE_CHECK_COLOR]);
    const auto label_height = static_cast<std::int64_t>(round_to_u32(m_label_string.height()));
    const std::int64_t spare = std::int64_t { m_bounds.height() } - label_height;
    // Plain division would truncate toward zero. A spare of 11 drops the label 5 pixels; a spare
    // of -5 gives -3, which raises it above the top edge.
    const std::int64_t drop = spare >= 0 ? spare / 2 : -((-spare + 1) / 2); // floor of half
    m_label_string.render(box, static_cast<float>(m_bounds.left + 26), static_cast<float>(m_bounds.top - drop));
}

UIHandlerResponse CheckboxWidget::left_click(std::int32_t, std::int32_t, MouseStatus status)
{
    if (status != MouseStatus::Down)
        return UIHandlerResponse::handled();
    m_checked = !m_checked;
    // The new state is captured by value, so a set_checked call before the action runs does not
    // change what it receives.
    return UIHandlerResponse::action([action = m_action, checked = m_checked] { return (*action)(checked); });
}

void CheckboxWidget::describe(WidgetDescription& out) const
{
    out.kind = m_checked ? "checkbox checked" : "checkbox";
    out.text = m_label;
    out.color = get_chrome_colors()[m_normal_colors ? BOX_COLOR : ALTERNATIVE_BOX_COLOR];
}

} // namespace zqxp::xplane_ui::widgets
