/*
 * Runs the OBJ scan over a small door model and checks which of its two outcomes it reports. Text
 * that the parser accepts gives typed references in file order; text it rejects gives the names
 * found by a plain byte scan, plus a warning. Only a file that cannot be read makes the scan
 * itself fail. The failing inputs are derived from the same model, so that the three names are
 * there to be found either way.
 */
#include "qvxscan/scan/obj.h"
#include "qvxscan/tests/scan_test_support.h"
#include "xplane-parse/obj/model.h"
#include "xplane-parse/parseable.h"

#include <gtest/gtest.h>

using namespace qvxscan::scan;
using namespace qvxscan::scan::obj;
using qvxscan::testing::LogCapture;
using qvxscan::testing::write_file;
using support::log::Level;
using O = xplane_parse::obj::Obj8RefSourceOwned;
using xplane_parse::obj::Obj8RefOwned;

namespace {

// Holds three references of different kinds: an animation dataref with an index, a command with a
// description, and a manipulator dataref without one.
constexpr std::string_view DOOR = R"(I
800
OBJ

TEXTURE door.png
POINT_COUNTS 4 0 0 6

VT 0 0 0 0 1 0 0 0
VT 1 0 0 0 1 0 1 0
VT 1 1 0 0 1 0 1 1
VT 0 1 0 0 1 0 0 1
IDX10 0 1 2 0 2 3 0 1 2 3

ANIM_begin
ANIM_rotate 0 1 0 0 90 0 1 sim/flightmodel2/misc/door_open_ratio[1]
ATTR_manip_command hand sim/operation/door_open Open the door
ATTR_manip_drag_axis hand 0 0 1 0 1 sim/cockpit2/switches/door_lock
TRIS 0 6
ANIM_end
)";

// Replaces the first "800", which is the version in the header, and leaves the rest of the model
// as it is.
std::string with_version(std::string_view version)
{
    std::string text(DOOR);
    text.replace(text.find("800"), 3, version);
    return text;
}

} // namespace

TEST(ObjScan, ParsedFileGivesItsReferencesInFileOrder)
{
    LogCapture log;
    const auto scan = scan_obj_file_for_dataref_strings(write_file("door.obj", DOOR));
    ASSERT_TRUE(scan) << scan.error().full();
    // The index "[1]" is cut from the animation's name. The text after the command is kept as its
    // description, and the drag axis, which has no such text, gets an empty one.
    const std::vector<Obj8RefOwned> refs {
        { "sim/flightmodel2/misc/door_open_ratio", O { O::AnimationDataref {} } },
        { "sim/operation/door_open", O { O::ManipulatorCommand { "Open the door" } } },
        { "sim/cockpit2/switches/door_lock", O { O::ManipulatorDataref { "" } } },
    };
    EXPECT_EQ(*scan, ObjScan { ObjScan::Parsed { refs } });
    EXPECT_TRUE(log.messages(Level::Warn).empty());
}

// A file the parser does not take still gives its names, after one WARN line that names the
// file and the parser's reason.
TEST(ObjScan, FallsBackWithTheWarning)
{
    struct Case {
        const char* name;
        std::string text;
        std::string reason; // empty: the parser's own message
    };
    // The comment line follows the model's final line feed, so "# d" takes three bytes and the bad
    // one sits at DOOR.size() + 3.
    std::string latin1 = std::string(DOOR) + "# d\xE9j\xE0 vu\n";
    const Case cases[] = {
        { "version 700", with_version("700"), "" },
        { "Latin-1 comment", latin1, "Not valid UTF-8 text (at byte " + std::to_string(DOOR.size() + 3) + ")" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write_file("broken.obj", c.text);
        LogCapture log;
        const auto scan = scan_obj_file_for_dataref_strings(path);
        ASSERT_TRUE(scan) << scan.error().full();
        // Comparing with a direct byte scan of the same text shows that the fallback uses the raw
        // bytes, so text that is not UTF-8 still gives names.
        EXPECT_EQ(*scan, ObjScan { ObjScan::FellBack { file::scan_bytes_for_dataref_strings(c.text) } });
        EXPECT_EQ(std::get<ObjScan::FellBack>(scan->outcome).names.size(), 3u);

        std::string reason = c.reason;
        if (reason.empty()) {
            // The expected reason is taken from the parser itself, so a change in its wording does
            // not break this test; only the opening words are pinned.
            reason = xplane_parse::parse_or_error<xplane_parse::obj::Obj8File>(c.text).error().message();
            EXPECT_TRUE(reason.starts_with("Error parsing file:\n")) << reason;
        }
        const auto lines = log.lines();
        // Counts lines of all levels, so the fallback may log nothing besides the warning.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, Level::Warn);
        EXPECT_EQ(lines[0].target, "qvxscan::scan::obj");
        EXPECT_EQ(lines[0].message, "Failed to parse OBJ file " + path.string() + ": " + reason + ". Falling back to scanning.");
    }
}

TEST(ObjScan, AFileThatCannotBeReadFails)
{
    // Being unreadable is an error, with no fallback, since there are no bytes to scan.
    const auto missing = scan_obj_file_for_dataref_strings(write_file("a.obj", "").parent_path() / "missing.obj");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "No such file or directory");
}
