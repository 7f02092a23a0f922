/*
 * Measures, places and routes events to a row's cells as free functions over a span, so one
 * compiled copy serves every column count. Cells are reached through a borrow that can fail, and
 * each function then carries on without that cell. `measure` supplies the minimum widths from
 * which column widths can be settled, and `place` gives the cells the bounds that click and cursor
 * routing test afterwards, so placement has to come before input. The hovered cell is the one
 * piece of state kept between calls, and it belongs to the caller.
 */
#include "zqxp/xplane_ui/widgets/table/row.h"

#include "support/log.h"

#include <algorithm>
#include <limits>

namespace zqxp::xplane_ui::widgets::table::cells {

namespace {

std::int32_t saturate_i32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The search ends at the first cell holding the point, even if that cell answers NotHandled. The
// cell stays mutably borrowed while `click` runs.
template<typename F>
UIHandlerResponse first_cell_holding(std::span<const SharedWidget> cells, std::int32_t x, std::int32_t y, F&& click)
{
    for (const SharedWidget& cell : cells) {
        auto c = borrow_widget_mut(cell);
        if (c && (*c)->get_bounds().contains(x, y))
            return click(**c);
    }
    return UIHandlerResponse::not_handled();
}

} // namespace

std::uint32_t measure(std::span<const SharedWidget> cells, std::span<std::uint32_t> min_widths)
{
    std::uint32_t height = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Starts at zero so that a cell that cannot be borrowed adds no width or height.
        SizeU32 min {};
        if (auto c = borrow_widget(cells[i]))
            min = (*c)->get_size_constraints().min_size;
        if (i < min_widths.size())
            min_widths[i] = min.width;
        height = std::max(height, min.height);
    }
    return height;
}

void place(std::span<const SharedWidget> cells, RectI32 rect, std::span<const std::uint32_t> widths,
           std::span<const ColumnAlignment> alignments, std::uint32_t col_gap)
{
    std::int64_t x = rect.left;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto c = borrow_widget_mut(cells[i]);
        const std::int64_t width = i < widths.size() ? widths[i] : 0;
        if (c) {
            // The minimum is asked for again here rather than passed in, so a cell changed since
            // `measure` is placed by its current size.
            const std::int64_t min = (*c)->get_size_constraints().min_size.width;
            // Negative when the column is narrower than the cell. The cell then keeps its minimum
            // width and sticks out: for width 40 and minimum 50, Left gives x to x + 50, Right x -
            // 10 to x + 40, and Center x - 5 to x + 45.
            const std::int64_t slack = width - min;
            std::int64_t left = x, right = x + width;
            switch (i < alignments.size() ? alignments[i] : ColumnAlignment::Left) {
            case ColumnAlignment::Left: right = x + width - slack; break;
            case ColumnAlignment::Right: left = x + slack; break;
            case ColumnAlignment::Center:
                // Width 100 and minimum 40 leave a slack of 60, so the cell spans x + 30 to x +
                // 70. With minimum 41 the slack of 59 halves to 29, and the cell spans x + 29 to x
                // + 71, one pixel over its minimum.
                left = x + slack / 2; // truncated toward zero
                right = x + width - slack / 2;
                break;
            }
            (*c)->set_bounds({ saturate_i32(left), rect.top, saturate_i32(right), rect.bottom });
        }
        // Advances even when the cell was skipped, so the later cells stay in their own columns.
        x += width + col_gap;
    }
}

RectI32 bounds(std::span<const SharedWidget> cells)
{
    if (cells.empty())
        return {};
    auto edge = [](const SharedWidget& cell) {
        auto c = borrow_widget(cell);
        return c ? (*c)->get_bounds() : RectI32 {};
    };
    // Cells are placed left to right, so the two end cells give the horizontal extent; with a
    // single cell both entries are that cell.
    const std::array<RectI32, 2> ends { edge(cells.front()), edge(cells.back()) };
    return zqgeometry::geometry::containing(ends);
}

bool layout_changed(std::span<const SharedWidget> cells)
{
    return std::ranges::any_of(cells, [](const SharedWidget& cell) {
        auto c = borrow_widget(cell);
        return c && (*c)->has_layout_changed();
    });
}

bool accept_focus(std::span<const SharedWidget> cells)
{
    return std::ranges::any_of(cells, [](const SharedWidget& cell) {
        auto c = borrow_widget(cell);
        return c && (*c)->accepts_keyboard_focus();
    });
}

bool have_focus(std::span<const SharedWidget> cells)
{
    return std::ranges::any_of(cells, [](const SharedWidget& cell) {
        auto c = borrow_widget(cell);
        return c && (*c)->has_keyboard_focus();
    });
}

// Tells every cell it can borrow, without first asking which one holds the focus.
void remove_focus(std::span<const SharedWidget> cells)
{
    for (const SharedWidget& cell : cells)
        if (auto c = borrow_widget_mut(cell))
            (*c)->remove_keyboard_focus();
}

UIHandlerResponse left_click(std::span<const SharedWidget> cells, std::int32_t x, std::int32_t y, MouseStatus status)
{
    QVX_TRACE("Row left click handler");
    return first_cell_holding(cells, x, y, [&](Widget& cell) { return cell.left_click(x, y, status); });
}

UIHandlerResponse right_click(std::span<const SharedWidget> cells, std::int32_t x, std::int32_t y, MouseStatus status)
{
    return first_cell_holding(cells, x, y, [&](Widget& cell) { return cell.right_click(x, y, status); });
}

UIHandlerResponse key_press(std::span<const SharedWidget> cells, char32_t character, int key_flags,
                            std::uint8_t virtual_key)
{
    // Goes by focus, not position. The focused cell's answer is final, so an unhandled key is not
    // offered to the cells after it.
    for (const SharedWidget& cell : cells) {
        auto c = borrow_widget_mut(cell);
        if (c && (*c)->has_keyboard_focus())
            return (*c)->key_press(character, key_flags, virtual_key);
    }
    return UIHandlerResponse::not_handled();
}

void find_mouse_targets(std::span<const SharedWidget> cells, std::int32_t x, std::int32_t y,
                        std::vector<SharedWidget>& targets)
{
    // Unlike clicks, this does not stop at the first match, so overlapping cells can all
    // contribute targets.
    for (const SharedWidget& cell : cells)
        add_child_targets(cell, x, y, targets);
}

CursorStatus handle_cursor(std::span<const SharedWidget> cells, std::optional<std::size_t>& hovered, std::int32_t x,
                           std::int32_t y, bool inside)
{
    // Sends the hovered cell its one leave notice. The index is checked against the current cells
    // first, and the record is cleared even if the cell cannot be borrowed, so the notice is not
    // repeated on the next move.
    auto leave = [&] {
        if (!hovered)
            return;
        if (*hovered < cells.size())
            if (auto c = borrow_widget_mut(cells[*hovered]))
                (void)(*c)->handle_cursor(x, y, false);
        hovered.reset();
    };
    if (!inside) {
        leave();
        return xplm_CursorDefault;
    }
    // The old cell hears that the cursor left before a new one hears that it entered. The shared
    // borrow for the bounds test ends before `leave` takes a mutable one on the same cell.
    if (hovered && *hovered < cells.size()) {
        bool still_inside = false;
        if (auto c = borrow_widget(cells[*hovered]))
            still_inside = (*c)->get_bounds().contains(x, y);
        if (!still_inside)
            leave();
    }
    CursorStatus status = xplm_CursorDefault;
    // Runs on every move inside the row, so the cell under the cursor keeps getting positions. If
    // cells overlap, each one holding the point is told, and the last in column order sets
    // `hovered` and the returned status; over a gap the status stays the default.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto c = borrow_widget_mut(cells[i]);
        if (!c || !(*c)->get_bounds().contains(x, y))
            continue;
        hovered = i;
        status = (*c)->handle_cursor(x, y, true);
    }
    return status;
}

} // namespace zqxp::xplane_ui::widgets::table::cells
