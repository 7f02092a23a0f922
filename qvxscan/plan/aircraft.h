// The scan of the user's aircraft: its lists, its plug-ins, and every object, sound,
// particle-system, plug-in, script and aircraft file in its folder and below.
#pragma once

#include "qvxscan/scan/action.h"
#include "support/error.h"

#include <filesystem>
#include <stop_token>
#include <vector>

namespace qvxscan::plan::aircraft {

// Given the aircraft's .acf file, in this order:
//   1. `LoadList` for dataref.txt and cdataref.txt in its folder, each when it is a file
//      (a TRACE line "No file at " otherwise);
//   2. plan::plugin::plan_plugin_dir_scan of its plugins/ folder, when that exists;
//   3. a walk of the whole folder (depth first, each folder once) that adds, by lower-cased
//      extension, `Obj` (obj), `Snd` (snd), `Pss` (pss) and `ScanFileAsBinary` (xpl, lua,
//      acf) for every regular file. So the aircraft file is scanned as a binary, and a
//      plug-in binary in plugins/ twice.
// Fails only when the path has no parent folder ("Aircraft path has no parent directory").
// A stop ends the walks early, with a part of the plan.
[[nodiscard]] support::Result<std::vector<scan::ScanAction>> plan_aircraft_scan(const std::filesystem::path& aircraft_file,
                                                                              const std::stop_token& stop = {});

} // namespace qvxscan::plan::aircraft
