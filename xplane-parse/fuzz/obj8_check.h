// What the OBJ8 fuzz target checks of one input, shared with the GCC replay of its seeds
// (tests/fuzz_replay_test.cpp), so that a saved input reproduces the same verdict in the
// normal test run as under libFuzzer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xplane_parse::fuzz {

// The first broken promise of the OBJ8 parse on `text`, or nothing when all hold:
//   - the quick and the detailed pass agree on the outcome, on how far they read and on
//     the references of the model they built;
//   - a failed detailed pass carries at least one report entry, every entry points into
//     the text, and the rendered report holds no control byte but line feeds;
//   - the detailed pass that takes well-formed entries from quick reads reports exactly
//     what the full detailed pass reports;
//   - parse_or_error, the scanner's entry, succeeds exactly when the quick pass read the
//     whole text, with the same references; text left over is reported as one Eof entry
//     at its start; and no exception reaches its guard.
[[nodiscard]] std::optional<std::string> check_obj8(std::string_view text);

} // namespace xplane_parse::fuzz
