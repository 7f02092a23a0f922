// The scan of X-Plane itself: its key and joystick bindings, its lists of commands and
// datarefs, its executable and the particle systems of Resources/effects.
#pragma once

#include "qvxscan/scan/action.h"
#include "support/error.h"

#include <filesystem>
#include <stop_token>
#include <vector>

namespace qvxscan::plan::xplane {

// The simulator's executable below the X-Plane folder, as this platform names it.
[[nodiscard]] std::filesystem::path executable_path(const std::filesystem::path& xplane_folder);

// In this order, each when it exists: `Keyboard` (Output/preferences/X-Plane Keys.prf),
// `Joystick` (Output/preferences/X-Plane Joystick Settings.prf), `LoadList` of
// Resources/plugins/Commands.txt and of Resources/plugins/DataRefs.txt; then
// `ScanFileAsBinary` of the executable, which must exist ("X-Plane expected (but not found): "
// and its path otherwise, and no action at all); then `Pss` for every entry of
// Resources/effects/ (not below it) whose extension is "pss" in any case. An effects folder
// that exists but cannot be listed whole fails the plan with that error. A stop ends the
// listing early, with a part of the plan.
[[nodiscard]] support::Result<std::vector<scan::ScanAction>> plan_xplane_scan(const std::filesystem::path& xplane_folder,
                                                                            const std::stop_token& stop = {});

} // namespace qvxscan::plan::xplane
