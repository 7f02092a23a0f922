// The loaded plug-ins as the scanner and the source descriptions see them, reloading
// plug-ins, and switching a host feature on or off by name.
#pragma once

#include "support/conversion.h"
#include "xplm/sdk/xplm_sdk.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace xplm_zq::xplm::plugin {

struct PluginInfo {
    std::string name;
    std::filesystem::path path;
    std::string signature;
    std::string description;
};

class PluginGetInfoError {
public:
    struct PathConversionError {
        support::conversion::Utf8Error error;
    };
    struct StringConversionError {
        support::conversion::Utf8Error error;
    };
    using Variant = std::variant<PathConversionError, StringConversionError>;

    explicit PluginGetInfoError(Variant v)
        : m_value(v)
    {
    }
    [[nodiscard]] const Variant& value() const { return m_value; }
    [[nodiscard]] std::string_view message() const;
    [[nodiscard]] std::string cause() const;
    [[nodiscard]] std::string debug() const;

private:
    Variant m_value;
};

// One host plug-in id.
class Plugin {
public:
    explicit Plugin(XPLMPluginID id)
        : m_id(id)
    {
    }
    [[nodiscard]] XPLMPluginID id() const { return m_id; }
    bool operator==(const Plugin&) const = default;

    [[nodiscard]] static int count_plugins();
    [[nodiscard]] static Plugin get_nth(int index);
    // Name, file path, signature and description; the first text that is not valid UTF-8
    // (in that order) gives the error.
    [[nodiscard]] std::expected<PluginInfo, PluginGetInfoError> get_info() const;

private:
    XPLMPluginID m_id;
};

// Deferred by the host until the current callback returns.
void reload_plugins();

struct PluginEnableFeatureError {
    enum class Kind { InvalidFeatureName };
    Kind kind = Kind::InvalidFeatureName;

    [[nodiscard]] std::string_view message() const { return "invalid feature name"; }
    [[nodiscard]] std::string_view debug() const { return "InvalidFeatureName"; }
};

// Switches the feature without asking the host whether it knows it; for a constant name
// this cannot fail.
[[nodiscard]] std::expected<void, PluginEnableFeatureError> enable_feature(std::string_view name, bool enabled);

} // namespace xplm_zq::xplm::plugin
