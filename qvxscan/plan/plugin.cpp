/*
 * Resolves a plug-in path to its folder and plans a binary scan for each plug-in binary found in
 * it or below. plan_plugin_scan chains the two steps: a path that cannot be resolved ends in an
 * error before any walk starts, while the walk itself has no error to return. After a stop the
 * plan may be partial and nothing in it says so, so the caller has to look at its token.
 */
#include "qvxscan/plan/plugin.h"

#include "qvxscan/plan/walk.h"

#include <system_error>

namespace qvxscan::plan::plugin {

support::Result<std::filesystem::path> plugin_folder(const std::filesystem::path& plugin_path)
{
    std::filesystem::path current = plugin_path;
    for (int hops = 0;; ++hops) {
        // Links are followed first, so a link to an existing file gives the folder that holds the
        // link, not the target's. Only a link that leads to neither a file nor a folder goes on to
        // be read by hand.
        switch (walk::kind_of(current, walk::Links::Follow)) {
        case walk::Kind::File: {
            auto folder = current.parent_path();
            if (folder.filename() == "64")
                folder = folder.parent_path();
            return folder;
        }
        case walk::Kind::Folder:
            return current;
        default:
            break;
        }
        if (walk::kind_of(current, walk::Links::AsLinks) != walk::Kind::Link)
            return support::make_error("Invalid plugin path: " + scan::path_text(current));
        // Tested before the read, so hops 0 to 39 can each read one link and the 41st link met is
        // an error.
        if (hops == MAX_LINK_HOPS)
            return support::make_error("Too many levels of symbolic links: " + scan::path_text(plugin_path));
        std::error_code error;
        auto target = std::filesystem::read_symlink(current, error);
        if (error)
            return support::make_error(error.message());
        // A relative target names a place from the link's own folder, not from ours.
        current = target.is_relative() ? current.parent_path() / target : std::move(target);
    }
}

support::Result<std::vector<scan::ScanAction>> plan_plugin_scan(const std::filesystem::path& plugin_path,
                                                               const std::stop_token& stop)
{
    return plan_plugin_dir_scan(QVX_TRY(plugin_folder(plugin_path)), stop);
}

std::vector<scan::ScanAction> plan_plugin_dir_scan(const std::filesystem::path& folder, const std::stop_token& stop)
{
    std::vector<scan::ScanAction> actions;
    walk::walk_folders(folder, {
        .links = walk::Links::Follow,
        .report_failures = true,
        .enter_folder = {},
        .visit =
            [&](const walk::Entry& entry) {
                if (entry.kind == walk::Kind::File && walk::has_extension_any_case(entry.path, "xpl"))
                    actions.emplace_back(scan::ScanAction::ScanFileAsBinary { entry.path });
            },
        .stop = stop,
    });
    return actions;
}

} // namespace qvxscan::plan::plugin
