// X-Plane's joystick preferences ("X-Plane Joystick Settings.prf"): the commands bound to
// joystick axes and buttons.
//
// The bindings are lines "_joy_AXIS_cmnd<n> <command>" and "_joy_BUTN_use<n> <command>":
// the keyword at the start of the line, the digits right after it, one blank, and the
// command up to the end of the line. Every other line is ignored.
#pragma once

#include "support/error.h"

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace qvxscan::scan::joystick {

enum class JoystickAssignmentKind : std::uint8_t { Axis, Button };

struct JoystickAssignment {
    JoystickAssignmentKind kind;
    std::uint32_t number;  // the number after the keyword
    std::string command;   // as written: a second blank, or the CR of a CR LF file, is kept
    bool operator==(const JoystickAssignment&) const = default;
};

// Every axis binding in file order, then every button binding in file order. A number that
// is no unsigned 32-bit decimal (too large, or digits that are not ASCII) fails the whole
// scan; a file that cannot be read fails with "Reading joystick config file <path>".
[[nodiscard]] support::Result<std::vector<JoystickAssignment>>
scan_joystick_assignment_file(const std::filesystem::path& path, const std::stop_token& stop = {});

} // namespace qvxscan::scan::joystick
