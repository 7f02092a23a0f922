#include "xplm/plugin/internal.h"

#include "support/barrier.h"
#include "support/log.h"
#include "xplm/internal.h"
#include "xplm/plugin/store.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>

namespace xplm::plugin::internal {
namespace {

using xplm::internal::debug_string;
using xplm::internal::fatal;

// What a look-up reads out of the entry; no lock is held once it returns.
struct Snapshot {
    bool failed = false;
    Plugin* plugin = nullptr;
    std::thread::id thread;
};

Snapshot look_up()
{
    auto& data = plugins_data();
    std::unique_lock store_lock(data.lock);
    PluginEntry* entry = data.store.find(XPLMGetMyID());
    if (!entry)
        fatal("Plugin data not found; was this plugin started correctly?");
    std::lock_guard entry_lock(entry->mutex);
    return Snapshot { entry->data.failed, entry->data.plugin.get(), entry->data.thread };
}

void set_failed()
{
    auto& data = plugins_data();
    std::unique_lock store_lock(data.lock);
    if (PluginEntry* entry = data.store.find(XPLMGetMyID())) {
        std::lock_guard entry_lock(entry->mutex);
        entry->data.failed = true;
    }
}

// A message sent from another thread than the one that started the plug-in: another
// plug-in's worker thread called the host from there. The sender is at fault, but ending the
// simulator for it would lose the user's session, so the call is dropped before any host call
// or use of the object; the first one from each sender is logged (the logger holds the line
// for the main thread). True when the call is to be dropped.
bool dropped_off_thread(XPLMPluginID from, int message) noexcept
{
    try {
        bool first = false;
        {
            auto& data = plugins_data();
            std::unique_lock store_lock(data.lock);
            if (data.store.started_on(std::this_thread::get_id()))
                return false;
            auto& senders = data.off_thread_senders;
            first = std::find(senders.begin(), senders.end(), from) == senders.end();
            if (first)
                senders.push_back(from);
        }
        if (first)
            QVX_ERROR("Ignoring message {} from plug-in {}, sent from a thread other than the simulator's main "
                      "thread; its later ones from other threads are ignored without a word",
                      message, from);
    } catch (...) {
        // Nothing can be said from here: the call is dropped all the same.
    }
    return true;
}

void check_thread(const Snapshot& snapshot)
{
    if (snapshot.thread != std::this_thread::get_id())
        fatal("Plugin used from a thread other than the one that started it");
}

// Reports a failure that escaped the plug-in object: the fixed panic text on standard
// error, and what it was in the plug-in's log.
void report_panic(const char* panic_line, std::exception_ptr failure)
{
    std::fputs(panic_line, stderr);
    std::fflush(stderr);
    try {
        const std::string_view line(panic_line, std::string_view(panic_line).size() - 1);
        QVX_ERROR("{}: {}", line, support::describe(failure));
    } catch (...) {
    }
}

// Releases an object; false when a failure escaped its destructor.
[[nodiscard]] bool release_object(std::unique_ptr<Plugin> object) noexcept
{
    try {
        delete object.release();
        return true;
    } catch (...) {
        report_panic("Panic in XPluginStop\n", std::current_exception());
        return false;
    }
}

// A bank message's parameter is the bank itself, 0 (master) or 1 (radio).
std::optional<std::uint32_t> bank_of(void* param)
{
    auto value = reinterpret_cast<std::uintptr_t>(param);
    if (value > 1)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void dispatch(Plugin& plugin, XPLMPluginID from, std::uint32_t message, void* param)
{
    const auto index = reinterpret_cast<std::intptr_t>(param);
    switch (message) {
    case XPLM_MSG_PLANE_CRASHED:
        return plugin.plane_crashed();
    case XPLM_MSG_PLANE_LOADED:
        return plugin.plane_loaded(index);
    case XPLM_MSG_AIRPORT_LOADED:
        return plugin.airport_loaded();
    case XPLM_MSG_SCENERY_LOADED:
        return plugin.scenery_loaded();
    case XPLM_MSG_AIRPLANE_COUNT_CHANGED:
        return plugin.airplane_count_changed();
    case XPLM_MSG_PLANE_UNLOADED:
        return plugin.plane_unloaded(index);
    case XPLM_MSG_WILL_WRITE_PREFS:
        return plugin.will_write_prefs();
    case XPLM_MSG_LIVERY_LOADED:
        return plugin.livery_loaded(index);
    case XPLM_MSG_ENTERED_VR:
        return plugin.entered_vr();
    case XPLM_MSG_EXITING_VR:
        return plugin.exiting_vr();
    case XPLM_MSG_FMOD_BANK_LOADED:
    case XPLM_MSG_FMOD_BANK_UNLOADING: {
        // Anyone may send these, with anything as the parameter.
        auto bank = bank_of(param);
        if (!bank) {
            QVX_WARN("Ignoring message {} from plug-in {}: Invalid bank ID: {}", message, from,
                     reinterpret_cast<std::uintptr_t>(param));
            return;
        }
        if (message == XPLM_MSG_FMOD_BANK_LOADED)
            return plugin.fmod_bank_loaded(*bank);
        return plugin.fmod_bank_unloading(*bank);
    }
    case XPLM_MSG_DATAREFS_ADDED:
        // The host's parameter (a pointer to its dataref count) is deliberately not read.
        return plugin.datarefs_added();
    default:
        // 111 and every id outside 101 to 114.
        return plugin.custom_message(from, message, index);
    }
}

} // namespace

int xplugin_start(char* name, char* signature, char* description)
{
    xplm::internal::xplm_init();

    int result = 0;
    PluginData data;
    data.thread = std::this_thread::get_id();
    try {
        auto constructed = construct_plugin();
        if (!constructed) {
            debug_string("Plugin failed to start: " + constructed.error().message() + "\n");
        } else {
            std::unique_ptr<Plugin> object = std::move(*constructed);
            PluginInfo info;
            try {
                info = object->info();
            } catch (...) {
                std::exception_ptr failure = std::current_exception();
                (void)release_object(std::move(object));
                std::rethrow_exception(failure);
            }
            xplm::internal::copy_to_c_buffer(info.name, std::span(name, XPLM_PLUGIN_TEXT_BUFFER));
            xplm::internal::copy_to_c_buffer(info.signature, std::span(signature, XPLM_PLUGIN_TEXT_BUFFER));
            xplm::internal::copy_to_c_buffer(info.description, std::span(description, XPLM_PLUGIN_TEXT_BUFFER));
            data.plugin = std::move(object);
            result = 1;
        }
    } catch (...) {
        // A failure escaping the constructor or `info` is a failed start like any other.
        std::exception_ptr failure = std::current_exception();
        report_panic("Panic in XPluginStart\n", failure);
        debug_string("Plugin failed to start: " + support::describe(failure) + "\n");
        result = 0;
    }

    auto& store = plugins_data();
    std::unique_lock store_lock(store.lock);
    store.store.insert(XPLMGetMyID(), std::move(data));
    return result;
}

void xplugin_stop()
{
    std::unique_ptr<Plugin> object;
    {
        auto& store = plugins_data();
        std::unique_lock store_lock(store.lock);
        PluginEntry* entry = store.store.find(XPLMGetMyID());
        if (!entry)
            fatal("Plugin data not found; was this plugin started correctly?");
        std::lock_guard entry_lock(entry->mutex);
        if (entry->data.failed) {
            debug_string("Warning: A plugin that panicked cannot be stopped. It may leak resources.\n");
        } else {
            if (entry->data.plugin && entry->data.thread != std::this_thread::get_id())
                fatal("Plugin used from a thread other than the one that started it");
            object = std::move(entry->data.plugin);
        }
    }

    if (object && !release_object(std::move(object)))
        set_failed();

    std::vector<std::unique_ptr<PluginEntry>> removed;
    {
        auto& store = plugins_data();
        std::unique_lock store_lock(store.lock);
        removed = store.store.remove(XPLMGetMyID());
        if (store.store.size() == 0)
            store.off_thread_senders.clear();
    }
    // An object still held here belongs to a plug-in whose failure stopped it from being
    // released above; it goes now, outside the locks, still without letting anything out.
    for (auto& entry : removed) {
        if (entry->data.plugin) {
            if (entry->data.thread != std::this_thread::get_id())
                fatal("Plugin used from a thread other than the one that started it");
            (void)release_object(std::move(entry->data.plugin));
        }
    }
    // The last words of the plug-in's helper threads, which its release has stopped, wait
    // for the main thread: write them while the host still listens.
    support::log::flush();
}

int xplugin_enable()
{
    Snapshot snapshot = look_up();
    if (snapshot.failed)
        return 0;
    if (!snapshot.plugin)
        fatal("Plugin must exist to be enabled");
    check_thread(snapshot);
    try {
        auto enabled = snapshot.plugin->enable();
        if (enabled)
            return 1;
        debug_string("Plugin failed to enable: " + enabled.error().message() + "\n");
        return 0;
    } catch (...) {
        report_panic("Panic in XPluginEnable\n", std::current_exception());
        set_failed();
        return 0;
    }
}

void xplugin_disable()
{
    Snapshot snapshot = look_up();
    if (snapshot.failed)
        return;
    if (!snapshot.plugin)
        fatal("Plugin must exist to be disabled");
    check_thread(snapshot);
    try {
        snapshot.plugin->disable();
    } catch (...) {
        report_panic("Panic in XPluginDisable\n", std::current_exception());
        set_failed();
    }
}

void xplugin_receive_message(XPLMPluginID from, int message, void* param)
{
    if (dropped_off_thread(from, message))
        return;
    Snapshot snapshot = look_up();
    if (snapshot.failed)
        return;
    if (!snapshot.plugin)
        fatal("Plugin must exist to receive messages");
    check_thread(snapshot);
    if (message < 0) {
        // Reserved for nobody; only another plug-in can send it.
        QVX_WARN("Ignoring message {} from plug-in {}: negative message id", message, from);
        return;
    }
    try {
        dispatch(*snapshot.plugin, from, static_cast<std::uint32_t>(message), param);
    } catch (...) {
        // Message handling never marks the plug-in failed; the message is lost, nothing else.
        std::exception_ptr failure = std::current_exception();
        try {
            QVX_ERROR("Failure handling message {} from plug-in {}: {}", message, from, support::describe(failure));
        } catch (...) {
        }
    }
}

} // namespace xplm::plugin::internal
