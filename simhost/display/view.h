// The view datarefs (sim/graphics/view/modelview_matrix, projection_matrix, viewport): what
// they publish right now, and the GL state they describe.
#pragma once

#include "simhost/display.h"

#include <vector>

namespace simhost::display {

// Computes the desktop's view from the configuration and makes it the published one.
void reset_view();
// The projection from global boxels onto the whole desktop framebuffer.
const View& desktop_view();
// Publishes a view and loads it into GL (viewport, projection, modelview).
void load_view(const View& view);
// Back to the desktop's view, outside any draw callback (GL untouched).
void publish_desktop_view();
// Registers the three view datarefs as the simulator; the handles join `published`.
void publish_view_datarefs(std::vector<XPLMDataRef>& published);

} // namespace simhost::display
