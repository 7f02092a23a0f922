// How tests print scan actions (by their description, which names the kind and the path)
// and their results (names, and the kind and fields of their source).
#pragma once

#include "qvxscan/scan/action.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <variant>
#include <vector>

namespace qvxscan::scan {

inline void PrintTo(const ScanAction& action, std::ostream* out) { *out << action.description(); }
inline void PrintTo(const ScanActionSource& source, std::ostream* out)
{
    constexpr const char* KINDS[] = { "IgnoreBuiltin", "File", "DeprecatedDatarefList", "IgnoreList",
                                      "XplaneKeyBinding", "JoystickAxis", "JoystickButton", "Obj8",
                                      "Snd", "PssEmitter", "PssFile" };
    static_assert(std::size(KINDS) == std::variant_size_v<ScanActionSource::Variant>);
    *out << KINDS[source.value.index()];
    std::visit(
        [&](const auto& kind) {
            if constexpr (requires { kind.path; })
                *out << "(" << kind.path.string();
            else
                *out << "(";
            if constexpr (requires { kind.modifiers; }) {
                for (const auto modifier : kind.modifiers)
                    *out << ", modifier " << static_cast<int>(modifier);
                *out << ", key " << kind.key;
            }
            if constexpr (requires { kind.source; })
                *out << ", object reference of kind " << kind.source.value.index();
            if constexpr (requires { kind.event; })
                *out << ", event " << kind.event;
            if constexpr (requires { kind.emitter; })
                *out << ", emitter " << kind.emitter;
            *out << ")";
        },
        source.value);
}
inline void PrintTo(const ScanResult& result, std::ostream* out)
{
    *out << "{ [";
    for (std::size_t i = 0; i < result.names.size(); ++i)
        *out << (i ? ", " : "") << '"' << result.names[i] << '"';
    *out << "], ";
    PrintTo(result.source, out);
    *out << " }";
}

} // namespace qvxscan::scan

namespace qvxscan::testing {

// The actions in the order of their descriptions: for the parts of a plan whose order is the
// platform's listing order.
inline std::vector<scan::ScanAction> sorted(std::vector<scan::ScanAction> actions)
{
    std::ranges::sort(actions, {}, &scan::ScanAction::description);
    return actions;
}

} // namespace qvxscan::testing
