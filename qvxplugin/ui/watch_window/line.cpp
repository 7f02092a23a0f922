/*
 * Keeps a watched record's name and value as two ready-made font strings, so that drawing only
 * places them and picks a colour. The constructor renders both, refresh_value repeats the value
 * when the change stamp differs, and a font or scale change repeats both. The record is shared and
 * borrowed for each use. When a borrow fails, the value text stays as it was and the colour falls
 * back to white.
 */
#include "qvxplugin/ui/watch_window/line.h"

#include "qvxplugin/plugin.h"
#include "qvxplugin/ui/ref_color.h"
#include "support/log.h"
#include "zqxp/font/fonts.h"

#include <cmath>

namespace qvxplugin::ui::watch_window {
namespace {

using zqxp::font::FontSize;
using zqxp::font::with_font;

} // namespace

WatchLine::WatchLine(support::Shared<search::RefRecord> record, support::Weak<QVXPlugin> plugin)
    : m_record(std::move(record))
    , m_plugin(std::move(plugin))
{
    render_text_name();
    render_text_value();
    // Without a stamp here the first refresh would compare against an empty one and lay out the
    // same text again.
    if (auto r = m_record.try_borrow())
        m_value_stamp = change_stamp(**r);
}

void WatchLine::render_text_name()
{
    const std::string name = search::record_name(m_record);
    with_font(FontSize::Small, [&](const zqxp::font::ZQXPFont& font) { font.render_string_update(name, m_name_string); });
}

void WatchLine::render_text_value()
{
    // A command or a record that cannot be borrowed returns before anything is touched: string,
    // text and render count keep their previous state.
    auto r = m_record.try_borrow();
    if (!r || (*r)->value.is_command())
        return;
    const std::string text = search::RefRecord::get_display_string(**r, true, VALUE_MAX_WIDTH);
    with_font(FontSize::Small, [&](const zqxp::font::ZQXPFont& font) { font.render_string_update(text, m_value_string); });
    m_value_text = text;
    ++m_value_renders;
}

void WatchLine::refresh_value()
{
    // A failed borrow leaves the stamp empty. That differs from a stored stamp, so the empty one
    // is stored, and the next stamp read then differs in turn and renders the value afresh.
    std::optional<search::Instant> stamp;
    if (auto r = m_record.try_borrow())
        stamp = change_stamp(**r);
    if (stamp == m_value_stamp)
        return;
    render_text_value();
    m_value_stamp = stamp;
}

zqxp::xplane_ui::SizeConstraints WatchLine::get_size_constraints() const
{
    // A negative width is raised to 0 before the conversion to unsigned. A name 41.2 wide gives
    // 42, and with the value column 122.
    const auto width = static_cast<std::uint32_t>(std::ceil(std::max(0.0f, m_name_string.width())));
    const auto height = static_cast<std::uint32_t>(std::ceil(std::max(0.0f, m_name_string.height())));
    return { { width + static_cast<std::uint32_t>(VALUE_COLUMN), height }, false, false };
}

void WatchLine::draw(RectI32 visible) const
{
    RefColor colour { 1.0f, 1.0f, 1.0f };
    if (auto r = m_record.try_borrow())
        colour = ref_color(**r, reduce_colours(m_plugin));
    // With visible.left at 100 the value starts at 100 and the name at 180.
    const auto x = static_cast<float>(visible.left);
    const auto y = static_cast<float>(visible.top);
    m_value_string.render(colour, x, y);
    m_name_string.render(colour, x + static_cast<float>(VALUE_COLUMN), y);
}

void WatchLine::describe(zqxp::xplane_ui::WidgetDescription& out) const
{
    RefColor colour { 1.0f, 1.0f, 1.0f };
    if (auto r = m_record.try_borrow())
        colour = ref_color(**r, reduce_colours(m_plugin));
    out.kind = "watch line";
    out.text = search::record_name(m_record);
    out.color = colour;
    out.parts.push_back({ .kind = "value",
                          .bounds = { m_bounds.left, m_bounds.top, m_bounds.left + VALUE_COLUMN, m_bounds.bottom },
                          .text = m_value_text,
                          .color = colour });
}

void WatchLine::scale_factor_changed()
{
    render_text_name();
    render_text_value();
}

void WatchLine::font_changed()
{
    render_text_name();
    render_text_value();
}

WatchLine::UIHandlerResponse WatchLine::left_click(std::int32_t, std::int32_t, MouseStatus status)
{
    if (status != MouseStatus::Up)
        return UIHandlerResponse::handled();
    auto plugin = m_plugin.lock();
    if (!plugin)
        return UIHandlerResponse::handled();
    auto object = plugin->try_borrow();
    if (!object) {
        QVX_ERROR("Error opening ref window for {}: the plug-in is busy", search::record_name(m_record));
        return UIHandlerResponse::handled();
    }
    if (auto opened = (*object)->open_ref_window(m_record); !opened)
        QVX_ERROR("Error opening ref window for {}: {}", search::record_name(m_record), opened.error().full());
    return UIHandlerResponse::handled();
}

} // namespace qvxplugin::ui::watch_window
