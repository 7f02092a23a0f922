/*
 * Checks how a key bindings file becomes assignments, first the modifier field alone and then
 * whole files written to disk. A case either fails the scan with an exact error, or yields its
 * assignments together with one log line for each line that was skipped. The log is captured
 * around each scan because skipped lines do not show in the returned value.
 */
#include "qvxscan/scan/keyboard.h"
#include "qvxscan/tests/scan_test_support.h"

#include <gtest/gtest.h>

using namespace qvxscan::scan::keyboard;
using qvxscan::testing::LogCapture;
using qvxscan::testing::write_file;
using M = KeyModifier;

TEST(KeyBindings, Modifiers)
{
    struct Case {
        std::string_view field;
        std::vector<KeyModifier> modifiers;
    };
    const Case cases[] = {
        { "<none>", {} },
        { "<NONE>", {} },
        { "CTRL+SHIFT", { M::Shift, M::Control } },
        { "CTRL_OPTION_SHIFT", { M::Shift, M::Option, M::Control } },
        { "SHIFTSHIFT", { M::Shift } },
        { "shift+ctrl", {} },
        { "OPTION", { M::Option } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(parse_modifiers(c.field), c.modifiers);
    }
}

TEST(KeyBindings, HeaderAndLines)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<KeyboardAssignment> found; // nothing found and `error` set: the scan fails
        const char* error = nullptr;
        std::vector<std::string> skipped = {};
    };
    // A line reads key, modifiers, command, while the expected assignment is written command,
    // modifiers, key. A header needs at least one line after it, even an empty one, and that line
    // is then reported as skipped. The last line needs no line feed.
    const Case cases[] = {
        { "header alone", "I\n1005 Version\n", {}, "Invalid file format" },
        { "header and an empty line", "I\n1005 Version\n\n", {}, nullptr, { "" } },
        { "I with a blank", "I \n1005 Version\nQ CTRL sim/none/none\n", {}, "Invalid file format" },
        { "wrong version", "I\n1000 Version\nQ CTRL sim/none/none\n", {}, "Invalid file format" },
        { "empty", "", {}, "Invalid file format" },
        { "lower-case version, as older files write it", "I\n1005 version\nSpace SHIFT sim/operation/screenshot",
          { { "sim/operation/screenshot", { M::Shift }, "Space" } } },
        { "two tokens skipped, five tokens give the first three",
          "I\n1005 Version\nQ CTRL\nF1 <none> sim/view/forward with more words\n",
          { { "sim/view/forward", {}, "F1" } }, nullptr, { "Q CTRL" } },
        { "CR LF like LF", "I\r\n1005 Version\r\nQ CTRL sim/none/none\r\nW\tOPTION\tsim/a/b\r\n",
          { { "sim/none/none", { M::Control }, "Q" }, { "sim/a/b", { M::Option }, "W" } } },
        { "Unicode blanks separate tokens", "I\n1005 Version\n\xC3\xA9\xE2\x80\x83<none>\xC2\xA0sim/x/y\n",
          { { "sim/x/y", {}, "\xC3\xA9" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto result = scan_keyboard_assignment_file(write_file("X-Plane Keys.prf", c.text));
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().full(), c.error);
            // A failed scan has no assignments to compare, so the case ends here.
            continue;
        }
        ASSERT_TRUE(result) << result.error().full();
        EXPECT_EQ(*result, c.found);
        std::vector<std::string> skipped;
        // Every captured line is collected, not just those that match, so any extra message in the
        // scan fails the comparison below.
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.target, "qvxscan::scan::keyboard");
            skipped.push_back(line.message);
        }
        std::vector<std::string> expected;
        for (const auto& s : c.skipped)
            expected.push_back("Could not parse keyboard assignment line: " + s);
        EXPECT_EQ(skipped, expected);
    }
}

TEST(KeyBindings, UnreadableFilesFail)
{
    // The offset counts from zero: 2 bytes for "I\n", 13 for the version line and 11 for "Q CTRL
    // sim/" put the bad byte at 26.
    const auto latin1 = scan_keyboard_assignment_file(write_file("keys.prf", "I\n1005 Version\nQ CTRL sim/\xE9\n"));
    ASSERT_FALSE(latin1);
    EXPECT_EQ(latin1.error().full(), "Not valid UTF-8 text (at byte 26)");
    // The file is written just to learn the test's folder, in which "missing.prf" does not exist.
    EXPECT_FALSE(scan_keyboard_assignment_file(write_file("keys.prf", "").parent_path() / "missing.prf"));
}
