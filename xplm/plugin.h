// The interface of the plug-in object, and its constructor.
//
// The entry layer (xplm/plugin/internal.h) owns the object from a successful start to stop
// and calls these operations for the host's entry points and messages, always on the thread
// that started it, never concurrently and never while it holds a lock of its own.
#pragma once

#include "support/error.h"

#include <cstdint>
#include <memory>
#include <string>

namespace xplm::plugin {

// The three identity texts handed to the host at start.
struct PluginInfo {
    std::string name;
    std::string signature;
    std::string description;
};

class Plugin {
public:
    // May throw: the entry layer releases the object behind a guard and marks the plug-in
    // failed when something escapes.
    virtual ~Plugin() noexcept(false) = default;

    // XPluginEnable.
    [[nodiscard]] virtual support::Result<void> enable() { return {}; }
    // XPluginDisable.
    virtual void disable() { }
    // Asked once, right after a successful start.
    [[nodiscard]] virtual PluginInfo info() = 0;

    // Messages 101 to 114 (but 111). `index` is the message parameter passed on unchanged;
    // the host puts the plane index there.
    virtual void plane_crashed() { }
    virtual void plane_loaded(std::intptr_t /*index*/) { }
    virtual void airport_loaded() { }
    virtual void scenery_loaded() { }
    virtual void airplane_count_changed() { }
    virtual void plane_unloaded(std::intptr_t /*index*/) { }
    virtual void will_write_prefs() { }
    virtual void livery_loaded(std::intptr_t /*index*/) { }
    virtual void entered_vr() { }
    virtual void exiting_vr() { }
    // The host's count is not passed on: ask the host for it.
    virtual void datarefs_added() { }
    // `bank` is 0 (master) or 1 (radio).
    virtual void fmod_bank_loaded(std::uint32_t /*bank*/) { }
    virtual void fmod_bank_unloading(std::uint32_t /*bank*/) { }
    // Message 111 and every id outside 101 to 114. The sender is not checked: any plug-in
    // may send any id with any parameter.
    virtual void custom_message(int /*from*/, std::uint32_t /*message*/, std::intptr_t /*param*/) { }
};

// Defined once by each plug-in binary: builds its plug-in object, or says why it could
// not. Called once, on the host's main thread, after the host has been prepared.
[[nodiscard]] support::Result<std::unique_ptr<Plugin>> construct_plugin();

} // namespace xplm::plugin
