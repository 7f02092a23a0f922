/*
 * Keeps one text and its rendered string in step. Changes of text, size or font go through
 * render_text, which either renders at once or just measures and sets m_pending. Drawing and
 * reading the string go through render_pending, which does the delayed work under const, and the
 * size comes from whichever of the two is current.
 */
#include "zqxp/xplane_ui/widgets/text.h"

#include "zqxp/font/fonts.h"
#include "zqxp/xplane_ui/style.h"

#include <algorithm>

namespace zqxp::xplane_ui::widgets {

TextWidget::TextWidget(Rendering rendering)
    : m_rendering(rendering)
{
    if (rendering == Rendering::AtOnce)
        m_font_string.emplace();
}

TextWidget TextWidget::create_with_text(std::string_view text, Rendering rendering)
{
    TextWidget widget(rendering);
    widget.set_text(text);
    return widget;
}

void TextWidget::set_text(std::string_view text)
{
    // A new widget's text is empty, so creating one with "" stops here: nothing is rendered and
    // its size stays 0 by 0.
    if (text == m_text)
        return;
    m_mark.set();
    m_text = text;
    render_text();
}

void TextWidget::set_font_size(font::FontSize size)
{
    if (size == m_font_size)
        return;
    m_mark.set();
    m_font_size = size;
    render_text();
}

void TextWidget::render_text()
{
    if (m_rendering == Rendering::WhenDrawn) {
        m_measured = font::with_font(m_font_size, [&](const font::ZQXPFont& f) { return f.measure_string(m_text); });
        m_pending = true;
        return;
    }
    m_pending = false;
    if (!m_font_string)
        m_font_string.emplace();
    font::with_font(m_font_size, [&](const font::ZQXPFont& f) { f.render_string_update(m_text, *m_font_string); });
}

void TextWidget::render_pending() const
{
    // Both conditions are needed: a WhenDrawn widget whose text was never set isn't pending, yet
    // has no string to return.
    if (!m_pending && m_font_string)
        return;
    if (!m_font_string)
        m_font_string.emplace();
    font::with_font(m_font_size, [&](const font::ZQXPFont& f) { f.render_string_update(m_text, *m_font_string); });
    m_pending = false;
}

const font::ZQXPFontString& TextWidget::font_string() const
{
    render_pending();
    return *m_font_string;
}

void TextWidget::set_min_size(std::optional<SizeU32> min_size)
{
    m_min_size = min_size;
    m_mark.set();
}

SizeConstraints TextWidget::get_size_constraints() const
{
    // After a change the old string may still exist, so m_pending decides, not the string's
    // presence.
    const SizeF32 size = m_pending || !m_font_string ? m_measured
                                                     : SizeF32 { m_font_string->width(), m_font_string->height() };
    const SizeU32 text = size.ceil();
    const SizeU32 fixed = m_min_size.value_or(SizeU32 {});
    return { .min_size = { std::max(text.width, fixed.width), std::max(text.height, fixed.height) } };
}

void TextWidget::draw(RectI32) const
{
    render_pending();
    m_font_string->render(m_color, static_cast<float>(m_bounds.left), static_cast<float>(m_bounds.top));
}

void TextWidget::scale_factor_changed()
{
    render_text();
    m_mark.set();
}

void TextWidget::font_changed()
{
    // Called directly, since set_text would return early on the unchanged text.
    render_text();
    m_mark.set();
}

void TextWidget::describe(WidgetDescription& out) const
{
    out.kind = "text";
    out.text = m_text;
    out.color = m_color;
}

} // namespace zqxp::xplane_ui::widgets
