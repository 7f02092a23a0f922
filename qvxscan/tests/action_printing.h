// How tests print scan actions (by their description, which names the kind and the path)
// and their results (names, and the catalogue source they become).
#pragma once

#include "qvxscan/scan/action.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace qvxscan::scan {

inline void PrintTo(const ScanAction& action, std::ostream* out) { *out << action.description(); }
inline void PrintTo(const ScanActionSource& source, std::ostream* out) { *out << debug_text(source.to_ref_source()); }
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
