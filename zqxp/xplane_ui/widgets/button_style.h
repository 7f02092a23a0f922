// The toolkit buttons' behaviours and looks, and the palette entries each look draws with.
#pragma once

#include "zqxp/xplane_ui/style.h"

#include <cstdint>

namespace zqxp::xplane_ui::widgets {

enum class ButtonKind : std::uint8_t {
    Momentary = 0, // acts while held: true on press, false on release
    Toggle = 1,    // flips an on/off state on each release
    Click = 2,     // acts once on release
};

enum class ButtonStyle : std::uint8_t {
    Primary = 0,           // the first colour set (palette 4 to 7)
    Secondary = 1,         // the second (8 to 11)
    PrimaryOutlined = 2,   // the first, with an outline in palette 14
    SecondaryOutlined = 3, // the second, with the outline
};

// Palette entries of the face in each state.
struct ButtonColors {
    ChromeColor normal, hovered, pressed, disabled;
};

[[nodiscard]] inline ButtonColors button_colors(ButtonStyle style, const ChromeColors& palette)
{
    const bool first = style == ButtonStyle::Primary || style == ButtonStyle::PrimaryOutlined;
    const std::size_t base = first ? 4 : 8;
    return { palette[base], palette[base + 1], palette[base + 2], palette[base + 3] };
}

[[nodiscard]] inline bool has_outline(ButtonStyle style)
{
    return style == ButtonStyle::PrimaryOutlined || style == ButtonStyle::SecondaryOutlined;
}

inline constexpr std::size_t BUTTON_LABEL_COLOR = 2;
inline constexpr std::size_t BUTTON_OUTLINE_COLOR = 14;

} // namespace zqxp::xplane_ui::widgets
