/*
 * A Feature is built only for a name the host confirmed; set_enabled then switches it by that
 * stored name.
 */
#include "xplm/feature.h"

#include "xplm/sdk/xplm_sdk.h"

namespace xplm::feature {

void Feature::set_enabled(bool enabled) const { XPLMEnableFeature(m_name.c_str(), enabled ? 1 : 0); }

std::optional<Feature> find_feature(std::string_view name)
{
    // The host would read just the part before a NUL.
    if (name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string c_name(name);
    if (XPLMHasFeature(c_name.c_str()) != 1)
        return std::nullopt;
    return Feature(std::move(c_name));
}

} // namespace xplm::feature
