// HorizontalBar: a thin separator, filled in the palette's bar colour (entry 34) across
// whatever bounds its container gives it; at least 1 x 1.
#pragma once

#include "zqxp/xplane_ui/draw_basic/rect.h"
#include "zqxp/xplane_ui/widgets/leaf.h"

namespace zqxp::xplane_ui::widgets {

class HorizontalBar final : public LeafWidget {
public:
    [[nodiscard]] static HorizontalBar create() { return HorizontalBar(); }

    // Marks the layout changed exactly when the rectangle differs from the stored one.
    void set_bounds(RectI32 bounds) override
    {
        m_layout_changed = bounds != m_bounds;
        m_bounds = bounds;
    }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    [[nodiscard]] SizeConstraints get_size_constraints() const override { return { .min_size = { 1, 1 } }; }
    [[nodiscard]] bool has_layout_changed() const override { return m_layout_changed; }
    void recompute_layout() override
    {
        m_quad.update(m_bounds.cast<float>());
        m_layout_changed = false;
    }
    void draw(RectI32 visible) const override;
    void scale_factor_changed() override {}
    void font_changed() override {}

    [[nodiscard]] GLuint buffer() const { return m_quad.buffer(); }

private:
    HorizontalBar() = default;
    RectI32 m_bounds;
    draw_basic::DrawRect m_quad;
    bool m_layout_changed = true;
};

} // namespace zqxp::xplane_ui::widgets
