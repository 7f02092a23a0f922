// MultiStateButtonWidget<ValueType>: a push button that steps through a fixed list of states,
// each a value, a label and a ButtonStyle. Every completed click (mouse up, when enabled)
// moves to the next state, wrapping, and calls the action at once with the new value; the
// answer is always Handled. The search window's filter buttons are three of these.
//
//     MultiStateButtonWidget<bool> only_writable = MultiStateButtonWidget<bool>::create();
//     only_writable.set_states({ { false, "All", ButtonStyle::Secondary },
//                                { true, "Writable", ButtonStyle::Primary } });
//     only_writable.set_action([weak](const bool& writable) { ... });
//
// The face colour: disabled when disabled, else pressed over hovered over normal, from the
// colour set of the current state's style; the label is drawn in palette entry 2.
#pragma once

#include "support/contract.h"
#include "zqxp/font/fonts.h"
#include "zqxp/xplane_ui/draw_basic/box_shadow.h"
#include "zqxp/xplane_ui/draw_basic/round_rect.h"
#include "zqxp/xplane_ui/widgets/button.h"
#include "zqxp/xplane_ui/widgets/button_style.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zqxp::xplane_ui::widgets {

// The minimum size: the widest label (already rounded) plus 18 wide, the current label's
// height rounded plus 15 high, or the fixed minimum where that is larger.
[[nodiscard]] SizeU32 multi_state_min_size(std::uint32_t label_width, float current_label_height, SizeU32 fixed);

template<typename ValueType>
class MultiStateButtonWidget final : public LeafWidget {
public:
    struct StateSpec {
        ValueType value;
        std::string label;
        ButtonStyle style = ButtonStyle::Primary;
    };
    using Action = std::function<void(const ValueType&)>;

    // One placeholder state (the default value, an empty label, Primary), an action that does
    // nothing, enabled, layout changed.
    [[nodiscard]] static MultiStateButtonWidget create() { return MultiStateButtonWidget(); }

    // Renders every label with the Main font and replaces the states; the first is selected.
    // An empty list breaks the caller's contract and changes nothing.
    void set_states(std::vector<StateSpec> states)
    {
        if (!QVX_REQUIRE(!states.empty(), "MultiStateButtonWidget::set_states needs at least one state"))
            return;
        std::vector<State> rendered;
        rendered.reserve(states.size());
        for (auto& spec : states)
            rendered.push_back(State { std::move(spec.value), std::move(spec.label), {}, spec.style });
        m_states = std::move(rendered);
        m_selected = 0;
        rerender_labels();
        m_layout_changed = true;
    }
    void set_action(Action action) { m_action = std::move(action); }
    // Renders every label again into its string and recomputes the widest label.
    void rerender_labels()
    {
        m_label_width = 0;
        font::with_font(font::FontSize::Main, [&](const font::ZQXPFont& f) {
            for (State& state : m_states) {
                f.render_string_update(state.label, state.label_string);
                m_label_width = std::max(m_label_width, round_to_u32(state.label_string.width()));
            }
        });
    }
    // A fixed minimum (the filter buttons'); marks the layout changed.
    void set_min_size(SizeU32 min_size)
    {
        m_min_size = min_size;
        m_layout_changed = true;
    }
    // Selects a state by index (past the end: the last).
    void set_selected(std::size_t index) { m_selected = std::min(index, m_states.size() - 1); }
    void set_enabled(bool enabled) { m_enabled = enabled; }

    [[nodiscard]] std::size_t selected() const { return m_selected; }
    [[nodiscard]] const ValueType& selected_value() const { return m_states[m_selected].value; }
    [[nodiscard]] std::size_t state_count() const { return m_states.size(); }
    [[nodiscard]] std::uint32_t label_width() const { return m_label_width; }
    [[nodiscard]] bool is_pressed() const { return m_pressed; }
    [[nodiscard]] bool is_hovered() const { return m_hovered; }
    [[nodiscard]] ChromeColor face_color(const ChromeColors& palette) const
    {
        const ButtonColors colors = button_colors(m_states[m_selected].style, palette);
        if (!m_enabled)
            return colors.disabled;
        if (m_pressed)
            return colors.pressed;
        return m_hovered ? colors.hovered : colors.normal;
    }

    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    [[nodiscard]] SizeConstraints get_size_constraints() const override
    {
        return { .min_size = multi_state_min_size(m_label_width, m_states[m_selected].label_string.height(),
                                                  m_min_size) };
    }
    [[nodiscard]] bool has_layout_changed() const override { return m_layout_changed; }
    void recompute_layout() override
    {
        const RectF32 b = m_bounds.cast<float>();
        m_shadow.update({ b.left + 1, b.top - 1, b.right + 5, b.bottom - 5 });
        m_face.update(b);
        m_layout_changed = false;
    }
    CursorStatus handle_cursor(std::int32_t, std::int32_t, bool inside) override
    {
        m_hovered = inside;
        return xplm_CursorArrow;
    }
    void draw(RectI32) const override
    {
        draw_button_face(m_shadow, m_face, nullptr, face_color(get_chrome_colors()),
                         m_states[m_selected].label_string, m_bounds);
    }
    void describe(WidgetDescription& out) const override
    {
        out.kind = "button";
        out.text = m_states[m_selected].label;
        out.color = face_color(get_chrome_colors());
    }
    void scale_factor_changed() override { rerender_labels(); }
    void font_changed() override
    {
        rerender_labels();
        m_layout_changed = true;
    }
    UIHandlerResponse left_click(std::int32_t, std::int32_t, MouseStatus status) override
    {
        if (status == MouseStatus::Down && m_enabled)
            m_pressed = true;
        if (status == MouseStatus::Up) {
            if (m_enabled) {
                m_selected = (m_selected + 1) % m_states.size();
                m_action(m_states[m_selected].value);
            }
            m_pressed = false;
        }
        return UIHandlerResponse::handled();
    }

private:
    struct State {
        ValueType value;
        std::string label;
        font::ZQXPFontString label_string;
        ButtonStyle style;
    };

    MultiStateButtonWidget() { m_states.push_back(State { ValueType {}, {}, {}, ButtonStyle::Primary }); }

    std::vector<State> m_states;
    Action m_action = [](const ValueType&) {};
    SizeU32 m_min_size;
    RectI32 m_bounds;
    draw_basic::DrawBoxShadow m_shadow;
    std::size_t m_selected = 0;
    std::uint32_t m_label_width = 0;
    draw_basic::DrawRoundRect m_face;
    bool m_enabled = true;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_layout_changed = true;
};

} // namespace zqxp::xplane_ui::widgets
