// The modifiers of a key binding, as X-Plane's key preferences store them. The key-binding
// scan produces them; a source description names them in the user's language.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvxplugin::search {

// In this order, which is also the order sources compare by.
enum class KeyModifier : std::uint8_t { Shift = 0, Control = 1, Option = 2 };

// "Shift", "Control", "Option": the debugging names, as log lines print them.
[[nodiscard]] constexpr std::string_view debug_name(KeyModifier modifier)
{
    switch (modifier) {
    case KeyModifier::Shift: return "Shift";
    case KeyModifier::Control: return "Control";
    case KeyModifier::Option: return "Option";
    }
    return "Unknown";
}

} // namespace qvxplugin::search
