// WatchLine: one watched record in the watch window: its value in an 80-pixel column on the
// left (empty for a command), its name to the right of it, both tinted by how recently the
// record changed. The value text is rendered again only when the record's change stamp
// moves (or the fonts change), so an unchanged value costs one stamp read a frame.
//
// A mouse-up opens the record's window through the plug-in object (held weakly: once it is
// gone, lines draw in the normal palette and clicks do nothing).
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "support/shared.h"
#include "zqxp/font/font_string.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

#include <optional>
#include <string>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui::watch_window {

// Width of the value column, and the most its text may take.
inline constexpr std::int32_t VALUE_COLUMN = 80;
inline constexpr float VALUE_MAX_WIDTH = 78.0f;

class WatchLine final : public zqxp::xplane_ui::widgets::LeafWidget {
public:
    using RectI32 = zqxp::xplane_ui::RectI32;
    using MouseStatus = zqxp::xplane_ui::MouseStatus;
    using UIHandlerResponse = zqxp::xplane_ui::UIHandlerResponse;

    // With both texts rendered.
    WatchLine(support::Shared<search::RefRecord> record, support::Weak<QVXPlugin> plugin);

    void render_text_name();
    void render_text_value();
    // Renders the value again when the record's change stamp moved since the last render.
    void refresh_value();

    [[nodiscard]] const support::Shared<search::RefRecord>& record() const { return m_record; }
    [[nodiscard]] const zqxp::font::ZQXPFontString& name_string() const { return m_name_string; }
    [[nodiscard]] const zqxp::font::ZQXPFontString& value_string() const { return m_value_string; }
    // How often the value text was rendered (it costs a font layout each time).
    [[nodiscard]] std::uint64_t value_renders() const { return m_value_renders; }

    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    [[nodiscard]] zqxp::xplane_ui::SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override { return false; }
    void recompute_layout() override {}
    void draw(RectI32 visible) const override;
    // The name as the line's text, in the line's colour, and the value column as the part
    // "value".
    void describe(zqxp::xplane_ui::WidgetDescription& out) const override;
    void scale_factor_changed() override;
    void font_changed() override;
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override;
    void update(RectI32) override { refresh_value(); }

private:
    zqxp::font::ZQXPFontString m_name_string;
    zqxp::font::ZQXPFontString m_value_string;
    std::string m_value_text; // what m_value_string shows
    std::optional<search::Instant> m_value_stamp;
    support::Shared<search::RefRecord> m_record;
    support::Weak<QVXPlugin> m_plugin;
    RectI32 m_bounds {};
    std::uint64_t m_value_renders = 0;
};

} // namespace qvxplugin::ui::watch_window
