// Actions of the plug-in that need nothing of the plug-in object: the own commands and the
// Plugins submenu call them.
//
// All log records carry the target qvxplugin::actions.
#pragma once

namespace qvxplugin::actions {

// Loads the user's aircraft again from its aircraft file. The host then reports the loaded
// aircraft (message 102), which makes the next frame scan it. Either failure (the path the
// host gives is not UTF-8, or cannot be handed back) is logged at ERROR and nothing is
// reloaded.
void reload_current_aircraft();

} // namespace qvxplugin::actions
