// WatchCheckbox: the "Watch" box that puts a dataref or command on the watch list and takes
// it off again. It shows whether the record is watched (the same record, or one with the same
// name, is on the catalogue's watch list); a click flips it at once and, once the window has
// let go of the box, asks the plug-in object to toggle the record's membership. Its owner
// calls `update()` once a frame, so a change made elsewhere (another window's box, a search
// line's key) shows at the next frame.
//
// It holds the plug-in object only weakly: once the object is gone, a click flips the box and
// does nothing more, and `update()` leaves it as it is.
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/search/ref_records.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/widgets/checkbox.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui {

// The record, or a record of its name, is on the watch list.
[[nodiscard]] bool is_watched(const search::RefRecords& catalogue, const support::Shared<search::RefRecord>& record);

class WatchCheckbox final : public zqxp::xplane_ui::widgets::LeafWidget {
public:
    using RectI32 = zqxp::xplane_ui::RectI32;
    using MouseStatus = zqxp::xplane_ui::MouseStatus;
    using UIHandlerResponse = zqxp::xplane_ui::UIHandlerResponse;

    // Labelled "Watch" in the host's language, checked when the record is watched.
    [[nodiscard]] static WatchCheckbox create(const support::Shared<QVXPlugin>& plugin,
                                              support::Shared<search::RefRecord> record);

    // Sets the box to the record's membership (nothing once the plug-in object is gone).
    void update();

    [[nodiscard]] bool is_checked() const { return m_checkbox.is_checked(); }
    [[nodiscard]] const zqxp::xplane_ui::widgets::CheckboxWidget& checkbox() const { return m_checkbox; }

    void set_bounds(RectI32 bounds) override { m_checkbox.set_bounds(bounds); }
    [[nodiscard]] RectI32 get_bounds() const override { return m_checkbox.get_bounds(); }
    [[nodiscard]] zqxp::xplane_ui::SizeConstraints get_size_constraints() const override
    {
        return m_checkbox.get_size_constraints();
    }
    [[nodiscard]] bool has_layout_changed() const override { return m_checkbox.has_layout_changed(); }
    void recompute_layout() override { m_checkbox.recompute_layout(); }
    [[nodiscard]] zqxp::xplane_ui::LayoutMarkLink layout_mark() const override { return m_checkbox.layout_mark(); }
    void draw(RectI32 visible) const override { m_checkbox.draw(visible); }
    void describe(zqxp::xplane_ui::WidgetDescription& out) const override { m_checkbox.describe(out); }
    void scale_factor_changed() override { m_checkbox.scale_factor_changed(); }
    void font_changed() override { m_checkbox.font_changed(); }
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override
    {
        return m_checkbox.left_click(x, y, status);
    }
    // The widget's per-frame update does nothing: the owner syncs through `update()`.
    void update(RectI32) override {}

private:
    WatchCheckbox(zqxp::xplane_ui::widgets::CheckboxWidget checkbox, support::Shared<search::RefRecord> record,
                  support::Weak<QVXPlugin> plugin)
        : m_checkbox(std::move(checkbox))
        , m_record(std::move(record))
        , m_plugin(std::move(plugin))
    {
    }

    zqxp::xplane_ui::widgets::CheckboxWidget m_checkbox;
    support::Shared<search::RefRecord> m_record;
    support::Weak<QVXPlugin> m_plugin;
};

} // namespace qvxplugin::ui
