/*
 * Lists the host's plug-ins, reads their details, and passes reload and feature requests on.
 * get_info turns four fixed-size host buffers into owned text and stops at the first that fails to
 * convert; PluginGetInfoError then records whether it was the path or one of the other texts.
 */
#include "xplm-zq/xplm/plugin.h"

#include <array>

namespace xplm_zq::xplm::plugin {

std::string_view PluginGetInfoError::message() const
{
    if (std::holds_alternative<PathConversionError>(m_value))
        return "Error converting string to path";
    return "String conversion error";
}

std::string PluginGetInfoError::cause() const
{
    // One generic lambda serves both alternatives because each has an `error` member of the same
    // type.
    return std::visit([](const auto& e) { return e.error.message(); }, m_value);
}

std::string PluginGetInfoError::debug() const
{
    if (auto* e = std::get_if<PathConversionError>(&m_value))
        return "PathConversionError(" + e->error.debug() + ")";
    // With two alternatives, a failed get_if leaves only StringConversionError, so this std::get
    // finds its type.
    return "StringConversionError(" + std::get<StringConversionError>(m_value).error.debug() + ")";
}

int Plugin::count_plugins() { return XPLMCountPlugins(); }

// The host's id is wrapped without a check, whatever the index.
Plugin Plugin::get_nth(int index) { return Plugin(XPLMGetNthPlugin(index)); }

std::expected<PluginInfo, PluginGetInfoError> Plugin::get_info() const
{
    using Buffer = std::array<char, XPLM_PLUGIN_TEXT_BUFFER>;
    // Zero-filled, so a field the host does not write becomes empty text.
    Buffer name {}, path {}, signature {}, description {};
    XPLMGetPluginInfo(m_id, name.data(), path.data(), signature.data(), description.data());
    const auto text = [](const Buffer& b) {
        return support::conversion::string_from_bytes(support::conversion::bytes_before_nul(b.data(), b.size()));
    };
    auto name_text = text(name);
    if (!name_text)
        return std::unexpected(PluginGetInfoError(PluginGetInfoError::StringConversionError { name_text.error() }));
    auto path_text = text(path);
    // Only the path yields PathConversionError; the name, signature and description share
    // StringConversionError, so that error does not tell which of them failed.
    if (!path_text)
        return std::unexpected(PluginGetInfoError(PluginGetInfoError::PathConversionError { path_text.error() }));
    auto signature_text = text(signature);
    if (!signature_text)
        return std::unexpected(
            PluginGetInfoError(PluginGetInfoError::StringConversionError { signature_text.error() }));
    auto description_text = text(description);
    if (!description_text)
        return std::unexpected(
            PluginGetInfoError(PluginGetInfoError::StringConversionError { description_text.error() }));
    // Reached only when all four texts converted, so the dereferences are valid and no partly
    // filled PluginInfo is returned.
    return PluginInfo {
        .name = std::move(*name_text),
        .path = std::filesystem::path(std::move(*path_text)),
        .signature = std::move(*signature_text),
        .description = std::move(*description_text),
    };
}

void reload_plugins() { XPLMReloadPlugins(); }

std::expected<void, PluginEnableFeatureError> enable_feature(std::string_view name, bool enabled)
{
    // Makes a terminated copy for the host; a name that cannot be converted returns the error and
    // changes no feature.
    auto c_name = support::conversion::to_c_string(name);
    if (!c_name)
        return std::unexpected(PluginEnableFeatureError {});
    XPLMEnableFeature(c_name->c_str(), enabled ? 1 : 0);
    return {};
}

} // namespace xplm_zq::xplm::plugin
