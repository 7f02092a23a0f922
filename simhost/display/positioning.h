// Positioning modes: where a mode puts a window, and how a popped-out or VR window's own
// size follows its boxel rectangle.
#pragma once

#include "simhost/display/windows.h"

namespace simhost::display {

// Applies a mode (unknown ones are reported and ignored) on a monitor (negative: the main).
void set_mode(Window& w, XPLMWindowPositioningMode mode, int monitor);
// A popped-out or VR window's boxel rectangle maps 1:1 onto its own framebuffer, so its OS
// or VR size follows a change of the rectangle.
void sync_sizes_from_rect(Window& w);

} // namespace simhost::display
