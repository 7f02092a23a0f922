// How tests print scan actions: by their description, which names the kind and the path.
#pragma once

#include "qvxscan/scan/action.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace qvxscan::scan {

inline void PrintTo(const ScanAction& action, std::ostream* out) { *out << action.description(); }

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
