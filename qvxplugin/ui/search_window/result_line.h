// ResultLine: one line of the search window's result list: the record's name at the left and
// its value at the right, both in the colour of how recently the record changed or was used.
//
// Rendering is lazy: the name once per font or scale change, the value only when the record's
// change (or activation) stamp or the width left for it moved, and only while the line is
// visible (the list updates visible lines only). A command shows no value text.
//
// Keys (any combination with Shift is left to the list):
//
//   | keys                                 | down                         | up      |
//   |--------------------------------------|------------------------------|---------|
//   | Control+Option+C                     | copy the full value text     | Handled |
//   | Control+C                            | copy the name                | Handled |
//   | Return, Enter, numpad Enter          | open the record's window     | Handled |
//   |   (deferred, after the key)          |                              |         |
//   | Space, command only                  | begin, unless already held   | end it  |
//   | W, plug-in object alive              | toggle the watch             | Handled |
//   | anything else                        | NotHandled                   | same    |
//
// A command begun with Space is held by this line until its key up reaches the line, or the
// line stops receiving keys (`release_held`: the selection moves off it, the list loses the
// focus), or the line goes (its window closes, the merge drops it): each ends it exactly
// once, so the host sees every Begin matched by one End.
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "support/shared.h"
#include "zqxp/clipboard/clipboard.h"
#include "zqxp/font/font_string.h"
#include "zqxp/xplane_ui/style.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

#include <cstdint>
#include <optional>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui::search_window {

using zqxp::xplane_ui::RectI32;
using zqxp::xplane_ui::UIHandlerResponse;

// A widget too, so that the window's widget tree shows the visible lines by name.
class ResultLine final : public zqxp::xplane_ui::widgets::LeafWidget {
public:
    ResultLine(support::Shared<search::RefRecord> record, support::Weak<QVXPlugin> plugin,
               zqxp::clipboard::SharedClipboard clipboard);
    ~ResultLine();
    ResultLine(const ResultLine&) = delete;
    ResultLine& operator=(const ResultLine&) = delete;

    [[nodiscard]] const support::Shared<search::RefRecord>& record() const { return m_record; }

    // ---- As an item of the list
    void update();
    // Both arguments are unused: the line draws its texts at its bounds.
    void draw_with_background(RectI32 clip, zqxp::xplane_ui::ChromeColor background) const;
    void recompute_layout() override;
    [[nodiscard]] zqxp::xplane_ui::SizeConstraints get_size_constraints() const override { return { m_min_size }; }
    [[nodiscard]] bool has_layout_changed() const override { return m_layout_dirty; }
    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    void scale_factor_changed() override;
    void font_changed() override;
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override;
    // Ends a command this line holds.
    void release_held();

    // ---- As a widget
    void update(RectI32) override { update(); }
    void draw(RectI32 visible) const override { draw_with_background(visible, {}); }
    void describe(zqxp::xplane_ui::WidgetDescription& out) const override;

    // ---- What tests read
    [[nodiscard]] const std::optional<zqxp::font::ZQXPFontString>& name_string() const { return m_name; }
    [[nodiscard]] const std::optional<zqxp::font::ZQXPFontString>& value_string() const { return m_value; }
    [[nodiscard]] std::uint64_t value_renders() const { return m_value_renders; }
    [[nodiscard]] bool is_holding() const { return m_holding; }
    // The colour both texts are drawn in now.
    [[nodiscard]] zqxp::xplane_ui::ChromeColor colour() const;

private:
    void copy(bool value) const;

    std::optional<zqxp::font::ZQXPFontString> m_name;
    std::optional<zqxp::font::ZQXPFontString> m_value;
    std::optional<search::Instant> m_value_stamp;
    support::Shared<search::RefRecord> m_record;
    support::Weak<QVXPlugin> m_plugin;
    zqxp::clipboard::SharedClipboard m_clipboard;
    RectI32 m_bounds {};
    zqxp::xplane_ui::SizeU32 m_min_size {};
    float m_last_value_width = -1.0f;
    std::uint64_t m_value_renders = 0;
    bool m_layout_dirty = true;
    bool m_holding = false; // a command begun with Space, not yet ended
};

} // namespace qvxplugin::ui::search_window
