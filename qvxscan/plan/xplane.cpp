/*
 * Plans the scan of the simulator's own files by probing fixed places under its folder. The two
 * preference files and the two name lists are optional, the executable is required, and the
 * effects folder is optional but must list without error once it is there. An error return drops
 * the actions gathered so far, so a caller gets a plan or an error, not both.
 */
#include "qvxscan/plan/xplane.h"

#include "qvxscan/plan/walk.h"

namespace qvxscan::plan::xplane {

std::filesystem::path executable_path(const std::filesystem::path& xplane_folder)
{
#if defined(__APPLE__)
    return xplane_folder / "X-Plane.app/Contents/MacOS/X-Plane";
#else
    return xplane_folder / "X-Plane-x86_64";
#endif
}

support::Result<std::vector<scan::ScanAction>> plan_xplane_scan(const std::filesystem::path& xplane_folder,
                                                               const std::stop_token& stop)
{
    using scan::ScanAction;
    std::vector<ScanAction> actions;
    if (auto keys = xplane_folder / "Output/preferences/X-Plane Keys.prf"; walk::exists(keys))
        actions.emplace_back(ScanAction::Keyboard { std::move(keys) });
    if (auto joystick = xplane_folder / "Output/preferences/X-Plane Joystick Settings.prf"; walk::exists(joystick))
        actions.emplace_back(ScanAction::Joystick { std::move(joystick) });
    if (auto commands = xplane_folder / "Resources/plugins/Commands.txt"; walk::exists(commands))
        actions.emplace_back(ScanAction::LoadList { std::move(commands) });
    // The whole list here; the start-up scan reads its deprecated lines apart.
    if (auto datarefs = xplane_folder / "Resources/plugins/DataRefs.txt"; walk::exists(datarefs))
        actions.emplace_back(ScanAction::LoadList { std::move(datarefs) });

    auto executable = executable_path(xplane_folder);
    if (!walk::exists(executable))
        return support::make_error("X-Plane expected (but not found): " + scan::path_text(executable));
    actions.emplace_back(ScanAction::ScanFileAsBinary { std::move(executable) });

    // The trailing slash makes the system resolve the name as a folder, so a plain file called
    // effects counts as missing and is not listed.
    const auto effects = xplane_folder / "Resources/effects/";
    if (!walk::exists(effects))
        return actions;
    auto listing = walk::list_folder(effects, walk::Links::Follow, stop);
    if (listing.error)
        return support::make_error(listing.error->message());
    // Only the extension is tested, not the kind: "smoke.PSS" is planned and "smoke.pss.bak" is
    // not.
    for (auto& entry : listing.entries)
        if (walk::has_extension_any_case(entry.path, "pss"))
            actions.emplace_back(ScanAction::Pss { std::move(entry.path) });
    return actions;
}

} // namespace qvxscan::plan::xplane
