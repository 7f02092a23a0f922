// The simulated monitors and desktop, as the positioning modes and the XPLMDisplay bounds
// functions see them.
#pragma once

#include "simhost/display.h"

namespace simhost::display {

// Full-screen monitor `index` in global boxels (negative: the main one); when windowed, or
// past the last monitor, the desktop, which is then the simulator's window.
Rect monitor_rect(int index);

} // namespace simhost::display
