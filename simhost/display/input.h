// Input routing: the mouse, what a press captured, and the keyboard focus.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

namespace simhost::display {

// Moves the focus; the old owner's key callback hears losingFocus = 1.
void take_focus(XPLMWindowID id);
// A window going away loses focus and capture, without any callback.
void forget_window(XPLMWindowID id);
// The state init() starts from.
void reset_input();

} // namespace simhost::display
