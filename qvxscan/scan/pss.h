// The particle-system scan: the datarefs each emitter of a .pss file names, with the
// emitter, then those of the file-level list; for a file that does not parse or is not
// UTF-8 text, the binary scan's names, after a WARN line.
#pragma once

#include "support/error.h"
#include "xplane-parse/pss/model.h"

#include <filesystem>
#include <stop_token>
#include <vector>

namespace qvxscan::scan::pss {

using xplane_parse::pss::PssRef;

// The references in the parser's order, each name without one array index ("sim/a[3]" is
// "sim/a"), so that it matches the simulator's dataref; after a fall-back every name comes
// without an emitter. An error only when the file cannot be read.
[[nodiscard]] support::Result<std::vector<PssRef>> scan_pss_file_for_dataref_strings(const std::filesystem::path& path,
                                                                                    const std::stop_token& stop = {});

} // namespace qvxscan::scan::pss
