/*
 * Keeps the plug-in objects in separately allocated entries, so a growing or shrinking vector
 * moves only pointers. No method here locks; callers hold the lock that plugins_data() hands out
 * beside the store.
 */
#include "xplm/plugin/store.h"

#include <algorithm>

namespace xplm::plugin {

void PluginDataStore::insert(XPLMPluginID id, PluginData data)
{
    // Built in place, since its mutex makes an entry neither copyable nor movable.
    auto entry = std::make_unique<PluginEntry>();
    entry->id = id;
    entry->data = std::move(data);
    m_entries.push_back(std::move(entry));
}

PluginEntry* PluginDataStore::find(XPLMPluginID id)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->id == id; });
    return it == m_entries.end() ? nullptr : it->get();
}

std::vector<std::unique_ptr<PluginEntry>> PluginDataStore::remove(XPLMPluginID id)
{
    std::vector<std::unique_ptr<PluginEntry>> removed;
    // remove_if would leave the tail unspecified; here the matches stay intact for the caller.
    auto keep = std::stable_partition(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->id != id; });
    std::move(keep, m_entries.end(), std::back_inserter(removed));
    m_entries.erase(keep, m_entries.end());
    return removed;
}

bool PluginDataStore::started_on(std::thread::id thread) const
{
    return m_entries.empty()
        || std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->data.thread == thread; });
}

LockedPluginDataStore& plugins_data()
{
    static LockedPluginDataStore PLUGINS_DATA;
    return PLUGINS_DATA;
}

} // namespace xplm::plugin
