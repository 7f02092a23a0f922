// SpacerWidget: takes up the size its owner gives and draws nothing; with grow 1 it pushes
// later children of a flex container to the far edge.
#pragma once

#include "zqxp/xplane_ui/widgets/leaf.h"

namespace zqxp::xplane_ui::widgets {

class SpacerWidget final : public LeafWidget {
public:
    [[nodiscard]] static SpacerWidget create(SizeU32 size = {}) { return SpacerWidget(size); }

    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    [[nodiscard]] SizeConstraints get_size_constraints() const override { return { .min_size = m_size }; }
    [[nodiscard]] bool has_layout_changed() const override { return false; }
    void recompute_layout() override {}
    // Never set: a spacer's size is fixed.
    [[nodiscard]] LayoutMarkLink layout_mark() const override { return m_mark.link(); }
    void draw(RectI32) const override {}
    void scale_factor_changed() override {}
    void font_changed() override {}

private:
    explicit SpacerWidget(SizeU32 size)
        : m_size(size)
    {
        m_mark.clear();
    }
    RectI32 m_bounds;
    SizeU32 m_size;
    LayoutMark m_mark;
};

} // namespace zqxp::xplane_ui::widgets
