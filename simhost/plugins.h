// The host's plug-in table: X-Plane itself (id 0, index 0), fake plug-ins from the
// configuration, and the .xpl plug-ins the host has loaded. Ids are never reused.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

struct PluginEntry {
    enum class Kind { XPlane, Fake, Loaded };

    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
    Kind kind = Kind::Fake;
    std::string name, path, signature, description;
    std::set<std::string, std::less<>> features; // enabled by this plug-in

    // Kind::Loaded only.
    void* library = nullptr;
    XPluginStart_f start = nullptr;
    XPluginStop_f stop = nullptr;
    XPluginEnable_f enable = nullptr;
    XPluginDisable_f disable = nullptr;
    XPluginReceiveMessage_f receive = nullptr;
    int start_result = 0;
    std::optional<int> enable_result;
    bool enabled = false;
};

class PluginTable {
public:
    PluginEntry& add(PluginEntry entry); // assigns the next id (0 for the first, X-Plane)
    void remove(XPLMPluginID id);

    [[nodiscard]] PluginEntry* by_id(XPLMPluginID id);
    [[nodiscard]] const PluginEntry* by_id(XPLMPluginID id) const;
    [[nodiscard]] PluginEntry* by_index(int index);
    [[nodiscard]] const PluginEntry* by_signature(std::string_view signature) const;
    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }
    // Enabled .xpl plug-ins, in table order (a copy: delivery may change the table).
    [[nodiscard]] std::vector<XPLMPluginID> enabled_loaded() const;
    [[nodiscard]] std::vector<XPLMPluginID> loaded() const;

private:
    std::vector<std::unique_ptr<PluginEntry>> m_entries;
    XPLMPluginID m_next_id = XPLM_PLUGIN_XPLANE;
};

} // namespace simhost
