// The two last-run lists the catalogue writes at shutdown, read back by the next full scan.
#pragma once

#include "qvxscan/scan/action.h"

#include <filesystem>
#include <vector>

namespace qvxscan::plan::qvx_last_run {

// `LoadOwnList` for Output/preferences/qvx_last_run_datarefs.txt and then
// qvx_last_run_commandrefs.txt, each only when it exists. Never fails.
[[nodiscard]] std::vector<scan::ScanAction> plan_qvx_last_run_scan(const std::filesystem::path& xplane_folder);

} // namespace qvxscan::plan::qvx_last_run
