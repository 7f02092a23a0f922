// The scan of FlyWithLua's scripts.
//
// The scanner thread finds the FlyWithLua plug-in among the loaded ones by its signature and
// sends the path of its binary, as the host reports it. The scripts lie in the plug-in's
// folder (Scripts/, Modules/), which is found from the binary as for any plug-in
// (plan::plugin::plugin_folder: Name/64/lin.xpl gives Name/), and also from the X-Plane 11
// layout Name/lin_x64/Name.xpl (likewise mac_x64, win_x64).
#pragma once

#include "qvxscan/scan/action.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace qvxscan::plan::fly_with_lua {

// The signature the FlyWithLua NG plug-in registers with the host.
inline constexpr std::string_view FLY_WITH_LUA_SIGNATURE = "CarstenLynker.FlyWithLua.NG+";

// The folder whose scripts a FlyWithLua binary runs; none when the path leads nowhere.
[[nodiscard]] std::optional<std::filesystem::path> scripts_folder(const std::filesystem::path& plugin_path);

// `ScanFileAsBinary` for every entry of the plug-in's folder and below whose extension is
// exactly "lua" (lower case), with a TRACE line each. Links below the folder are not
// followed; what cannot be read is skipped. Never fails: a path that leads to no folder
// gives no action (and a WARN line). A stop ends the walk early, with a part of the plan.
[[nodiscard]] std::vector<scan::ScanAction> plan_fly_with_lua(const std::filesystem::path& plugin_path,
                                                              const std::stop_token& stop = {});

} // namespace qvxscan::plan::fly_with_lua
