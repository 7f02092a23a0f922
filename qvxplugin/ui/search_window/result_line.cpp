/*
 * Shows a record as two prepared strings and turns keys into actions on it. `update` builds the
 * strings, while the const drawing code merely places the ones that exist, so after a font or
 * scale reset no text is drawn until `update` runs again. Copying, holding a command and toggling
 * the watch happen inside the key call; opening a window is handed back as a deferred action.
 * `m_holding` is set by Space going down and cleared in `release_held`, which key up and
 * destruction share.
 */
#include "qvxplugin/ui/search_window/result_line.h"

#include "qvxplugin/plugin.h"
#include "qvxplugin/ui/ref_color.h"
#include "support/log.h"
#include "zqxp/font/fonts.h"

#include <cmath>

namespace qvxplugin::ui::search_window {
namespace {

using zqxp::font::FontSize;
using zqxp::font::with_font;
using zqxp::xplane_ui::KEY_FLAG_CONTROL;
using zqxp::xplane_ui::KEY_FLAG_DOWN;
using zqxp::xplane_ui::KEY_FLAG_OPTION;
using zqxp::xplane_ui::KEY_FLAG_SHIFT;
using zqxp::xplane_ui::KEY_FLAG_UP;

constexpr std::uint8_t VK_RETURN = 0x0D;
constexpr std::uint8_t VK_SPACE = 0x20;
constexpr std::uint8_t VK_C = 0x43;
constexpr std::uint8_t VK_W = 0x57;
constexpr std::uint8_t VK_ENTER = 0xBB;
constexpr std::uint8_t VK_NUMPAD_ENTER = 0xBC;

// The record's begin or end, run holding no cell of the record.
void run_command(const support::Shared<search::RefRecord>& record, bool begin)
{
    // The action is taken out into a local so that the borrow ends with the `if`; the call may
    // then borrow the record itself. A busy record runs nothing.
    std::function<void()> action;
    if (auto r = record.try_borrow())
        action = begin ? (*r)->value.get_command_begin_action() : (*r)->value.get_command_end_action();
    if (action)
        action();
}

} // namespace

ResultLine::ResultLine(support::Shared<search::RefRecord> record, support::Weak<QVXPlugin> plugin,
                       zqxp::clipboard::SharedClipboard clipboard)
    : m_record(std::move(record))
    , m_plugin(std::move(plugin))
    , m_clipboard(std::move(clipboard))
{
}

// The members are still alive in the destructor's body, so the End can be run through `m_record`.
ResultLine::~ResultLine() { release_held(); }

void ResultLine::update()
{
    const auto record = m_record.try_borrow();
    if (!record)
        return;
    if (!m_name)
        m_name = with_font(FontSize::Small, [&](const zqxp::font::ZQXPFont& font) {
            return std::optional(font.render_string((*record)->name));
        });
    const float name_width = m_name ? m_name->width() : 0.0f;
    const float width = static_cast<float>(m_bounds.width()) - name_width - 4.0f;
    const auto stamp = change_stamp(**record);
    // `m_value` is tested too because a font or scale change empties it while stamp and width stay
    // equal. A command never fills it, so it is exempt; otherwise it would get past this point on
    // each call.
    if (stamp == m_value_stamp && width == m_last_value_width && (m_value || (*record)->value.is_command()))
        return;
    m_value_stamp = stamp;
    m_last_value_width = width;
    if ((*record)->value.is_command())
        return;
    const std::string text = search::RefRecord::get_display_string(**record, true, width);
    with_font(FontSize::Small, [&](const zqxp::font::ZQXPFont& font) {
        if (!m_value)
            m_value.emplace(font.render_string(text));
        else
            font.render_string_update(text, *m_value);
    });
    ++m_value_renders;
}

zqxp::xplane_ui::ChromeColor ResultLine::colour() const
{
    const auto record = m_record.try_borrow();
    return record ? ref_color(**record, reduce_colours(m_plugin)) : zqxp::xplane_ui::ChromeColor { 1, 1, 1 };
}

void ResultLine::draw_with_background(RectI32, zqxp::xplane_ui::ChromeColor) const
{
    const auto c = colour();
    if (m_name)
        m_name->render(c, static_cast<float>(m_bounds.left + 2), static_cast<float>(m_bounds.top));
    if (m_value)
        m_value->render(c, static_cast<float>(m_bounds.right) - m_value->width() - 2.0f,
                        static_cast<float>(m_bounds.top));
}

void ResultLine::describe(zqxp::xplane_ui::WidgetDescription& out) const
{
    out.kind = "result line";
    out.text = search::record_name(m_record);
    out.color = colour();
}

void ResultLine::recompute_layout()
{
    const float height = with_font(FontSize::Small, [](const zqxp::font::ZQXPFont& f) { return f.single_line_height(); });
    // Clamped before rounding, because a negative height has no meaningful unsigned value.
    m_min_size = { 80, static_cast<std::uint32_t>(std::lround(std::max(0.0f, height))) };
    m_layout_dirty = false;
}

void ResultLine::scale_factor_changed()
{
    m_name.reset();
    m_value.reset();
}

void ResultLine::font_changed()
{
    m_name.reset();
    m_value.reset();
    // The minimum height comes from the font's line height, so the layout must be computed anew.
    m_layout_dirty = true;
}

void ResultLine::copy(bool value) const
{
    std::string text;
    if (auto r = m_record.try_borrow())
        text = value ? search::RefRecord::get_display_string(**r, false, 0.0f) : (*r)->name;
    // The record's borrow has ended here, so the two are never held together.
    auto clipboard = m_clipboard.try_borrow_mut();
    if (!clipboard) {
        QVX_ERROR("Failed to set clipboard contents: the clipboard is in use");
        return;
    }
    if (auto set = (*clipboard)->set_text(text); !set)
        QVX_ERROR("Failed to set clipboard contents: {}", set.error().full());
}

void ResultLine::release_held()
{
    if (!m_holding)
        return;
    // Cleared before the End runs, so a nested or later call finds nothing held: key up followed
    // by destruction gives one End.
    m_holding = false;
    run_command(m_record, false);
}

UIHandlerResponse ResultLine::key_press(char32_t, int key_flags, std::uint8_t virtual_key)
{
    const int modifiers = key_flags & 7;
    const bool down = (key_flags & KEY_FLAG_DOWN) != 0;
    if (modifiers & KEY_FLAG_SHIFT)
        return UIHandlerResponse::not_handled();
    if (virtual_key == VK_C && (modifiers == (KEY_FLAG_CONTROL | KEY_FLAG_OPTION) || modifiers == KEY_FLAG_CONTROL)) {
        // Both key directions are claimed, but the copy happens on key down alone.
        if (down)
            copy(modifiers != KEY_FLAG_CONTROL);
        return UIHandlerResponse::handled();
    }
    if (modifiers != 0)
        return UIHandlerResponse::not_handled();

    if (virtual_key == VK_RETURN || virtual_key == VK_ENTER || virtual_key == VK_NUMPAD_ENTER) {
        if (!down)
            return UIHandlerResponse::handled();
        // Only weak handles are captured: by the time the action runs, the line, its record or the
        // plug-in may be gone, and then the key does nothing.
        return UIHandlerResponse::action([plugin = m_plugin, record = m_record.downgrade()] {
            auto p = plugin.lock();
            auto r = record.lock();
            if (!p || !r)
                return UIHandlerResponse::handled();
            auto object = p->try_borrow();
            if (!object) {
                QVX_ERROR("Error opening ref window: the plug-in is busy");
                return UIHandlerResponse::handled();
            }
            if (auto opened = (*object)->open_ref_window(*r); !opened)
                QVX_ERROR("Error opening ref window: {}", opened.error().full());
            return UIHandlerResponse::handled();
        });
    }
    if (virtual_key == VK_SPACE) {
        bool is_command = false;
        if (auto r = m_record.try_borrow())
            is_command = (*r)->value.is_command();
        if (!is_command)
            return UIHandlerResponse::not_handled();
        if (down) {
            // The host repeats a held key's down: one Begin until this line lets go.
            if (!m_holding) {
                // Set first, so that a `release_held` reached from within the action still sends
                // the End.
                m_holding = true;
                run_command(m_record, true);
            }
        } else if (key_flags & KEY_FLAG_UP) {
            // A key up with nothing held passes through `release_held` without effect and is still
            // claimed.
            release_held();
        }
        return UIHandlerResponse::handled();
    }
    if (virtual_key == VK_W) {
        auto plugin = m_plugin.lock();
        if (!plugin)
            return UIHandlerResponse::not_handled();
        if (!down)
            return UIHandlerResponse::handled();
        if (auto object = plugin->try_borrow())
            (*object)->toggle_watch(m_record);
        else
            QVX_ERROR("Error toggling the watch of {}: the plug-in is busy", search::record_name(m_record));
        return UIHandlerResponse::handled();
    }
    return UIHandlerResponse::not_handled();
}

} // namespace qvxplugin::ui::search_window
