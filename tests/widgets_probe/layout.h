// Where the widgets probe puts its window and widgets (global boxels, y up), shared with
// the test that probes its pixels.
#pragma once

#include <string_view>

namespace widgets_probe::layout {

struct Box {
    int left, top, right, bottom;
};

inline constexpr Box WINDOW { 100, 500, 500, 300 };
inline constexpr Box TEXT_BOX { 120, 480, 420, 460 };
inline constexpr Box BUTTON_BOX { 120, 440, 240, 409 };
inline constexpr Box CHECKBOX_BOX { 120, 390, 300, 364 };
inline constexpr Box IMAGE_BOX { 320, 440, 360, 420 };
// A field far narrower than its text, with the window's empty background right of it.
inline constexpr Box FIELD_BOX { 120, 350, 300, 320 };

inline constexpr std::string_view TEXT = "Quorvex 2.5: datarefs";
inline constexpr std::string_view BUTTON_LABEL = "Search";
inline constexpr std::string_view CHECKBOX_LABEL = "Watch";
inline constexpr std::string_view FIELD_TEXT =
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"; // 70
inline constexpr std::string_view IMAGE = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">
    <rect width="40" height="20" fill="#e01020"/></svg>)";

} // namespace widgets_probe::layout
