// CheckboxWidget: a 16 x 16 rounded box at the left, a tick in it while checked, and the
// label in the Main font to its right. A mouse-down flips the state and answers an action
// that hands the new state to the owner's action once the window has released the box.
// The owner may also set the state directly (the watch check box does, every frame).
//
// Layout, with L the left edge and S = top + bottom: the box spans x L + 5 to L + 21 and
// y (S - 16) / 2 to (S + 16) / 2 (halves truncated toward zero), vertically centred; the
// label starts at L + 26, centred vertically too.
#pragma once

#include "zqxp/font/font_string.h"
#include "zqxp/xplane_ui/draw_basic/check.h"
#include "zqxp/xplane_ui/draw_basic/round_rect.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zqxp::xplane_ui::widgets {

// A label of this size gives ceil(width) + 31 by max(round(height), 26).
[[nodiscard]] SizeU32 checkbox_min_size(SizeF32 label);

// Where the box lies for these bounds.
[[nodiscard]] RectI32 checkbox_box(RectI32 bounds);

class CheckboxWidget final : public LeafWidget {
public:
    using Action = std::function<UIHandlerResponse(bool)>;

    // An empty label, unchecked, an action that answers NotHandled.
    [[nodiscard]] static CheckboxWidget create() { return CheckboxWidget(); }
    [[nodiscard]] static CheckboxWidget create_with_label(std::string_view label);

    // Renders the text with the Main font and keeps a copy (the layout mark is left alone).
    void set_label(std::string_view label);
    void set_action(Action action) { m_action = std::make_shared<Action>(std::move(action)); }
    void set_checked(bool checked) { m_checked = checked; }
    [[nodiscard]] bool is_checked() const { return m_checked; }
    [[nodiscard]] const std::string& label() const { return m_label; }
    [[nodiscard]] const font::ZQXPFontString& label_string() const { return m_label_string; }

    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    void describe(WidgetDescription& out) const override;
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override { return m_mark.is_set(); }
    void recompute_layout() override;
    [[nodiscard]] LayoutMarkLink layout_mark() const override { return m_mark.link(); }
    void draw(RectI32 visible) const override;
    void scale_factor_changed() override { render_label(); }
    void font_changed() override { render_label(); }
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override;

private:
    CheckboxWidget();
    void render_label();

    std::string m_label;
    font::ZQXPFontString m_label_string;
    std::shared_ptr<Action> m_action;
    RectI32 m_bounds;
    draw_basic::DrawCheck m_check;
    draw_basic::DrawRoundRect m_box;
    bool m_checked = false;
    bool m_normal_colors = true; // the alternative colours are kept for a look no window uses yet
    LayoutMark m_mark;
};

} // namespace zqxp::xplane_ui::widgets
