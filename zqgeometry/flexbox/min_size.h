// The smallest size in which a container's items fit.
#pragma once

#include "zqgeometry/flexbox/props.h"

#include <span>

namespace zqgeometry::flexbox {

// (width, height). Along the main axis an item counts its base length only when its shrink
// is exactly 0; across, the largest cross minimum. When wrapping, the available size on the
// main axis decides the lines, and the cross minimum is the sum of the lines'. No items:
// (0, 0).
[[nodiscard]] geometry::SizeF32 flexbox_min_size(const FlexboxContainerProps& props, std::span<const FlexItem> items,
                                                 float available_width, float available_height);

} // namespace zqgeometry::flexbox
