// TableRow: one row of a table, a value and one cell widget per column.
//
// A row is not a widget in the tree: the table's rows widget (rows.h) keeps the rows, places
// them and calls them directly. A row places its cells in the column widths it is given
// (each cell at its minimum width, aligned in its column) and routes events to them. The
// caller keeps its own handles to the cells and may change them; the rows widget learns of
// such changes as described in rows.h.
//
// Seen from outside, a row's rectangle is the smallest one holding its first and last cells.
#pragma once

#include "zqxp/xplane_ui/widget.h"
#include "zqxp/xplane_ui/widgets/table/props.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace zqxp::xplane_ui::widgets::table {

// The work a row does over its cells, for any column count.
namespace cells {

// Each cell's minimum width and the largest minimum height, from one constraints call per
// cell; `min_widths` has one entry per cell.
std::uint32_t measure(std::span<const SharedWidget> cells, std::span<std::uint32_t> min_widths);
// Each cell at its minimum width in its column, aligned; every cell gets the rectangle's top
// and bottom. Columns follow each other with `col_gap` between them.
void place(std::span<const SharedWidget> cells, RectI32 rect, std::span<const std::uint32_t> widths,
           std::span<const ColumnAlignment> alignments, std::uint32_t col_gap);
// The smallest rectangle holding the first and the last cell.
[[nodiscard]] RectI32 bounds(std::span<const SharedWidget> cells);
[[nodiscard]] bool layout_changed(std::span<const SharedWidget> cells);
[[nodiscard]] bool accept_focus(std::span<const SharedWidget> cells);
[[nodiscard]] bool have_focus(std::span<const SharedWidget> cells);
void remove_focus(std::span<const SharedWidget> cells);
// The first cell (column order) holding the point answers; NotHandled when none does.
[[nodiscard]] UIHandlerResponse left_click(std::span<const SharedWidget> cells, std::int32_t x, std::int32_t y,
                                           MouseStatus status);
[[nodiscard]] UIHandlerResponse right_click(std::span<const SharedWidget> cells, std::int32_t x, std::int32_t y,
                                            MouseStatus status);
// The first cell holding the focus answers; NotHandled when none does.
[[nodiscard]] UIHandlerResponse key_press(std::span<const SharedWidget> cells, char32_t character, int key_flags,
                                          std::uint8_t virtual_key);
// For each cell holding the point: its own targets, then the cell.
void find_mouse_targets(std::span<const SharedWidget> cells, std::int32_t x, std::int32_t y,
                        std::vector<SharedWidget>& targets);
// The cursor rules of a row over its cells; `hovered` is the row's hovered cell.
CursorStatus handle_cursor(std::span<const SharedWidget> cells, std::optional<std::size_t>& hovered, std::int32_t x,
                           std::int32_t y, bool inside);

} // namespace cells

template<std::size_t N, typename RowValue>
class TableRow {
    static_assert(N > 0, "a table has at least one column");

public:
    using Cells = std::array<SharedWidget, N>;

    // The row holds a further handle to each cell; no hovered cell, zero bounds, layout
    // changed.
    [[nodiscard]] static TableRow create(RowValue value, Cells cells)
    {
        return TableRow(std::move(value), std::move(cells));
    }

    [[nodiscard]] const RowValue& value() const { return m_value; }
    [[nodiscard]] const Cells& cell_widgets() const { return m_cells; }

    // Each cell's minimum width.
    [[nodiscard]] ColumnArray<N> min_widths() const
    {
        ColumnArray<N> out {};
        cells::measure(m_cells, out);
        return out;
    }
    // The largest minimum cell height; `min_widths` receives each cell's minimum width.
    std::uint32_t measure(ColumnArray<N>& min_widths) const { return cells::measure(m_cells, min_widths); }

    void set_bounds_with_column_widths(RectI32 rect, const ColumnArray<N>& widths,
                                       const std::array<ColumnAlignment, N>& alignments, std::uint32_t col_gap)
    {
        cells::place(m_cells, rect, widths, alignments, col_gap);
        m_layout_changed = true;
        m_bounds = rect;
    }
    // The rectangle holding the first and last cells.
    [[nodiscard]] RectI32 get_bounds() const { return cells::bounds(m_cells); }
    // The rectangle last given to `set_bounds_with_column_widths`.
    [[nodiscard]] RectI32 placed_bounds() const { return m_bounds; }

    [[nodiscard]] bool has_layout_changed() const { return m_layout_changed || cells::layout_changed(m_cells); }
    void clear_layout_changed() { m_layout_changed = false; }

    CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside)
    {
        return cells::handle_cursor(m_cells, m_hovered_cell, x, y, inside);
    }
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key)
    {
        return cells::key_press(m_cells, character, key_flags, virtual_key);
    }
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status)
    {
        return cells::left_click(m_cells, x, y, status);
    }
    UIHandlerResponse right_click(std::int32_t x, std::int32_t y, MouseStatus status)
    {
        return cells::right_click(m_cells, x, y, status);
    }
    void find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets)
    {
        cells::find_mouse_targets(m_cells, x, y, targets);
    }

private:
    TableRow(RowValue value, Cells cells)
        : m_value(std::move(value))
        , m_cells(std::move(cells))
    {
    }

    std::optional<std::size_t> m_hovered_cell;
    RowValue m_value;
    Cells m_cells;
    RectI32 m_bounds {};
    bool m_layout_changed = true;
};

} // namespace zqxp::xplane_ui::widgets::table
