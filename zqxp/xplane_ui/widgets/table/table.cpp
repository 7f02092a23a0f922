/*
 * Spreads a table's leftover width over its columns and, on request, wraps the rows widget in a
 * scroll container, passing on any error from creating it.
 */
#include "zqxp/xplane_ui/widgets/table/table.h"

#include "zqxp/xplane_ui/widgets/scroll_container.h"

#include <limits>

namespace zqxp::xplane_ui::widgets::table::detail {

void share_spare_width(std::span<std::uint32_t> widths, std::span<const std::uint32_t> min_widths,
                       std::uint32_t available, std::uint32_t col_gap)
{
    const std::size_t n = widths.size();
    if (n == 0)
        return;
    // Signed, so minimums and gaps exceeding the available width go negative and leave the widths
    // untouched instead of wrapping.
    std::int64_t spare = available;
    for (std::uint32_t m : min_widths)
        spare -= m;
    spare -= std::int64_t { col_gap } * static_cast<std::int64_t>(n - 1);
    if (spare <= 0)
        return;
    auto remaining = static_cast<std::uint64_t>(spare);
    for (std::size_t c = 0; c < n; ++c) {
        // Dividing by the columns still to come loses no remainder: 10 spare over 3 columns adds
        // 3, 3 and 4.
        const std::uint64_t share = remaining / (n - c);
        widths[c] = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t { widths[c] } + share, std::numeric_limits<std::uint32_t>::max()));
        remaining -= share;
    }
}

support::Result<SharedWidget> rows_child(SharedWidget rows, bool scroll)
{
    if (!scroll)
        return rows;
    auto container = ScrollContainer::with_contents(std::move(rows));
    if (!container)
        return std::unexpected(std::move(container.error()));
    return SharedWidget(std::move(*container));
}

} // namespace zqxp::xplane_ui::widgets::table::detail
