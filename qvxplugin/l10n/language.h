// The language the plug-in shows its texts in, as the host reports it.
#pragma once

#include <string_view>

namespace qvxplugin::l10n {

// "es" when the host's language is Spanish (code 5), "en" for every other code. The host is
// asked on every call, so texts built after the user changes the language follow it.
[[nodiscard]] std::string_view current_language_tag();

} // namespace qvxplugin::l10n
