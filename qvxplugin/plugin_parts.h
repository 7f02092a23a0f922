// The preferences record and its file, in a small form until their own module exists: of the
// preferences file only the four flags and the update rate are read and written.
#pragma once

#include "support/error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qvxplugin::prefs {

struct QVXPrefs {
    bool auto_reload_plugins = false;
    bool impersonate_dre = false;
    bool debug_mode = false;
    bool debug_trace = false;
    float update_rate = 0;
    std::vector<std::string> watch_list;
};

[[nodiscard]] support::Result<QVXPrefs> load_prefs(const std::filesystem::path& path);
[[nodiscard]] support::Result<void> save_prefs(const QVXPrefs& prefs, const std::filesystem::path& path);

} // namespace qvxplugin::prefs
