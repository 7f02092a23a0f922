// Writes RGB images as PNG files (screenshots of the substitute host).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace simhost {

// `rgb` holds `height` rows of `width` pixels, 3 bytes each, top row first. Returns an
// empty text on success, else why the file could not be written.
[[nodiscard]] std::string write_png_rgb(const std::filesystem::path& path, int width, int height,
                                        std::span<const std::uint8_t> rgb);

} // namespace simhost
