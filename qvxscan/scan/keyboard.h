// X-Plane's key preferences ("X-Plane Keys.prf"): the commands bound to keys.
//
// The file starts with the lines "I" and "1005 Version" (older versions wrote "1005
// version"); every line after them is "<key> <modifiers> <command>", perhaps followed by
// more words, which are ignored. The modifier field is "<none>" or holds the words SHIFT,
// OPTION and CTRL.
#pragma once

#include "support/error.h"

#include <cstdint>

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace qvxscan::scan::keyboard {

// A modifier word of the file, in the order a binding lists them.
enum class KeyModifier : std::uint8_t { Shift, Option, Control };

struct KeyboardAssignment {
    std::string command;
    std::vector<KeyModifier> modifiers; // Shift, Option, Control, in that order, each at most once
    std::string key;
    bool operator==(const KeyboardAssignment&) const = default;
};

// The modifiers a field names: nothing for "<none>"; else Shift, Option and Control for each
// of "SHIFT", "OPTION" and "CTRL" it holds (case-sensitive), in that order.
[[nodiscard]] std::vector<KeyModifier> parse_modifiers(std::string_view field);

// The bindings in file order. A line that is no binding is skipped with a TRACE line; a file
// with a wrong header, or none after it, fails with "Invalid file format".
[[nodiscard]] support::Result<std::vector<KeyboardAssignment>>
scan_keyboard_assignment_file(const std::filesystem::path& path, const std::stop_token& stop = {});

} // namespace qvxscan::scan::keyboard
