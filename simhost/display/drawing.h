// Frame drawing: the desktop framebuffer, the host's decoration and each window's draw
// callback in layer and z order.
#pragma once

#include "simhost/display.h"
#include "simhost/render.h"

namespace simhost::display {

// The framebuffer of the whole desktop (invalid without OpenGL).
render::Target& desktop_target();

} // namespace simhost::display
