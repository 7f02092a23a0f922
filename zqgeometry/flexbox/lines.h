// What the layout and the minimum size share: per-item measures, input checks and the
// breaking of items into lines. Internal to zqgeometry::flexbox.
#pragma once

#include "zqgeometry/flexbox/props.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace zqgeometry::flexbox::detail {

[[nodiscard]] inline float base_length(const FlexItem& item, bool horizontal)
{
    return item.props.basis.value_or(horizontal ? item.min_size.width : item.min_size.height);
}

[[nodiscard]] inline float cross_min(const FlexItem& item, bool horizontal)
{
    return horizontal ? item.min_size.height : item.min_size.width;
}

// Items in [begin, end) share one line.
struct Line {
    std::size_t begin;
    std::size_t end;
};

// Items in order, a new line whenever the current one's extent (the counted lengths of its
// items and one gap between neighbours) would exceed `main_available`. An item counts its
// base length, or 0 when its shrink is above 0. An item longer than the line sits alone.
[[nodiscard]] std::vector<Line> break_into_lines(std::span<const FlexItem> items, const FlexboxContainerProps& props,
                                                 float main_available);

// Copies of the inputs with every non-finite number made 0, when there is one (reported as
// a broken contract); nothing when all are finite, the normal case.
struct SanitisedInput {
    FlexboxContainerProps props;
    std::vector<FlexItem> items;
};
[[nodiscard]] std::optional<SanitisedInput> sanitise(const FlexboxContainerProps& props,
                                                     std::span<const FlexItem> items, const char* caller);

} // namespace zqgeometry::flexbox::detail
