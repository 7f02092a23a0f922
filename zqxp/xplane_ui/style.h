// The chrome colours: two fixed palettes, one matching X-Plane 11, the other every other
// host version, so that the windows look at home in the host they run in.
//
// Widgets read a colour by its position. Who reads which (the rest are kept so the
// positions stay put):
//    2       button and multi-state button label
//    4..7    button colour set A (styles 0, 2): normal, hovered, pressed, disabled or toggle off
//    8..11   button colour set B (styles 1, 3): the same four
//   14       outline of the outlined button styles
//   15, 16   text field box and text without the keyboard focus (or not editable)
//   18, 19   text field box and text with the focus
//   20       text field box with the focus while its content is invalid
//   21       text field selection
//   22       selectable list background
//   24, 26   the selectable list's selected line with and without the focus
//   31       scroll bar thumb
//   34       horizontal bar
//   35, 36   checkbox box and label, check mark (normal colours)
//   37, 38   the same in the alternative colours
//   39       table header separator, tab strip base line
//   40       underline of the selected tab
//   41, 42   label of the selected tab, of the others
//   43       table header labels
//   44       background of selectable tables
//   45       selected table row
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zqxp::xplane_ui {

// Red, green, blue, each 0 to 1.
using ChromeColor = std::array<float, 3>;

struct ChromeColors {
    static constexpr std::size_t COUNT = 49;
    std::array<ChromeColor, COUNT> colors;

    // An index past the palette breaks the caller's contract and reads entry 0.
    [[nodiscard]] const ChromeColor& operator[](std::size_t index) const;
};

// Which palette the host gets.
enum class ChromeStyle : std::uint8_t {
    XPlane11 = 0, // X-Plane versions 11000 to 11999
    Other = 1,
};

[[nodiscard]] ChromeStyle chrome_style_for_version(int xplane_version);
[[nodiscard]] const ChromeColors& chrome_colors_for(ChromeStyle style);

// The style of the running host, asked of the host (and logged at TRACE) on the first
// `get()` only; thread-safe.
class LazyChromeStyle {
public:
    [[nodiscard]] ChromeStyle get();

private:
    std::once_flag m_once;
    ChromeStyle m_style = ChromeStyle::Other;
};

// The process-wide style; never changes once computed.
extern LazyChromeStyle CHROME_STYLE;

// The palette of the running host version: constant data, valid for the life of the process.
// Widgets call it on every draw.
[[nodiscard]] const ChromeColors& get_chrome_colors();

} // namespace zqxp::xplane_ui
