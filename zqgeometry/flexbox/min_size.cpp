/*
 * Adds up the least room the items need, on one line or over wrapped lines. flexbox_min_size
 * cleans the inputs, min_size picks the lines, and line_extent measures each one in (main, cross)
 * terms that are turned into width and height at the end.
 */
#include "zqgeometry/flexbox/min_size.h"

#include "zqgeometry/flexbox/lines.h"

#include <algorithm>
#include <cmath>

namespace zqgeometry::flexbox {
namespace {

using detail::base_length;
using detail::cross_min;

// (main, cross) of items [begin, end) on one line.
struct Extent {
    float main = 0.0f;
    float cross = 0.0f;
};

// Needs at least one item, or main would come out as minus one gap. Gaps count in full even beside
// items that can shrink.
Extent line_extent(const FlexboxContainerProps& props, std::span<const FlexItem> items)
{
    const bool horizontal = is_horizontal(props.direction);
    Extent e { .main = props.gap * (static_cast<float>(items.size()) - 1.0f) };
    for (const auto& item : items) {
        if (item.props.shrink == 0.0f)
            e.main += base_length(item, horizontal);
        e.cross = std::max(e.cross, cross_min(item, horizontal));
    }
    return e;
}

geometry::SizeF32 min_size(const FlexboxContainerProps& props, std::span<const FlexItem> items,
                           float available_width, float available_height)
{
    const bool horizontal = is_horizontal(props.direction);
    Extent total;
    if (!props.wrap) {
        total = line_extent(props, items);
    } else {
        const float available = horizontal ? available_width : available_height;
        // sanitise does not see the available sizes, so NaN is handled here. An infinite size
        // passes through and keeps all items on one line.
        const auto lines = detail::break_into_lines(items, props, std::isnan(available) ? 0.0f : available);
        total.cross = props.gap * (static_cast<float>(lines.size()) - 1.0f);
        for (const auto& line : lines) {
            Extent e = line_extent(props, items.subspan(line.begin, line.end - line.begin));
            total.main = std::max(total.main, e.main);
            total.cross += e.cross;
        }
    }
    return horizontal ? geometry::SizeF32 { total.main, total.cross } : geometry::SizeF32 { total.cross, total.main };
}

} // namespace

geometry::SizeF32 flexbox_min_size(const FlexboxContainerProps& props, std::span<const FlexItem> items,
                                   float available_width, float available_height)
{
    if (items.empty())
        return {};
    if (auto sanitised = detail::sanitise(props, items, "flexbox_min_size"))
        return min_size(sanitised->props, sanitised->items, available_width, available_height);
    return min_size(props, items, available_width, available_height);
}

} // namespace zqgeometry::flexbox
