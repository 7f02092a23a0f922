// The display's run, from init() to shutdown(): the configuration it was given.
#pragma once

#include "simhost/display.h"

namespace simhost::display {

// The configuration of the running display (a default one outside init … shutdown).
const Config& config();

// Boxels to framebuffer (or OS) pixels at the UI scale and back, rounded to the nearest.
int to_pixels(int boxels);
int to_boxels(int pixels);
// The pixel under the centre of boxel `boxel`, counting both from the same origin.
int pixel_of_boxel(int boxel);

} // namespace simhost::display
