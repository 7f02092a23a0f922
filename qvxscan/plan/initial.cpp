/*
 * Builds the start-up plan without reading the files themselves: the built-in list, then each
 * ignore file and the dataref list found under the X-Plane folder. A missing file costs one trace
 * line and no action, so the plan holds one to four actions.
 */
#include "qvxscan/plan/initial.h"

#include "qvxscan/plan/walk.h"
#include "support/log.h"

namespace qvxscan::plan::initial {

std::vector<scan::ScanAction> plan_initial_scan(const std::filesystem::path& xplane_folder)
{
    // The built-in list first: it is compiled in, and in place before the host lists a name.
    std::vector<scan::ScanAction> actions { scan::ScanAction::LoadInternalList {} };
    for (const char* name : { "Resources/plugins/qvx_blacklist.txt", "Resources/plugins/qvx_ignore.txt" }) {
        auto path = xplane_folder / name;
        // The path is moved from only in the first branch, so the trace line still has it.
        if (walk::is_file(path))
            actions.emplace_back(scan::ScanAction::IgnoreFile { std::move(path) });
        else
            QVX_TRACE("Ignore file not found: {}", scan::path_text(path));
    }
    auto datarefs = xplane_folder / "Resources/plugins/DataRefs.txt";
    if (walk::is_file(datarefs))
        actions.emplace_back(scan::ScanAction::LoadDeprecated { std::move(datarefs) });
    else
        QVX_TRACE("DataRefs file not found: {}", scan::path_text(datarefs));
    return actions;
}

} // namespace qvxscan::plan::initial
