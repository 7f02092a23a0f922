// The plug-in's file paths, built from the folders the host reports.
#pragma once

#include "support/error.h"
#include "xplm/sdk/xplm_sdk.h"

#include <filesystem>
#include <string_view>

namespace zqxp::paths {

// `name` + ".json" in the folder of the host's own preferences file.
[[nodiscard]] support::Result<std::filesystem::path> get_prefs_path(std::string_view name);

// The host's "Miscellaneous.prf" in that folder (whether or not it exists).
[[nodiscard]] support::Result<std::filesystem::path> get_misc_prefs_path();

// The file of the loaded plug-in with this host id.
[[nodiscard]] support::Result<std::filesystem::path> get_plugin_path(XPLMPluginID plugin);

} // namespace zqxp::paths
