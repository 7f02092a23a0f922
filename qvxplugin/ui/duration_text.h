// DurationTextWidget: a text that shows a length of time in seconds with one decimal
// ("75.4s"), the time since an instant (kept current every frame; "now" while none has
// passed), or "never". The dataref window shows the time since a value's last change with
// it, the command window the time since a command's last activity, the command history its
// durations and ages.
//
//     auto since = DurationTextWidget::create(DurationValue::Never {});
//     since.set_duration(DurationValue::Since { last_change });   // re-renders
//     since.set_duration(DurationValue::Since { last_change });   // the same: nothing
//
// The words come from the messages "duration-field-now" and "duration-field-never" in the
// host's language, looked up at every render. The inner text re-renders only when the shown
// string changes, so a Since text costs a render at most once a tenth of a second.
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "zqxp/xplane_ui/widgets/leaf.h"
#include "zqxp/xplane_ui/widgets/text.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qvxplugin::ui {

using search::Clock;
using search::Instant;

struct DurationValue {
    struct Fixed {
        std::chrono::nanoseconds duration;
        bool operator==(const Fixed&) const = default;
    };
    struct Since {
        Instant instant;
        bool operator==(const Since&) const = default;
    };
    struct Never {
        bool operator==(const Never&) const = default;
    };
    using Variant = std::variant<Fixed, Since, Never>;

    DurationValue(Fixed v) : value(v) {}
    DurationValue(Since v) : value(v) {}
    DurationValue(Never v) : value(v) {}

    Variant value;
    bool operator==(const DurationValue&) const = default;
};

// Seconds with exactly one decimal and the letter s: 2.04 s gives "2.0s", 75.36 s "75.4s".
// The whole seconds and the nanoseconds are each taken to single precision first.
[[nodiscard]] std::string seconds_text(std::chrono::nanoseconds duration);

// The text of a value at `now` in the language `lang` ("en" or "es").
[[nodiscard]] std::string duration_text(const DurationValue& value, Instant now, std::string_view lang);

class DurationTextWidget final : public zqxp::xplane_ui::widgets::LeafWidget {
public:
    using RectI32 = zqxp::xplane_ui::RectI32;
    using SizeConstraints = zqxp::xplane_ui::SizeConstraints;

    [[nodiscard]] static DurationTextWidget create(DurationValue value);

    // Nothing when the value equals the held one; else stores it and renders.
    void set_duration(DurationValue value);
    // Renders the text of the held value now (the inner text skips an unchanged string).
    void update_displayed_value();
    // The inner text's font (Main by default); the history table's cells are Small.
    void set_font_size(zqxp::font::FontSize size) { m_text.set_font_size(size); }

    [[nodiscard]] const DurationValue& value() const { return m_value; }
    [[nodiscard]] const zqxp::xplane_ui::widgets::TextWidget& text() const { return m_text; }

    void set_bounds(RectI32 bounds) override { m_text.set_bounds(bounds); }
    [[nodiscard]] RectI32 get_bounds() const override { return m_text.get_bounds(); }
    [[nodiscard]] SizeConstraints get_size_constraints() const override { return m_text.get_size_constraints(); }
    [[nodiscard]] bool has_layout_changed() const override { return m_text.has_layout_changed(); }
    void recompute_layout() override { m_text.recompute_layout(); }
    [[nodiscard]] zqxp::xplane_ui::LayoutMarkLink layout_mark() const override { return m_text.layout_mark(); }
    void draw(RectI32 visible) const override { m_text.draw(visible); }
    void describe(zqxp::xplane_ui::WidgetDescription& out) const override { m_text.describe(out); }
    void scale_factor_changed() override { m_text.scale_factor_changed(); }
    void font_changed() override { m_text.font_changed(); }
    // A Since text follows the clock; the others stay as they are.
    void update(RectI32 visible) override;

private:
    explicit DurationTextWidget(DurationValue value)
        : m_value(value)
        , m_text(zqxp::xplane_ui::widgets::TextWidget::create())
    {
    }

    DurationValue m_value;
    zqxp::xplane_ui::widgets::TextWidget m_text;
};

} // namespace qvxplugin::ui
