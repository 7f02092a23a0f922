/*
 * Finds the folder that belongs to a plug-in binary and lists the Lua files in it as binary scans.
 * scripts_folder settles the starting folder, and add_if_lua applies one test to that folder and
 * to each entry the walk reports.
 */
#include "qvxscan/plan/fly_with_lua.h"

#include "qvxscan/plan/plugin.h"
#include "qvxscan/plan/walk.h"
#include "support/log.h"

namespace qvxscan::plan::fly_with_lua {
namespace {

bool is_platform_folder(const std::filesystem::path& folder)
{
    const auto name = folder.filename();
    return name == "lin_x64" || name == "mac_x64" || name == "win_x64";
}

void add_if_lua(const std::filesystem::path& path, std::vector<scan::ScanAction>& actions)
{
    if (walk::extension_of(path) != "lua")
        return;
    QVX_TRACE("Scanning Lua file {}", scan::path_text(path));
    actions.emplace_back(scan::ScanAction::ScanFileAsBinary { path });
}

} // namespace

std::optional<std::filesystem::path> scripts_folder(const std::filesystem::path& plugin_path)
{
    auto folder = plugin::plugin_folder(plugin_path);
    // The error ends here as a log line and an empty result, which plan_fly_with_lua turns into an
    // empty plan.
    if (!folder) {
        QVX_WARN("No FlyWithLua folder for {}: {}", scan::path_text(plugin_path), folder.error().message());
        return std::nullopt;
    }
    // plugin_folder stops at the binary's own folder in Name/lin_x64/Name.xpl.
    if (is_platform_folder(*folder))
        return folder->parent_path();
    return *folder;
}

std::vector<scan::ScanAction> plan_fly_with_lua(const std::filesystem::path& plugin_path, const std::stop_token& stop)
{
    std::vector<scan::ScanAction> actions;
    const auto folder = scripts_folder(plugin_path);
    if (!folder)
        return actions;
    add_if_lua(*folder, actions);
    // The entry's kind is not checked, so a folder or link named init.lua gives an action just as
    // a file does.
    walk::walk_folders(*folder, {
        .links = walk::Links::AsLinks,
        .report_failures = false,
        .enter_folder = {},
        .visit = [&](const walk::Entry& entry) { add_if_lua(entry.path, actions); },
        .stop = stop,
    });
    return actions;
}

} // namespace qvxscan::plan::fly_with_lua
