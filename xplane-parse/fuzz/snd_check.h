// What the sound-file fuzz target checks of one input, shared with the GCC replay of its
// seeds (tests/fuzz_replay_test.cpp), so that a saved input reproduces the same verdict in
// the normal test run as under libFuzzer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xplane_parse::fuzz {

// The first broken promise of the sound-file parse on `text`, or nothing when all hold:
//   - the quick and the detailed pass agree on the outcome, on how far they read and on
//     the model they built (its references always; the whole model unless the text holds
//     a NaN, which equals nothing);
//   - a failed detailed pass carries report entries that all point into the text, and its
//     rendered report holds no control byte but line feeds;
//   - SndFile::parse_or_error, the scanner's entry, succeeds exactly when the passes read
//     the whole text, with the same references; text left over is reported as one Eof
//     entry at its start.
[[nodiscard]] std::optional<std::string> check_snd(std::string_view text);

} // namespace xplane_parse::fuzz
