/*
 * Turns the host's plug-in queries into values: a walk or a signature search yields an id, and
 * path() asks the host for the file only when called.
 */
#include "xplm/plugin/management.h"

#include "support/conversion.h"

#include <array>
#include <string>

namespace xplm::plugin::management {

std::filesystem::path Plugin::path() const
{
    std::array<char, XPLM_PLUGIN_TEXT_BUFFER> buffer {};
    XPLMGetPluginInfo(m_id, nullptr, buffer.data(), nullptr, nullptr);
    namespace conversion = support::conversion;
    return std::filesystem::path(
        support::conversion::string_from_bytes_lossy(support::conversion::bytes_before_nul(buffer.data(), buffer.size())));
}

std::optional<Plugin> Plugins::next()
{
    // With ids 0, 4 and 7 at indexes 0 to 2, successive calls yield 4, 7, then nothing.
    while (m_next < m_end) {
        XPLMPluginID id = XPLMGetNthPlugin(m_next++);
        if (id == XPLM_PLUGIN_XPLANE)
            continue;
        return Plugin(id);
    }
    return std::nullopt;
}

std::optional<Plugin> plugin_with_signature(std::string_view signature)
{
    // c_str() would end at an embedded NUL and could match a shorter signature.
    if (signature.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string c_signature(signature);
    XPLMPluginID id = XPLMFindPluginBySignature(c_signature.c_str());
    if (id == XPLM_NO_PLUGIN_ID)
        return std::nullopt;
    return Plugin(id);
}

Plugins all_plugins() { return Plugins(0, XPLMCountPlugins()); }

} // namespace xplm::plugin::management
