// Flexbox layout: one rectangle per item inside a container's rectangle.
//
// Pure functions in 32-bit floats; nothing is clamped, so a child shrunk past its base can
// come out with a negative length (an inverted rectangle), and items overflow the container
// when nothing can shrink. Whatever the arrangement (one item spaced between, no grow or
// shrink anywhere), finite inputs give finite results; a non-finite input breaks the caller's
// contract and counts as 0.
#pragma once

#include "zqgeometry/flexbox/props.h"
#include "zqgeometry/geometry/rect.h"

#include <span>
#include <vector>

namespace zqgeometry::flexbox {

// One rectangle per item, in item order; with `wrap` off exactly `flexbox_layout_nowrap`.
[[nodiscard]] std::vector<geometry::RectF32> flexbox_layout(const geometry::RectF32& bounds,
                                                            const FlexboxContainerProps& props,
                                                            std::span<const FlexItem> items);

// The single-line layout; `props.wrap` is not looked at.
[[nodiscard]] std::vector<geometry::RectF32> flexbox_layout_nowrap(const geometry::RectF32& bounds,
                                                                   const FlexboxContainerProps& props,
                                                                   std::span<const FlexItem> items);

} // namespace zqgeometry::flexbox
