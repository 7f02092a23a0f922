/*
 * Breaks items into lines and replaces non-finite numbers before any arithmetic sees them. The
 * layout and the minimum size both call these functions, so they agree on where lines break for
 * the same available length.
 */
#include "zqgeometry/flexbox/lines.h"

#include "support/contract.h"

#include <cmath>

namespace zqgeometry::flexbox::detail {
namespace {

bool finite(const FlexItem& item)
{
    return std::isfinite(item.min_size.width) && std::isfinite(item.min_size.height)
        && std::isfinite(item.props.basis.value_or(0.0f)) && std::isfinite(item.props.grow)
        && std::isfinite(item.props.shrink);
}

float finite_or_zero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

std::vector<Line> break_into_lines(std::span<const FlexItem> items, const FlexboxContainerProps& props,
                                   float main_available)
{
    const bool horizontal = is_horizontal(props.direction);
    const auto counted = [&](const FlexItem& item) { return item.props.shrink > 0.0f ? 0.0f : base_length(item, horizontal); };

    std::vector<Line> lines;
    float extent = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float length = counted(items[i]);
        // An exact fit stays on the line. With 100 available, a gap of 10 and counted lengths 40,
        // 50 and 30, the first two fill 100 and the third opens a new line. A shrinkable item
        // counts 0 but still costs a gap.
        if (!lines.empty() && extent + props.gap + length <= main_available) {
            lines.back().end = i + 1;
            extent += props.gap + length;
        } else {
            lines.push_back({ i, i + 1 });
            extent = length;
        }
    }
    return lines;
}

// An empty result tells the caller to use its own inputs, which avoids copying the items.
std::optional<SanitisedInput> sanitise(const FlexboxContainerProps& props, std::span<const FlexItem> items,
                                       const char* caller)
{
    bool all_finite = std::isfinite(props.gap);
    for (const auto& item : items)
        all_finite = all_finite && finite(item);
    if (all_finite)
        return std::nullopt;

    QVX_CONTRACT_BROKEN("{} given a number that is not finite; it counts as 0", caller);
    SanitisedInput out { props, { items.begin(), items.end() } };
    out.props.gap = finite_or_zero(out.props.gap);
    for (auto& item : out.items) {
        item.min_size = { finite_or_zero(item.min_size.width), finite_or_zero(item.min_size.height) };
        // An absent basis stays absent, so base_length still falls back to the cleaned minimum
        // size.
        if (item.props.basis)
            item.props.basis = finite_or_zero(*item.props.basis);
        item.props.grow = finite_or_zero(item.props.grow);
        item.props.shrink = finite_or_zero(item.props.shrink);
    }
    return out;
}

} // namespace zqgeometry::flexbox::detail
