// The widget tree of a toolkit window as text, for the test variant's dump message: scripts
// find a widget by what the user reads and click its middle, and check texts exactly.
//
// One line per window, then one per widget, depth first in layout order:
//
//     window <left> <top> <right> <bottom>
//     <depth> TAB <kind> TAB <left> <top> <right> <bottom> TAB <r> <g> <b> TAB <focus> TAB <text>
//
// The window's rectangle is its host window's (global boxels), the widgets' are in the host
// window's coordinates. Depth 0 is the root. The colour is three numbers 0 to 1 with three
// decimals, or "-"; focus is 1 when the widget or one inside it holds the keyboard focus;
// the text has "\\", "\n" and "\t" escaped as two characters. A part a widget draws itself,
// not a widget of its own (a tab's label, a watch line's value), follows its widget one level
// deeper, before the children, with focus 0.
#pragma once

#include "zqxp/xplane_ui/window.h"

#include <string>

namespace qvxplugin::testing {

[[nodiscard]] std::string dump_widget_tree(const zqxp::xplane_ui::window::Window& window);

} // namespace qvxplugin::testing
