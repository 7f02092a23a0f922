// The pieces the plug-in object is built from that live in their own modules: the
// preferences record and its file, and the debounced file watchers with their channels.
//
// Until those modules exist the plug-in object uses the small forms below: of the preferences
// file only the four flags and the update rate are read and written; no file is watched, so
// both watcher channels have no sender.
#pragma once

#include "support/channel.h"
#include "support/error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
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

namespace qvxplugin {

// One debounce period's message: the changed paths, or what went wrong.
struct WatchEvents {
    std::vector<std::filesystem::path> paths;
};
using WatchMessage = std::variant<WatchEvents, support::Error>;
std::string debug_text(const WatchMessage& message);

class DebouncedWatcher {
public:
    [[nodiscard]] static support::Result<std::pair<DebouncedWatcher, support::Receiver<WatchMessage>>> create();
    [[nodiscard]] support::Result<void> watch(const std::filesystem::path& path);
};

// The receiving end the loop drains; absent once the sender is known to be gone.
using WatchReceiver = std::optional<support::Receiver<WatchMessage>>;

} // namespace qvxplugin
