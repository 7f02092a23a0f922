// The built-in ignore list: X-Plane's private datarefs (and a few more) whose values the
// catalogue does not read on its own. Reading some of them costs the simulator, and some
// are gone or moved between versions; the user can still open one by hand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvxscan::scan::internal_list {

// One name per line, lines joined by line feeds, no line feed after the last. A few names
// hold blanks ("sim/private/controls/disc/alpha 01"): a line is a name whole.
extern const std::string_view TEXT;

// The text split at every line feed, each piece trimmed of white space and kept even when
// that leaves it empty, in text order.
[[nodiscard]] std::vector<std::string> names();

} // namespace qvxscan::scan::internal_list
