// The process-wide store of plug-in objects between the host's entry-point calls.
//
// One entry per host plug-in id, in insertion order: a `failed` flag and the plug-in object
// (absent after a failed start), bound to the thread that started it. Lock order: the
// store's lock, then the entry's mutex; both are held only for look-ups and updates and are
// released before the plug-in object runs.
#pragma once

#include "xplm/plugin.h"
#include "xplm/sdk/xplm_sdk.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

namespace xplm::plugin {

struct PluginData {
    // Set when a failure escaped enable, disable or the object's release; from then on the
    // entry layer answers every call neutrally.
    bool failed = false;
    std::unique_ptr<Plugin> plugin;
    // The thread that started the plug-in (the host's main thread), also after a failed
    // start; every later use of the object must come from it.
    std::thread::id thread;
};

struct PluginEntry {
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
    std::mutex mutex;
    PluginData data;
};

class PluginDataStore {
public:
    // Appends an entry without looking for an existing one with the same id.
    void insert(XPLMPluginID id, PluginData data);
    // The first entry with this id, or null. Entries keep their address until removed.
    [[nodiscard]] PluginEntry* find(XPLMPluginID id);
    // Takes out every entry with this id, keeping the order of the others.
    [[nodiscard]] std::vector<std::unique_ptr<PluginEntry>> remove(XPLMPluginID id);
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    // Whether some entry was started on `thread`; true while there is none, when nothing can
    // be told.
    [[nodiscard]] bool started_on(std::thread::id thread) const;

private:
    std::vector<std::unique_ptr<PluginEntry>> m_entries;
};

struct LockedPluginDataStore {
    // Only the write side is used: every look-up may lead to an update.
    std::shared_mutex lock;
    PluginDataStore store;
    // The senders of messages that came from another thread, each logged once; forgotten
    // when the last entry goes.
    std::vector<XPLMPluginID> off_thread_senders;
};

// PLUGINS_DATA: created empty, thread-safely, on first use.
[[nodiscard]] LockedPluginDataStore& plugins_data();

} // namespace xplm::plugin
