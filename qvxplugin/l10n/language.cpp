/*
 * Turns the host's numeric language code into the tag that later picks a message bundle.
 */
#include "qvxplugin/l10n/language.h"

#include "xplm-zq/xplm/utilities.h"

namespace qvxplugin::l10n {

std::string_view current_language_tag()
{
    constexpr int HOST_SPANISH = 5;
    return xplm_zq::xplm::utilities::get_language() == HOST_SPANISH ? "es" : "en";
}

} // namespace qvxplugin::l10n
