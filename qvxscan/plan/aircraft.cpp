/*
 * Turns the path of an aircraft file into an ordered list of scan actions without reading any
 * file's contents. The list files come first, then the plug-in planner's actions, then those from
 * a walk of the whole folder, in which the extension picks the action. One stop token is passed to
 * both the planner and the walk.
 */
#include "qvxscan/plan/aircraft.h"

#include "qvxscan/plan/plugin.h"
#include "qvxscan/plan/walk.h"
#include "support/log.h"

#include <optional>

namespace qvxscan::plan::aircraft {
namespace {

using scan::ScanAction;

// Letter case does not matter, so wing.OBJ becomes an Obj action. An extension outside the list
// gives no value, and the walk then adds nothing.
std::optional<ScanAction> action_for_file(const std::filesystem::path& path)
{
    using walk::has_extension_any_case;
    if (has_extension_any_case(path, "obj"))
        return ScanAction::Obj { path };
    if (has_extension_any_case(path, "snd"))
        return ScanAction::Snd { path };
    if (has_extension_any_case(path, "pss"))
        return ScanAction::Pss { path };
    if (has_extension_any_case(path, "xpl") || has_extension_any_case(path, "lua") || has_extension_any_case(path, "acf"))
        return ScanAction::ScanFileAsBinary { path };
    return std::nullopt;
}

} // namespace

support::Result<std::vector<ScanAction>> plan_aircraft_scan(const std::filesystem::path& aircraft_file,
                                                            const std::stop_token& stop)
{
    // An empty path or a bare root has no relative part. The parent of "/" is "/" itself, so
    // without this check the walk would start at the root.
    if (!aircraft_file.has_relative_path())
        return support::make_error("Aircraft path has no parent directory");
    const auto folder = aircraft_file.parent_path();

    std::vector<ScanAction> actions;
    for (const char* name : { "dataref.txt", "cdataref.txt" }) {
        auto path = folder / name;
        if (walk::is_file(path))
            actions.emplace_back(ScanAction::LoadList { std::move(path) });
        else
            QVX_TRACE("No file at {}", scan::path_text(path));
    }

    if (const auto plugins = folder / "plugins"; walk::exists(plugins)) {
        auto plugin_actions = plugin::plan_plugin_dir_scan(plugins, stop);
        // The planner's vector is a local that is not used again, so its actions are moved instead
        // of copied.
        actions.insert(actions.end(), std::make_move_iterator(plugin_actions.begin()),
                       std::make_move_iterator(plugin_actions.end()));
    } else {
        QVX_TRACE("No directory at {}", scan::path_text(plugins));
    }

    walk::walk_folders(folder, {
        .links = walk::Links::Follow,
        .report_failures = true,
        .enter_folder =
            [](const std::filesystem::path& path) {
                if (!walk::exists(path)) {
                    QVX_INFO("Directory {} does not exist", scan::path_text(path));
                    return false;
                }
                QVX_TRACE("Scanning directory {}", scan::path_text(path));
                return true;
            },
        .visit =
            [&](const walk::Entry& entry) {
                // The extension alone is not enough: a folder named old.obj would otherwise become
                // an Obj action.
                if (entry.kind != walk::Kind::File)
                    return;
                if (auto action = action_for_file(entry.path))
                    actions.push_back(std::move(*action));
            },
        .stop = stop,
    });
    return actions;
}

} // namespace qvxscan::plan::aircraft
