// The loaded plug-ins as the identity check and the per-frame rescan see them.
#pragma once

#include "xplm/sdk/xplm_sdk.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace xplm::plugin::management {

// One host plug-in id.
class Plugin {
public:
    explicit Plugin(XPLMPluginID id)
        : m_id(id)
    {
    }
    [[nodiscard]] XPLMPluginID id() const { return m_id; }
    bool operator==(const Plugin&) const = default;

    // The plug-in's file, with every invalid UTF-8 sequence replaced by U+FFFD.
    [[nodiscard]] std::filesystem::path path() const;

private:
    XPLMPluginID m_id;
};

// Every loaded plug-in but the simulator itself (id 0), each index visited once.
class Plugins {
public:
    Plugins(int next, int end)
        : m_next(next)
        , m_end(end)
    {
    }
    [[nodiscard]] std::optional<Plugin> next();

private:
    int m_next;
    int m_end;
};

// The plug-in with this signature, if one is loaded.
[[nodiscard]] std::optional<Plugin> plugin_with_signature(std::string_view signature);
[[nodiscard]] Plugins all_plugins();

} // namespace xplm::plugin::management
