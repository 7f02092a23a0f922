// The messages only the test variant of the plug-in (quorvex_testing.xpl) answers; the
// shipped quorvex.xpl treats them as any unknown id. Scripts of the substitute host send them
// to drive windows the user would open through the menu.
#pragma once

#include <cstdint>

namespace qvxplugin::testing {

// Opens one more About window.
inline constexpr std::uint32_t MSG_OPEN_ABOUT = 0x51565401; // "QVT" 1
// Writes the widget tree of every open window, in opening order (widget_dump.h), to the file
// whose path is the parameter, a NUL-terminated text; the file is replaced.
inline constexpr std::uint32_t MSG_DUMP_WIDGETS = 0x51565402; // "QVT" 2
// Opens the window of the record whose name is the parameter, a NUL-terminated text (the
// command's when the name has both kinds), as a click on its watch line or search result
// would; an unknown name is logged.
inline constexpr std::uint32_t MSG_OPEN_REF_WINDOW = 0x51565403; // "QVT" 3

} // namespace qvxplugin::testing
