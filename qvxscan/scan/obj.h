// The OBJ8 object-file scan: every dataref and command an object refers to, with the kind
// of use (animation, manipulator and its tooltip, light, ice); the binary scan's names for
// a file that does not parse or is not UTF-8 text, after a WARN line.
#pragma once

#include "qvxscan/scan/text_scan.h"
#include "xplane-parse/obj/refs.h"

namespace qvxscan::scan::obj {

using ObjScan = TextScan<xplane_parse::obj::Obj8RefOwned>;

// The references in file order (dataref names without their array index), or the
// fall-back names; an error only when the file cannot be read.
[[nodiscard]] support::Result<ObjScan> scan_obj_file_for_dataref_strings(const std::filesystem::path& path,
                                                                         const std::stop_token& stop = {});

} // namespace qvxscan::scan::obj
