// InterposerWidget: wraps one widget, draws a rounded panel behind it and insets it by
// INSET pixels on every side. The watch window's panel: translucent while the window has no
// chrome, opaque while it has.
//
// Every call but `update` goes to the wrapped widget (borrowed for change or for reading as
// the call needs); only the rectangles are adjusted by the inset. The wrapped widget's size
// constraints and layout-changed mark are kept from one layout to the next, so the frames
// in between do not walk the whole column: whoever changes the wrapped widget other than
// through this one (the watch window, rebuilding its lines) calls `mark_changed`.
#pragma once

#include "zqxp/xplane_ui/draw_basic/round_rect.h"
#include "zqxp/xplane_ui/widget.h"

#include <optional>

namespace qvxplugin::ui::watch_window {

using Rgba = zqxp::xplane_ui::draw_basic::Rgba;

inline constexpr std::int32_t INSET = 3;
inline constexpr Rgba PANEL_TRANSLUCENT { 0.0f, 0.0f, 0.0f, 0.5f };
inline constexpr Rgba PANEL_OPAQUE { 0.0f, 0.0f, 0.0f, 1.0f };

class InterposerWidget final : public zqxp::xplane_ui::Widget {
public:
    using RectI32 = zqxp::xplane_ui::RectI32;
    using SharedWidget = zqxp::xplane_ui::SharedWidget;
    using UIHandlerResponse = zqxp::xplane_ui::UIHandlerResponse;
    using MouseStatus = zqxp::xplane_ui::MouseStatus;

    InterposerWidget(SharedWidget inner, Rgba colour)
        : m_inner(std::move(inner))
        , m_colour(colour)
    {
    }

    [[nodiscard]] const Rgba& colour() const { return m_colour; }
    void set_colour(const Rgba& colour) { m_colour = colour; }
    [[nodiscard]] const SharedWidget& inner() const { return m_inner; }
    // The wrapped widget changed behind this one's back: ask it again.
    void mark_changed() { m_known.reset(); }

    void set_bounds(RectI32 bounds) override;
    [[nodiscard]] RectI32 get_bounds() const override;
    [[nodiscard]] zqxp::xplane_ui::SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override;
    void recompute_layout() override;

    [[nodiscard]] bool accepts_keyboard_focus() const override;
    void give_keyboard_focus() override;
    [[nodiscard]] bool has_keyboard_focus() const override;
    void remove_keyboard_focus() override;
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override;

    zqxp::xplane_ui::CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside) override;
    void draw(RectI32 visible) const override;
    void scale_factor_changed() override;
    void font_changed() override;
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override;
    UIHandlerResponse right_click(std::int32_t x, std::int32_t y, MouseStatus status) override;
    void find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets) override;
    bool scroll(std::int32_t x, std::int32_t y, std::int32_t clicks) override;
    // The panel's colour, and the wrapped widget as the one child.
    void describe(zqxp::xplane_ui::WidgetDescription& out) const override;
    // The window updates the wrapped widget's content itself.
    void update(RectI32) override {}

private:
    // What the wrapped widget answered since its last layout, until something changes it.
    struct Known {
        zqxp::xplane_ui::SizeConstraints constraints;
        bool layout_changed = true;
    };
    [[nodiscard]] const Known& known() const;

    SharedWidget m_inner;
    mutable std::optional<Known> m_known;
    Rgba m_colour;
    zqxp::xplane_ui::draw_basic::DrawRoundRect m_round_rect;
};

} // namespace qvxplugin::ui::watch_window
