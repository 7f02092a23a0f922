// The display's run, from init() to shutdown(): the configuration it was given.
#pragma once

#include "simhost/display.h"

namespace simhost::display {

// The configuration of the running display (a default one outside init … shutdown).
const Config& config();

} // namespace simhost::display
