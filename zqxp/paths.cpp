/*
 * Builds paths by asking the host for its preferences file or for a plug-in's details, and passes
 * a failure on as a support::Error; the two preferences getters share prefs_folder.
 */
#include "zqxp/paths.h"

#include "xplm-zq/xplm/plugin.h"
#include "xplm-zq/xplm/utilities.h"

namespace zqxp::paths {
namespace {

support::Result<std::filesystem::path> prefs_folder()
{
    auto prefs = xplm_zq::xplm::utilities::get_xplane_prefs_path();
    if (!prefs)
        return std::unexpected(support::Error::from(prefs.error()));
    std::filesystem::path folder = std::filesystem::path(*prefs).parent_path();
    // A bare file name would put our files in whatever the working directory is.
    if (folder.empty())
        return support::make_error("X-Plane returned a preferences path without a folder: \"" + *prefs + "\"");
    return folder;
}

} // namespace

support::Result<std::filesystem::path> get_prefs_path(std::string_view name)
{
    auto folder = QVX_TRY(prefs_folder());
    // The suffix is joined to the text, so a dot in the name stays: "a.b" gives "a.b.json", where
    // replace_extension would give "a.json".
    return folder / (std::string(name) + ".json");
}

support::Result<std::filesystem::path> get_misc_prefs_path()
{
    auto folder = QVX_TRY(prefs_folder());
    return folder / "Miscellaneous.prf";
}

support::Result<std::filesystem::path> get_plugin_path(XPLMPluginID plugin)
{
    auto info = xplm_zq::xplm::plugin::Plugin(plugin).get_info();
    if (!info)
        return std::unexpected(support::Error(std::string(info.error().message())));
    return std::move(info->path);
}

} // namespace zqxp::paths
