// The sound-file scan: for each sound attachment of a .snd file the datarefs of its
// conditions and the commands it reacts to; for a file that does not parse or is not UTF-8
// text, the binary scan's names, after a WARN line.
#pragma once

#include "qvxscan/scan/text_scan.h"
#include "xplane-parse/snd/model.h"

namespace qvxscan::scan::snd {

using xplane_parse::snd::SndRef;
using SndScan = TextScan<SndRef>;

// The (attachment, name) pairs in the parser's order, each dataref without one array index
// ("sim/a[3]" is "sim/a") and each command as written, or the fall-back names; an error
// only when the file cannot be read.
[[nodiscard]] support::Result<SndScan> scan_snd_file_for_dataref_strings(const std::filesystem::path& path,
                                                                         const std::stop_token& stop = {});

} // namespace qvxscan::scan::snd
