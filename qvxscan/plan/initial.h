// The start-up scan, run once on the main thread before the plug-in object exists: the
// built-in ignore list, the two ignore files and X-Plane's list of deprecated datarefs, so
// that every ignore list is in the catalogue before the first frame takes in the host's
// datarefs.
#pragma once

#include "qvxscan/scan/action.h"

#include <filesystem>
#include <vector>

namespace qvxscan::plan::initial {

// In this order: `LoadInternalList`, `IgnoreFile` for Resources/plugins/qvx_blacklist.txt and then
// qvx_ignore.txt, `LoadDeprecated` for Resources/plugins/DataRefs.txt, each only when it is a
// file (a TRACE line for each one missing). Never fails.
[[nodiscard]] std::vector<scan::ScanAction> plan_initial_scan(const std::filesystem::path& xplane_folder);

} // namespace qvxscan::plan::initial
