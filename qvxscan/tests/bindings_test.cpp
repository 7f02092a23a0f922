/*
 * Writes small joystick files, scans them and compares the whole outcome. One test covers what
 * counts as an assignment and the order of the results, axes before buttons; the other covers
 * input that makes the scan fail as a whole instead of skipping a line.
 */
#include "qvxscan/scan/joystick.h"
#include "qvxscan/tests/scan_test_support.h"

#include <gtest/gtest.h>

using namespace qvxscan::scan::joystick;
using qvxscan::testing::write_file;
using Kind = JoystickAssignmentKind;

TEST(JoystickBindings, AxesFirstThenButtons)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<JoystickAssignment> found;
    };
    // One blank ends the number, and the rest of the line up to the LF is the command, unchanged:
    // `_joy_BUTN_use1  sim/b` gives 1 and ` sim/b`. Axes keep their file order, 2 before 0.
    const Case cases[] = {
        { "button line before axis lines",
          "_joy_BUTN_use7 sim/operation/pause_toggle\n_joy_AXIS_cmnd2 sim/flight_controls/pitch\n"
          "_joy_AXIS_cmnd0 sim/none/none\n",
          { { Kind::Axis, 2, "sim/flight_controls/pitch" }, { Kind::Axis, 0, "sim/none/none" },
            { Kind::Button, 7, "sim/operation/pause_toggle" } } },
        { "largest number, CR kept, second blank kept",
          "_joy_BUTN_use4294967295 sim/a\r\n_joy_BUTN_use1  sim/b\n",
          { { Kind::Button, 4294967295u, "sim/a\r" }, { Kind::Button, 1, " sim/b" } } },
        { "not at the line start, no blank, no command, other keywords",
          " _joy_BUTN_use1 sim/a\n_joy_BUTN_use1\tsim/b\n_joy_BUTN_use1 \n_joy_BUTN_use sim/c\n"
          "_joy_AXIS_use1 sim/d\nx _joy_AXIS_cmnd1 sim/e\n_joy_BUTN_use3 last/line",
          { { Kind::Button, 3, "last/line" } } },
        { "empty file", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A result equals a list only if it holds a value, so an error fails here too.
        EXPECT_EQ(scan_joystick_assignment_file(write_file("joy.prf", c.text)), c.found);
    }
}

TEST(JoystickBindings, FailuresFailTheWholeScan)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string message;
    };
    // D9 A3 is valid UTF-8, so that line passes the text check and fails as a number.
    const Case cases[] = {
        { "overflow", "_joy_AXIS_cmnd1 sim/a\n_joy_BUTN_use4294967296 sim/b\n",
          "Joystick number 4294967296 does not fit an unsigned 32-bit integer" },
        { "Arabic-Indic digits", "_joy_BUTN_use\xD9\xA3 sim/b\n",
          "Joystick number \xD9\xA3 is not a decimal number" },
        { "not UTF-8", "_joy_BUTN_use1 sim/\xFF\n", "Reading joystick config file " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write_file("joy.prf", c.text);
        const auto result = scan_joystick_assignment_file(path);
        ASSERT_FALSE(result);
        // A trailing blank marks a message that the path completes. The bad byte follows the 19
        // bytes of `_joy_BUTN_use1 sim/`, hence offset 19, counted from zero.
        if (c.message.ends_with(' '))
            EXPECT_EQ(result.error().chain(),
                      (std::vector<std::string> { c.message + path.string(), "Not valid UTF-8 text (at byte 19)" }));
        else
            EXPECT_EQ(result.error().message(), c.message);
    }
}
