// The options and column records shared by a table and its parts (table.h, header.h,
// rows.h, row.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zqxp::xplane_ui::widgets::table {

// A table's options, fixed at creation; the table, its header and its rows share one copy.
struct TableProps {
    std::optional<std::string> empty_text; // shown in the Small font while there are no rows
    std::uint32_t col_gap = 0;             // pixels between two adjacent columns
    std::uint32_t row_gap = 0;             // pixels between two adjacent rows
    bool selectable = false;               // rows take the focus and a selection, and draw a background
    bool scroll = false;                   // the rows sit in a scroll container
};

using SharedTableProps = std::shared_ptr<const TableProps>;

// Where a cell or a header label sits in a column wider than it.
enum class ColumnAlignment : std::uint8_t {
    Left = 0,
    Center = 1,
    Right = 2,
};

template<std::size_t N>
using ColumnArray = std::array<std::uint32_t, N>;

// What `TableWidget::compute_col_widths` finds: each column's minimum, and the width it gets.
template<std::size_t N>
struct ColumnWidths {
    ColumnArray<N> min_widths {};
    ColumnArray<N> widths {};

    bool operator==(const ColumnWidths&) const = default;
};

} // namespace zqxp::xplane_ui::widgets::table
