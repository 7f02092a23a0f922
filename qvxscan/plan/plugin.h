// The scan of a loaded plug-in: every .xpl binary in its folder and below.
//
// A plug-in's folder is found from the file the host reports: the folder holding the binary,
// or that folder's parent when it is named exactly "64" (the fat layout, Name/64/lin.xpl).
// A folder named lin_x64 or win64 is the plug-in's folder itself.
#pragma once

#include "qvxscan/scan/action.h"
#include "support/error.h"

#include <filesystem>
#include <stop_token>
#include <vector>

namespace qvxscan::plan::plugin {

// How many symbolic links a plug-in path may lead through before it counts as a cycle.
inline constexpr int MAX_LINK_HOPS = 40;

// The folder a plug-in path stands for: a file's folder as above, a folder itself. A link
// whose target is neither (a dangling one, say) is followed by hand: a relative target is
// taken from the link's own folder, at most MAX_LINK_HOPS times. Errors: "Invalid plugin
// path: " and the path, for what is none of these; the system's error when a link cannot be
// read; "Too many levels of symbolic links: " and the path.
[[nodiscard]] support::Result<std::filesystem::path> plugin_folder(const std::filesystem::path& plugin_path);

// `plan_plugin_dir_scan` of the plug-in's folder.
[[nodiscard]] support::Result<std::vector<scan::ScanAction>> plan_plugin_scan(const std::filesystem::path& plugin_path,
                                                                            const std::stop_token& stop = {});

// `ScanFileAsBinary` for every regular file (after following links) whose extension is "xpl"
// in any case, in the folder and every folder below it (depth first, each folder once).
// Folders that cannot be listed are reported on standard output and skipped. Never fails;
// a stop ends the walk early, with a part of the plan.
[[nodiscard]] std::vector<scan::ScanAction> plan_plugin_dir_scan(const std::filesystem::path& folder,
                                                                 const std::stop_token& stop = {});

} // namespace qvxscan::plan::plugin
