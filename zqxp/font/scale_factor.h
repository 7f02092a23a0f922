// The host's pixel-multiplier classes: how many device pixels one UI pixel covers.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace zqxp::font {

enum class ScaleFactor : std::uint8_t {
    Scale100 = 0,
    Scale150 = 1,
    Scale200 = 2,
    Unknown = 3, // a multiplier above 2; drawn as 200%
};

inline constexpr std::array<ScaleFactor, 4> ALL_SCALE_FACTORS {
    ScaleFactor::Scale100, ScaleFactor::Scale150, ScaleFactor::Scale200, ScaleFactor::Unknown
};

// The device pixels per UI pixel a font of this class is rasterised at.
[[nodiscard]] constexpr float multiplier(ScaleFactor factor)
{
    switch (factor) {
    case ScaleFactor::Scale100:
        return 1.0f;
    case ScaleFactor::Scale150:
        return 1.5f;
    case ScaleFactor::Scale200:
    case ScaleFactor::Unknown:
        return 2.0f;
    }
    return 2.0f;
}

// "100%", "150%", "200%", "Unknown": the text of log lines.
[[nodiscard]] constexpr std::string_view name(ScaleFactor factor)
{
    switch (factor) {
    case ScaleFactor::Scale100:
        return "100%";
    case ScaleFactor::Scale150:
        return "150%";
    case ScaleFactor::Scale200:
        return "200%";
    case ScaleFactor::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

// The class of the host's "pixel_multiplier" value, by one-sided tests: anything below
// 1.01 is 100%, below 1.51 150%, below 2.01 200%, the rest Unknown.
[[nodiscard]] constexpr ScaleFactor classify_pixel_multiplier(float value)
{
    if (value - 1.0f < 0.01f)
        return ScaleFactor::Scale100;
    if (value - 1.5f < 0.01f)
        return ScaleFactor::Scale150;
    if (value - 2.0f < 0.01f)
        return ScaleFactor::Scale200;
    return ScaleFactor::Unknown;
}

} // namespace zqxp::font

template<>
struct fmt::formatter<zqxp::font::ScaleFactor> : fmt::formatter<std::string_view> {
    auto format(zqxp::font::ScaleFactor factor, format_context& ctx) const
    {
        return fmt::formatter<std::string_view>::format(zqxp::font::name(factor), ctx);
    }
};
