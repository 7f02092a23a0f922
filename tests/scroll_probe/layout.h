// Where the scroll probe puts its scroll container (global boxels, y up) and what it shows,
// shared with the test that probes its pixels.
#pragma once

#include <array>
#include <string_view>

namespace scroll_probe::layout {

struct Box {
    int left, top, right, bottom;
};

// The container, 300 x 300, is the window's whole client area.
inline constexpr Box CONTAINER { 200, 600, 500, 300 };

// The content: five 100-pixel bands, 290 x 500, top to bottom in these colours.
inline constexpr std::array<std::array<unsigned char, 3>, 5> BANDS { { { 255, 0, 0 },
                                                                      { 0, 255, 0 },
                                                                      { 0, 0, 255 },
                                                                      { 255, 255, 0 },
                                                                      { 255, 0, 255 } } };
inline constexpr std::string_view CONTENT = R"(<svg xmlns="http://www.w3.org/2000/svg" width="290" height="500">
    <rect y="0" width="290" height="100" fill="#ff0000"/>
    <rect y="100" width="290" height="100" fill="#00ff00"/>
    <rect y="200" width="290" height="100" fill="#0000ff"/>
    <rect y="300" width="290" height="100" fill="#ffff00"/>
    <rect y="400" width="290" height="100" fill="#ff00ff"/></svg>)";

} // namespace scroll_probe::layout
