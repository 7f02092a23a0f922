// The flexbox model's properties: how a container lays its items out (`FlexboxContainerProps`)
// and how each item takes part (`FlexItemProps`), and one layout input (`FlexItem`).
//
// A small model of its own, not CSS: one main axis chosen by the direction, grow and shrink
// factors that share free or missing length in proportion to the factors alone, six ways to
// distribute free length, four cross alignments with a per-item override, optional wrapping.
#pragma once

#include "zqgeometry/geometry/size.h"

#include <cstdint>
#include <optional>

namespace zqgeometry::flexbox {

enum class FlexDirection : std::uint8_t {
    Row = 0,           // main axis horizontal, items from the left edge rightwards
    RowReverse = 1,    // from the right edge leftwards
    Column = 2,        // main axis vertical, from the top edge downwards
    ColumnReverse = 3, // from the bottom edge upwards
};

// Where free main length goes when no item grows.
enum class JustifyContent : std::uint8_t {
    Start = 0,
    Center = 1,
    End = 2,
    SpaceAround = 3,
    SpaceBetween = 4,
    SpaceEvenly = 5,
};

// Cross placement. As a container's `align_items`, `Auto` means `Start`; as an item's
// `align_self`, it defers to the container.
enum class AlignItems : std::uint8_t {
    Start = 0,
    Center = 1,
    End = 2,
    Stretch = 3,
    Auto = 4,
};

// Placement of wrapped lines on the cross axis.
enum class AlignContent : std::uint8_t {
    Start = 0,
    Center = 1,
    End = 2,
    Stretch = 3, // free cross space shared among the lines, with no gap between them
};

struct FlexboxContainerProps {
    float gap = 0.0f; // pixels between neighbouring items, and between wrapped lines
    JustifyContent justify_content = JustifyContent::Start;
    AlignItems align_items = AlignItems::Auto;
    FlexDirection direction = FlexDirection::Row;
    AlignContent align_content = AlignContent::Start; // only when wrapping
    bool wrap = false; // break the items into lines when they do not fit

    bool operator==(const FlexboxContainerProps&) const = default;
};

struct FlexItemProps {
    std::optional<float> basis; // base main length; absent: the item's minimum main length
    float grow = 0.0f;          // share of free main length; 0 never grows
    float shrink = 0.0f;        // share of missing main length; 0 never shrinks
    AlignItems align_self = AlignItems::Auto;

    bool operator==(const FlexItemProps&) const = default;
};

struct FlexItem {
    geometry::SizeF32 min_size;
    FlexItemProps props;
};

[[nodiscard]] constexpr bool is_horizontal(FlexDirection direction)
{
    return direction == FlexDirection::Row || direction == FlexDirection::RowReverse;
}

} // namespace zqgeometry::flexbox
