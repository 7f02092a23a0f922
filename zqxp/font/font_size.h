// The three UI text sizes.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace zqxp::font {

// A size is half of FontMap's key and also picks a slot, so a new one needs a case in both
// switches below and in font_slot, plus an entry in ALL_FONT_SIZES.
enum class FontSize : std::uint8_t {
    Large = 0,
    Main = 1,
    Small = 2,
};

// init_fonts and release_fonts walk this list, so a size left out would get no font.
inline constexpr std::array<FontSize, 3> ALL_FONT_SIZES { FontSize::Large, FontSize::Main, FontSize::Small };

// The size in UI pixels at font scale 1.0.
[[nodiscard]] constexpr float base_pixels(FontSize size)
{
    switch (size) {
    case FontSize::Large:
        return 17.0f;
    case FontSize::Main:
        return 14.0f;
    case FontSize::Small:
        return 12.0f;
    }
    // Reached only by a value outside the enumerators.
    return 14.0f;
}

// "Large", "Main", "Small".
[[nodiscard]] constexpr std::string_view name(FontSize size)
{
    switch (size) {
    case FontSize::Large:
        return "Large";
    case FontSize::Main:
        return "Main";
    case FontSize::Small:
        return "Small";
    }
    return "Main";
}

} // namespace zqxp::font

// Inherits parse, so width and alignment specs work as for text.
template<>
struct fmt::formatter<zqxp::font::FontSize> : fmt::formatter<std::string_view> {
    auto format(zqxp::font::FontSize size, format_context& ctx) const
    {
        return fmt::formatter<std::string_view>::format(zqxp::font::name(size), ctx);
    }
};
