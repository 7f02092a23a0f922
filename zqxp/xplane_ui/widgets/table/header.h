// TableHeader: the label row above a table's rows. One label per column in the Small font,
// placed in its column like the column's cells, and a 2-pixel separator line under the
// tallest label, as wide as the columns.
//
// The table measures the labels (`label_min_widths`) and hands the header the column widths
// it settles on (`set_column_widths`); the header draws by them. It takes no input.
#pragma once

#include "zqxp/font/font_string.h"
#include "zqxp/xplane_ui/draw_basic/rect.h"
#include "zqxp/xplane_ui/widgets/leaf.h"
#include "zqxp/xplane_ui/widgets/table/props.h"

#include <span>
#include <string>
#include <vector>

namespace zqxp::xplane_ui::widgets::table {

class TableHeader final : public LeafWidget {
public:
    // Renders every label with the Small font; the minima and widths start as the labels'
    // widths rounded up. `labels` and `alignments` hold one entry per column.
    [[nodiscard]] static TableHeader create(SharedTableProps props, std::span<const std::string> labels,
                                            std::span<const ColumnAlignment> alignments);

    // Each label's rendered width rounded up; 0 for an empty label.
    [[nodiscard]] std::vector<std::uint32_t> label_min_widths() const;
    [[nodiscard]] const std::vector<std::uint32_t>& widths() const { return m_widths; }
    [[nodiscard]] const std::vector<std::uint32_t>& min_widths() const { return m_min_widths; }
    // Stores both and marks the layout changed.
    void set_column_widths(std::span<const std::uint32_t> min_widths, std::span<const std::uint32_t> widths);
    // Renders every label again into its own string and marks the layout changed.
    void render_text();

    [[nodiscard]] const std::vector<font::ZQXPFontString>& label_strings() const { return m_label_strings; }
    [[nodiscard]] GLuint separator_buffer() const { return m_separator.buffer(); }

    void set_bounds(RectI32 bounds) override { m_bounds = bounds; }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    // Width: the labels' widths rounded up plus the gaps; height: the tallest label rounded,
    // plus 4 for the separator and the space above it.
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override { return m_layout_changed; }
    // Places the separator 2 pixels below the tallest label.
    void recompute_layout() override;
    void draw(RectI32 visible) const override;
    // Each label as a part "column" over its column's width.
    void describe(WidgetDescription& out) const override;
    void scale_factor_changed() override;
    void font_changed() override;

private:
    TableHeader() = default;
    // The tallest non-empty label, rounded; 0 without one.
    [[nodiscard]] std::uint32_t label_height() const;

    std::vector<std::string> m_labels;
    std::vector<font::ZQXPFontString> m_label_strings;
    SharedTableProps m_props;
    RectI32 m_bounds {};
    std::vector<std::uint32_t> m_min_widths;
    std::vector<std::uint32_t> m_widths;
    std::vector<ColumnAlignment> m_alignments;
    draw_basic::DrawRect m_separator;
    bool m_layout_changed = true;
};

// Sums of column widths and gaps in 64 bits, saturated to the unsigned 32-bit range: the
// width of `widths` side by side with `col_gap` between each two.
[[nodiscard]] std::uint32_t columns_span(std::span<const std::uint32_t> widths, std::uint32_t col_gap);

} // namespace zqxp::xplane_ui::widgets::table
