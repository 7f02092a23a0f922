/*
 * Plans the read-back of the two last-run lists, datarefs before commandrefs; a list that is not
 * there is left out silently, so the plan holds zero to two actions.
 */
#include "qvxscan/plan/qvx_last_run.h"

#include "qvxscan/plan/walk.h"

namespace qvxscan::plan::qvx_last_run {

std::vector<scan::ScanAction> plan_qvx_last_run_scan(const std::filesystem::path& xplane_folder)
{
    const auto folder = xplane_folder / "Output" / "preferences";
    std::vector<scan::ScanAction> actions;
    for (const char* name : { "qvx_last_run_datarefs.txt", "qvx_last_run_commandrefs.txt" })
        if (auto path = folder / name; walk::exists(path))
            actions.emplace_back(scan::ScanAction::LoadOwnList { std::move(path) });
    return actions;
}

} // namespace qvxscan::plan::qvx_last_run
