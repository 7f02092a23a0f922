// VR: whether it is on (sim/graphics/VR/enabled), and windows placed in it.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <vector>

namespace simhost::display {

// The state init() starts from.
void reset_vr(bool enabled);
// Registers sim/graphics/VR/enabled as the simulator; the handle joins `published`.
void publish_vr_dataref(std::vector<XPLMDataRef>& published);

} // namespace simhost::display
