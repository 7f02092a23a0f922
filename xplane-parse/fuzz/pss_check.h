// What the particle-system fuzz target checks of one input, shared with the GCC replay of
// its seeds (tests/fuzz_replay_test.cpp), so that a saved input reproduces the same verdict
// in the normal test run as under libFuzzer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xplane_parse::fuzz {

// The first broken promise of the particle-system parse on `text`, or nothing when all
// hold:
//   - the quick and the detailed pass agree on the outcome, on how far they read and on
//     the model they built (its references always; the whole model unless the text holds
//     a NaN, which equals nothing);
//   - a parse that succeeds has read the whole text (the footer demands its end);
//   - a failed detailed pass carries report entries that all point into the text, the
//     last of them the file's label "pss", and its rendered report holds no control byte
//     but line feeds;
//   - parse_or_error, the scanner's entry, succeeds exactly when the passes did, with the
//     same references, and otherwise reports what the detailed pass found.
[[nodiscard]] std::optional<std::string> check_pss(std::string_view text);

} // namespace xplane_parse::fuzz
