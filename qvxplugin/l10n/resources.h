// The message resources, built into the plug-in from qvxplugin/l10n/resources/*.ftl.
#pragma once

#include <string_view>

namespace qvxplugin::l10n::resources {

extern const std::string_view EN; // en.ftl
extern const std::string_view ES; // es.ftl

} // namespace qvxplugin::l10n::resources
