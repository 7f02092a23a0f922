/*
 * Turns a container rectangle and a run of items into one rectangle per item. Both public entry
 * points go through with_finite_input, which swaps non-finite numbers for 0, and then hand over to
 * layout_line or layout_wrapped. layout_line asks spacing_for how the free or missing main length
 * is spent, then walks a cursor along the main axis. layout_wrapped splits the items with
 * break_into_lines, stacks one band per line on the cross axis and runs layout_line inside each
 * band. Nothing is kept between calls.
 */
#include "zqgeometry/flexbox/layout.h"

#include "support/contract.h"
#include "zqgeometry/flexbox/lines.h"

#include <algorithm>
#include <cmath>

namespace zqgeometry::flexbox {
namespace {

using geometry::RectF32;
using detail::base_length;
using detail::cross_min;

// The item's own align_self wins over the container's align_items. Auto at both levels ends as
// Start, so the result is never Auto.
AlignItems effective_alignment(const FlexItem& item, const FlexboxContainerProps& props)
{
    if (item.props.align_self != AlignItems::Auto)
        return item.props.align_self;
    if (props.align_items != AlignItems::Auto)
        return props.align_items;
    return AlignItems::Start;
}

// How a single line spends its free or missing main length.
struct Spacing {
    // At most one of the two units is non-zero: spacing_for returns from its shrink branch before
    // it reaches the grow one.
    float shrink_unit = 0.0f;
    float grow_unit = 0.0f;
    float lead = 0.0f; // from the start edge to the first item
    float step_gap = 0.0f; // between neighbours
};

// Needs at least one item: with none, the gap term would be minus one gap and SpaceAround would
// divide by 0. layout_line returns on an empty span before calling this.
Spacing spacing_for(const FlexboxContainerProps& props, std::span<const FlexItem> items, float main_length)
{
    const bool horizontal = is_horizontal(props.direction);
    const auto n = static_cast<float>(items.size());
    float used = props.gap * (n - 1.0f);
    float grows = 0.0f, shrinks = 0.0f;
    for (const auto& item : items) {
        used += base_length(item, horizontal);
        grows += item.props.grow;
        shrinks += item.props.shrink;
    }

    Spacing s { .step_gap = props.gap };
    // Missing length is split by shrink factor alone, not by item size. With a main length of 90,
    // no gap and two bases of 60 with shrink 1 and 2, 30 is missing, the unit is 10 and the items
    // come out 50 and 40. If nothing shrinks, the items overflow from the start edge and
    // justify_content is not consulted.
    if (used > main_length) {
        if (shrinks > 0.0f)
            s.shrink_unit = (used - main_length) / shrinks;
        return s;
    }
    if (used == main_length)
        return s;

    const float free = main_length - used;
    // Growing items use up the whole free length, so justify_content has no effect here. Factors
    // count relative to their sum: a lone item with grow 0.5 still gets everything, free / 0.5 *
    // 0.5.
    if (grows > 0.0f) {
        s.grow_unit = free / grows;
        return s;
    }
    switch (props.justify_content) {
    case JustifyContent::Start:
        break;
    case JustifyContent::Center:
        s.lead = free * 0.5f;
        break;
    case JustifyContent::End:
        s.lead = free;
        break;
    // Every item gets half a share on both sides: 60 free over 3 items gives a lead of 10 and adds
    // 20 to each gap.
    case JustifyContent::SpaceAround:
        s.lead = free / (2.0f * n);
        s.step_gap += free / n;
        break;
    case JustifyContent::SpaceBetween:
        // One item has no neighbour to space from: it stays at the start edge.
        if (items.size() > 1)
            s.step_gap += free / (n - 1.0f);
        break;
    // The lead, the added space between items and the tail are equal: 60 free over 3 items puts 15
    // in each of 4 places.
    case JustifyContent::SpaceEvenly:
        s.lead = free / (n + 1.0f);
        s.step_gap += free / (n + 1.0f);
        break;
    }
    return s;
}

std::vector<RectF32> layout_line(const RectF32& bounds, const FlexboxContainerProps& props,
                                 std::span<const FlexItem> items)
{
    std::vector<RectF32> out;
    if (items.empty())
        return out;
    out.reserve(items.size());

    const bool horizontal = is_horizontal(props.direction);
    const float main_length = horizontal ? bounds.right - bounds.left : bounds.top - bounds.bottom;
    const float cross_length = horizontal ? bounds.top - bounds.bottom : bounds.right - bounds.left;
    const Spacing s = spacing_for(props, items, main_length);

    // p is the edge where the next item begins: its left edge in Row, right in RowReverse, top in
    // Column and bottom in ColumnReverse. y grows upwards, so a Column starts at bounds.top and
    // moves by subtraction.
    float p = 0.0f;
    switch (props.direction) {
    case FlexDirection::Row: p = bounds.left + s.lead; break;
    case FlexDirection::RowReverse: p = bounds.right - s.lead; break;
    case FlexDirection::Column: p = bounds.top - s.lead; break;
    case FlexDirection::ColumnReverse: p = bounds.bottom + s.lead; break;
    }

    for (const auto& item : items) {
        const float length = base_length(item, horizontal) + item.props.grow * s.grow_unit
            - item.props.shrink * s.shrink_unit;

        // Start is the top edge for rows and the left edge for columns, reversed directions
        // included. An item thicker than the line gets a negative offset from Center or End: 30
        // centred in 20 gives -5, so it sticks out by 5 on both sides.
        const float c = cross_min(item, horizontal);
        float offset = 0.0f, thickness = c;
        switch (effective_alignment(item, props)) {
        case AlignItems::Start:
        case AlignItems::Auto:
            break;
        case AlignItems::Center:
            offset = (cross_length - c) * 0.5f;
            break;
        case AlignItems::End:
            offset = cross_length - c;
            break;
        case AlignItems::Stretch:
            thickness = cross_length;
            break;
        }

        RectF32 r;
        if (horizontal) {
            r.top = bounds.top - offset;
            r.bottom = r.top - thickness;
        } else {
            r.left = bounds.left + offset;
            r.right = r.left + thickness;
        }
        switch (props.direction) {
        case FlexDirection::Row:
            r.left = p, r.right = p + length;
            p += length + s.step_gap;
            break;
        case FlexDirection::RowReverse:
            r.left = p - length, r.right = p;
            p -= length + s.step_gap;
            break;
        case FlexDirection::Column:
            r.top = p, r.bottom = p - length;
            p -= length + s.step_gap;
            break;
        case FlexDirection::ColumnReverse:
            r.top = p + length, r.bottom = p;
            p += length + s.step_gap;
            break;
        }
        out.push_back(r);
    }
    return out;
}

// The band of one wrapped line: the whole main extent of `bounds`, `thickness` across from
// `q` in the stacking direction.
RectF32 band(const RectF32& bounds, FlexDirection direction, float q, float thickness)
{
    // Whichever way the lines stack, top gets the larger value and left the smaller for a positive
    // thickness, because layout_line measures its lengths as top - bottom and right - left.
    switch (direction) {
    case FlexDirection::Row: return { bounds.left, q, bounds.right, q - thickness };
    case FlexDirection::RowReverse: return { bounds.left, q + thickness, bounds.right, q };
    case FlexDirection::Column: return { q, bounds.top, q + thickness, bounds.bottom };
    case FlexDirection::ColumnReverse: return { q - thickness, bounds.top, q, bounds.bottom };
    }
    return bounds;
}

// Needs at least one item, since Stretch divides by the number of lines; flexbox_layout returns
// earlier for an empty list.
std::vector<RectF32> layout_wrapped(const RectF32& bounds, const FlexboxContainerProps& props,
                                    std::span<const FlexItem> items)
{
    const bool horizontal = is_horizontal(props.direction);
    const float main_length = horizontal ? bounds.right - bounds.left : bounds.top - bounds.bottom;
    const float cross_length = horizontal ? bounds.top - bounds.bottom : bounds.right - bounds.left;
    const auto lines = detail::break_into_lines(items, props, main_length);

    std::vector<float> line_cross(lines.size(), 0.0f);
    float used = props.gap * (static_cast<float>(lines.size()) - 1.0f);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        for (std::size_t i = lines[l].begin; i < lines[l].end; ++i)
            line_cross[l] = std::max(line_cross[l], cross_min(items[i], horizontal));
        used += line_cross[l];
    }
    // Lines too thick for the container leave 0 free, not a negative amount, so Center and End
    // cannot push the first line out past the cross start edge.
    const float free = std::max(0.0f, cross_length - used);

    float lead = 0.0f, extra = 0.0f, line_gap = props.gap;
    switch (props.align_content) {
    case AlignContent::Start: break;
    case AlignContent::Center: lead = free * 0.5f; break;
    case AlignContent::End: lead = free; break;
    case AlignContent::Stretch:
        extra = free / static_cast<float>(lines.size());
        line_gap = 0.0f;
        break;
    }

    // Lines stack from the cross start of the direction: rows from the top (reversed: the
    // bottom), columns from the left (reversed: the right).
    const bool stacks_down_or_left = props.direction == FlexDirection::Row
        || props.direction == FlexDirection::ColumnReverse;
    float q = 0.0f;
    switch (props.direction) {
    case FlexDirection::Row: q = bounds.top - lead; break;
    case FlexDirection::RowReverse: q = bounds.bottom + lead; break;
    case FlexDirection::Column: q = bounds.left + lead; break;
    case FlexDirection::ColumnReverse: q = bounds.right - lead; break;
    }

    FlexboxContainerProps line_props = props;
    line_props.wrap = false;
    std::vector<RectF32> out;
    out.reserve(items.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const float thickness = line_cross[l] + extra;
        auto placed = layout_line(band(bounds, props.direction, q, thickness), line_props,
                                  items.subspan(lines[l].begin, lines[l].end - lines[l].begin));
        // Lines are consecutive item ranges, so appending them in turn keeps the result in item
        // order.
        out.insert(out.end(), placed.begin(), placed.end());
        q += stacks_down_or_left ? -(thickness + line_gap) : thickness + line_gap;
    }
    return out;
}

bool finite(const RectF32& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

// Runs `layout` on finite inputs: non-finite numbers break the caller's contract and count as 0.
template<typename F>
std::vector<RectF32> with_finite_input(const RectF32& bounds, const FlexboxContainerProps& props,
                                       std::span<const FlexItem> items, const char* caller, F layout)
{
    RectF32 finite_bounds = bounds;
    // One bad edge zeroes all four, not just that edge.
    if (!finite(bounds)) {
        QVX_CONTRACT_BROKEN("{} given bounds that are not finite; they count as 0", caller);
        finite_bounds = {};
    }
    // sanitised owns the item copies the span points into, and it stays alive until the layout
    // call has returned.
    if (auto sanitised = detail::sanitise(props, items, caller))
        return layout(finite_bounds, sanitised->props, std::span<const FlexItem>(sanitised->items));
    return layout(finite_bounds, props, items);
}

} // namespace

std::vector<RectF32> flexbox_layout_nowrap(const RectF32& bounds, const FlexboxContainerProps& props,
                                           std::span<const FlexItem> items)
{
    return with_finite_input(bounds, props, items, "flexbox_layout_nowrap", layout_line);
}

std::vector<RectF32> flexbox_layout(const RectF32& bounds, const FlexboxContainerProps& props,
                                    std::span<const FlexItem> items)
{
    // layout_wrapped relies on this early return, which also means that bounds are not checked
    // when there are no items.
    if (items.empty())
        return {};
    return with_finite_input(bounds, props, items, "flexbox_layout", props.wrap ? layout_wrapped : layout_line);
}

} // namespace zqgeometry::flexbox
