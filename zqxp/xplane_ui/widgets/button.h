// ButtonWidget: a labelled push button of one kind (momentary, toggle, click) and one look,
// drawn from the host's chrome palette. It tells its owner about clicks through its action,
// never inside the click handler: the handler answers an action that the window runs once
// it has released the button.
//
// Clicks (`left_click`), by mouse phase:
//
//   | phase | enabled | kind      | effect                 | answer                    |
//   |-------|---------|-----------|------------------------|---------------------------|
//   | Down  | any     | any       | pressed := true        | (rows below)              |
//   | Down  | yes     | Momentary | active := true         | Action: action(true)      |
//   | Down  | yes     | Toggle    | -                      | Handled                   |
//   | Down  | yes     | Click     | -                      | Handled                   |
//   | Down  | no      | any       | -                      | Handled                   |
//   | Up    | any     | any       | pressed := false       | (rows below)              |
//   | Up    | yes     | Momentary | active := false        | Action: action(false)     |
//   | Up    | yes     | Toggle    | active := not active   | Action: action(active)    |
//   | Up    | yes     | Click     | active := false        | Action: action(true)      |
//   | Up    | no      | any       | -                      | Handled                   |
//   | Drag  | any     | any       | -                      | Handled                   |
//
// The release acts wherever the pointer is. The face is drawn in the disabled colour when
// disabled, else pressed, else hovered, else (a toggle) normal when on and disabled when off,
// else normal.
#pragma once

#include "zqxp/font/font_string.h"
#include "zqxp/xplane_ui/draw_basic/box_shadow.h"
#include "zqxp/xplane_ui/draw_basic/round_rect.h"
#include "zqxp/xplane_ui/widgets/button_style.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zqxp::xplane_ui::widgets {

// The minimum size of a button whose label has this size: the label rounded (half away from
// zero) plus 18 by 15, or the fixed minimum where that is larger.
[[nodiscard]] SizeU32 button_min_size(SizeF32 label, SizeU32 fixed);

// A button's face in order: the graphics state, the shadow, the face in its colour, the
// outline (when given) in palette entry 14, and the label in entry 2, centred across and
// hanging 8 pixels below the top edge.
void draw_button_face(const draw_basic::DrawBoxShadow& shadow, const draw_basic::DrawRoundRect& face,
                      const draw_basic::DrawRoundRectLine* outline, const ChromeColor& face_color,
                      const font::ZQXPFontString& label, RectI32 bounds);

class ButtonWidget final : public LeafWidget {
public:
    using Action = std::function<UIHandlerResponse(bool)>;

    // No label, Primary, enabled, off, an action that answers Handled.
    [[nodiscard]] static ButtonWidget create(ButtonKind kind) { return ButtonWidget(kind); }

    // Stores the text and renders it with the Main font (always, even when unchanged), and
    // marks the layout changed.
    void set_label(std::string_view text);
    // Replaces the action; the button lets go of the previous one.
    void set_action(Action action) { m_action = std::make_shared<Action>(std::move(action)); }
    void set_style(ButtonStyle style) { m_style = style; }
    void set_enabled(bool enabled) { m_enabled = enabled; }
    // A fixed minimum (the action bars' buttons are 90 x 0); marks the layout changed.
    void set_min_size(SizeU32 min_size);

    [[nodiscard]] const std::string& label() const { return m_label; }
    [[nodiscard]] const font::ZQXPFontString& label_string() const { return m_label_string; }
    [[nodiscard]] ButtonKind kind() const { return m_kind; }
    [[nodiscard]] ButtonStyle style() const { return m_style; }
    [[nodiscard]] bool is_enabled() const { return m_enabled; }
    [[nodiscard]] bool is_active() const { return m_active; }
    [[nodiscard]] bool is_pressed() const { return m_pressed; }
    [[nodiscard]] bool is_hovered() const { return m_hovered; }
    // The face colour `draw` would use now.
    [[nodiscard]] ChromeColor face_color(const ChromeColors& palette) const;

    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    void describe(WidgetDescription& out) const override;
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override { return m_mark.is_set(); }
    void recompute_layout() override;
    [[nodiscard]] LayoutMarkLink layout_mark() const override { return m_mark.link(); }
    CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside) override;
    void draw(RectI32 visible) const override;
    void scale_factor_changed() override { render_label(); }
    void font_changed() override;
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override;

private:
    explicit ButtonWidget(ButtonKind kind);
    void render_label();
    [[nodiscard]] UIHandlerResponse act(bool value) const;

    font::ZQXPFontString m_label_string;
    std::string m_label;
    std::shared_ptr<Action> m_action;
    SizeU32 m_min_size;
    RectI32 m_bounds;
    draw_basic::DrawBoxShadow m_shadow;
    draw_basic::DrawRoundRect m_background;
    draw_basic::DrawRoundRectLine m_outline;
    bool m_enabled = true;
    bool m_active = false;
    bool m_pressed = false;
    bool m_hovered = false;
    LayoutMark m_mark;
    ButtonKind m_kind;
    ButtonStyle m_style = ButtonStyle::Primary;
};

} // namespace zqxp::xplane_ui::widgets
