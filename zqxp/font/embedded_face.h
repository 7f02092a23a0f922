// The UI typeface, Roboto Regular, embedded in the program image at build time from the
// system's fonts-roboto-unhinted package.
#pragma once

#include <cstddef>
#include <span>

namespace zqxp::font {

[[nodiscard]] std::span<const unsigned char> roboto_regular();

} // namespace zqxp::font
