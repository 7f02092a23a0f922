// Rasterising an SVG document with librsvg into straight (not premultiplied) RGBA pixels,
// rows from the top: what an SVG image widget uploads as its texture.
#pragma once

#include "support/error.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zqxp::xplane_ui::widgets {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width x height x 4: red, green, blue, alpha
};

// The document at its natural size: its intrinsic size in pixels, else its view box, each
// side rounded half away from zero and at least 1. Fails with the parser's message when the
// text is not an SVG document it can read, or when the image cannot be made.
[[nodiscard]] support::Result<RgbaImage> rasterise_svg(std::string_view svg);

} // namespace zqxp::xplane_ui::widgets
