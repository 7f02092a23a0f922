// What the About probe opens its window with, shared with the test that looks at it.
#pragma once

#include <string_view>

namespace about_probe::info {

inline constexpr std::string_view NAME = "Quorvex";
inline constexpr std::string_view VERSION = "2.5.0-b1";
inline constexpr std::string_view WEBSITE_LABEL = "Quorvex on the web";
inline constexpr std::string_view WEBSITE_URL = "https://tavrenko.example/quorvex?from=about&v=2.5.0-b1";
inline constexpr std::string_view FIRST_YEAR = "2014";

// The probe logs each part's rectangle once the window is laid out:
// "About part <name> <left> <top> <right> <bottom>", names in this order, top to bottom.
inline constexpr std::string_view PARTS[] { "name", "copyright", "link", "bar", "invitation", "promotion" };

} // namespace about_probe::info
