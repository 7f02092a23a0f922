// What each scan action gives: how many batches, in which order, with which source; and its
// description.
#include "qvxscan/scan/action.h"
#include "qvxscan/scan/text_scan.h"
#include "qvxscan/tests/action_printing.h"
#include "qvxscan/tests/scan_test_support.h"
#include "simhost/testing/host_test.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

namespace qvxscan::scan {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;
using O = xplane_parse::obj::Obj8RefSourceOwned;
using S = ScanActionSource;
using keyboard::KeyModifier;
using testing::write_file;

// Three references in file order: an animation's dataref, a button's command and a drag axis's
// dataref. The index is no part of the name a scan gives, so `panel_knob[2]` is expected as
// `panel_knob`. The word `Beacon` comes back in the command's source, while the drag line ends at
// its dataref and gives an empty text.
constexpr std::string_view OBJ = R"(I
800
OBJ

POINT_COUNTS 0 0 0 0
ANIM_begin
ANIM_rotate 0 1 0 0 90 0 1 sim/cockpit2/switches/panel_knob[2]
ATTR_manip_command button sim/lights/beacon_lights_toggle Beacon
ATTR_manip_drag_axis hand 0 0 1 0 1 sim/cockpit2/switches/door_lock
ANIM_end
)";

// An empty list of references is still a parsed result in scan_text_file, so this text gives
// neither a batch nor a fall-back.
constexpr std::string_view OBJ_WITHOUT_REFS = R"(I
800
OBJ

POINT_COUNTS 0 0 0 0
)";

// Each DATAREFS count equals the number of DREF lines after it. The two inside the emitter are
// expected as two batches that both carry the name `exhaust`; the one after END_EMITTER belongs to
// the file.
constexpr std::string_view PSS = R"(A
1000
PARTICLE_SYSTEM
EMITTER
NAME exhaust
EMIT_MODE STREAM
SUB_EMITTER
PARTICLE_TYPE 0
END_SUB_EMITTER
DATAREFS 2
DREF sim/flightmodel2/engines/N1_percent[0]
DREF sim/flightmodel2/engines/EGT_deg_C[0]
END_EMITTER
DATAREFS 1
DREF sim/weather/wind_speed_kt
END_PARTICLE_SYSTEM
)";

// The same emitter, and no file-level list.
constexpr std::string_view PSS_WITHOUT_FILE_LIST = R"(A
1000
PARTICLE_SYSTEM
EMITTER
NAME exhaust
EMIT_MODE STREAM
SUB_EMITTER
PARTICLE_TYPE 0
END_SUB_EMITTER
DATAREFS 1
DREF sim/flightmodel2/engines/N1_percent[0]
END_EMITTER
END_PARTICLE_SYSTEM
)";

// The first attachment holds two references and so gives two batches with the same event name. Of
// a condition only the dataref is kept: `starter_is_running[0] == 1` loses its index and its
// comparison.
constexpr std::string_view SND = R"(A
1000
ACF_SOUNDS
BEGIN_SOUND_ATTACHMENT
EVENT_NAME /engine/start
EVENT_START_COND sim/flightmodel2/engines/starter_is_running[0] == 1
EVENT_CMND_DOWN sim/starters/engage_starter_1
END_SOUND_ATTACHMENT
BEGIN_SOUND_ATTACHMENT
EVENT_NAME /gear/horn
EVENT_START_COND sim/cockpit2/annunciators/gear_unsafe > 0
END_SOUND_ATTACHMENT
)";

// The header's two lines must match for the bindings to be read at all. The second binding writes
// CTRL first, while the expected source lists Shift before Control.
constexpr std::string_view KEYS = "I\n1005 Version\n"
                                  "a <none> sim/flaps_up\n"
                                  "b CTRL+SHIFT sim/flaps_down\n"
                                  "F1 OPTION sim/view/forward\n";

// The button stands first here, so a scan that merely kept the file's order would fail the case
// that expects the axes first.
constexpr std::string_view JOYSTICK = "_joy_BUTN_use5 sim/engines/engage_starters\n"
                                      "_joy_AXIS_cmnd1 sim/axis/one\n"
                                      "_joy_AXIS_cmnd2 sim/axis/two\n";

// The braces in the return pick the vector's iterator-range constructor, because a pointer to
// `const char*` does not convert to a string. The typed parameter also keeps a nested pair of
// literals from being taken as the two iterators of a single std::string.
std::vector<std::string> names(std::initializer_list<const char*> list) { return { list.begin(), list.end() }; }

// Compares the complete list of batches for each action, so a missing, extra or reordered batch
// fails as surely as a wrong name or source.
TEST(ScanActionRun, ResultShapes)
{
    const auto obj = write_file("panel.obj", OBJ);
    const auto bare_obj = write_file("bare.obj", OBJ_WITHOUT_REFS);
    // The `sv` suffix keeps the embedded NUL; a plain literal would end there and lose the name.
    // The newline after the name matters too, since the binary scan reports a run only once a byte
    // that cannot be in a name ends it. The header's short words have no slash and give nothing.
    const auto broken_obj = write_file("broken.obj", "I\n700\nOBJ\n\0sim/flightmodel/misc/broken\n"sv);
    const auto pss = write_file("exhaust.pss", PSS);
    const auto pss_without_file_list = write_file("bare.pss", PSS_WITHOUT_FILE_LIST);
    const auto broken_pss = write_file("broken.pss", "A\n900\nPARTICLE_SYSTEM\n\0sim/weather/broken_pss\n"sv);
    const auto snd = write_file("engine.snd", SND);
    const auto broken_snd = write_file("broken.snd", "A\n900\nACF_SOUNDS\n\0sim/weather/broken_snd\n"sv);
    const auto keys = write_file("keys.prf", KEYS);
    const auto joystick = write_file("joystick.prf", JOYSTICK);
    // One file serves four actions, which differ in the lines they keep and the source they give.
    // Only the second line is marked DEPRECATED, so LoadDeprecated must leave out `sim/a/first`.
    const auto list = write_file("list.txt", "sim/a/first\tint\nsim/b/second DEPRECATED\n");
    // The names are written in reverse order to show that the binary scan sorts them. The last NUL
    // is spelled out because `sv` does not count the literal's own terminator, and without it
    // `sim/aa/first_name` would not be reported.
    const auto binary = write_file("plugin.xpl", "\0sim/zz/last_name\0sim/aa/first_name\0"sv);

    struct Case {
        const char* name;
        ScanAction action;
        std::vector<ScanResult> expected;
    };
    // In the expected column the outer braces hold the batches and the next ones a single batch.
    // So `{}` means no batch at all, while `{ { {}, source } }` means one batch without names; the
    // object and the particle system without references differ in just this.
    const std::vector<Case> cases = {
        { "binary", ScanAction::ScanFileAsBinary { binary },
          { { names({ "sim/aa/first_name", "sim/zz/last_name" }), S::File { binary } } } },
        { "list", ScanAction::LoadList { list }, { { names({ "sim/a/first", "sim/b/second" }), S::File { list } } } },
        { "last-run list", ScanAction::LoadOwnList { list }, { { names({ "sim/a/first", "sim/b/second" }), S::File { list } } } },
        { "deprecated list", ScanAction::LoadDeprecated { list },
          { { names({ "sim/b/second" }), S::DeprecatedDatarefList { list } } } },
        { "ignore file", ScanAction::IgnoreFile { list },
          { { names({ "sim/a/first", "sim/b/second" }), S::IgnoreList { list } } } },
        { "empty ignore list", ScanAction::IgnoreList {}, { { {}, S::IgnoreBuiltin {} } } },
        { "ignore list", ScanAction::IgnoreList { names({ "b", "a" }) }, { { names({ "b", "a" }), S::IgnoreBuiltin {} } } },
        { "parsed object: one batch per reference, in file order", ScanAction::Obj { obj },
          { { names({ "sim/cockpit2/switches/panel_knob" }), S::Obj8 { obj, O { O::AnimationDataref {} } } },
            { names({ "sim/lights/beacon_lights_toggle" }), S::Obj8 { obj, O { O::ManipulatorCommand { "Beacon" } } } },
            { names({ "sim/cockpit2/switches/door_lock" }), S::Obj8 { obj, O { O::ManipulatorDataref { "" } } } } } },
        { "parsed object without references", ScanAction::Obj { bare_obj }, {} },
        { "object that does not parse: the binary scan's names", ScanAction::Obj { broken_obj },
          { { names({ "sim/flightmodel/misc/broken" }), S::File { broken_obj } } } },
        { "particle system: one batch per emitter name, then the file's list", ScanAction::Pss { pss },
          { { names({ "sim/flightmodel2/engines/N1_percent" }), S::PssEmitter { pss, "exhaust" } },
            { names({ "sim/flightmodel2/engines/EGT_deg_C" }), S::PssEmitter { pss, "exhaust" } },
            { names({ "sim/weather/wind_speed_kt" }), S::PssFile { pss } } } },
        { "particle system without a file list: still a last, empty batch", ScanAction::Pss { pss_without_file_list },
          { { names({ "sim/flightmodel2/engines/N1_percent" }), S::PssEmitter { pss_without_file_list, "exhaust" } },
            { {}, S::PssFile { pss_without_file_list } } } },
        { "particle system that does not parse: the binary scan's names as the file's", ScanAction::Pss { broken_pss },
          { { names({ "sim/weather/broken_pss" }), S::PssFile { broken_pss } } } },
        { "sound file: one batch per attachment name, in file order", ScanAction::Snd { snd },
          { { names({ "sim/flightmodel2/engines/starter_is_running" }), S::Snd { snd, "/engine/start" } },
            { names({ "sim/starters/engage_starter_1" }), S::Snd { snd, "/engine/start" } },
            { names({ "sim/cockpit2/annunciators/gear_unsafe" }), S::Snd { snd, "/gear/horn" } } } },
        { "sound file that does not parse: the binary scan's names", ScanAction::Snd { broken_snd },
          { { names({ "sim/weather/broken_snd" }), S::File { broken_snd } } } },
        { "keys: one batch per binding, then all commands", ScanAction::Keyboard { keys },
          { { names({ "sim/flaps_up" }), S::XplaneKeyBinding { keys, {}, "a" } },
            { names({ "sim/flaps_down" }), S::XplaneKeyBinding { keys, { KeyModifier::Shift, KeyModifier::Control }, "b" } },
            { names({ "sim/view/forward" }), S::XplaneKeyBinding { keys, { KeyModifier::Option }, "F1" } },
            { names({ "sim/flaps_up", "sim/flaps_down", "sim/view/forward" }), S::File { keys } } } },
        { "joystick: axes first", ScanAction::Joystick { joystick },
          { { names({ "sim/axis/one" }), S::JoystickAxis { joystick } },
            { names({ "sim/axis/two" }), S::JoystickAxis { joystick } },
            { names({ "sim/engines/engage_starters" }), S::JoystickButton { joystick } } } },
    };
    testing::LogCapture log; // the fall-backs' WARN lines are the scanners' to test
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto results = c.action.run();
        // The dereference below needs a value. ASSERT leaves the whole test, so an action that
        // fails also keeps the later cases from running, while a mere mismatch does not.
        ASSERT_TRUE(results) << results.error().full();
        EXPECT_EQ(*results, c.expected);
    }
}

TEST(ScanActionRun, InternalListIsOneBatch)
{
    auto results = ScanAction(ScanAction::LoadInternalList {}).run();
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 1u);
    // The count is pinned: when the number of names in the internal list changes, this figure must
    // change with it.
    EXPECT_EQ((*results)[0].names.size(), 1156u);
    // An IgnoreList action gives the same source, so the source alone does not tell the two apart.
    EXPECT_EQ((*results)[0].source, S(S::IgnoreBuiltin {}));
}

// A scanner's error is the action's, unchanged, and no batch comes with it.
TEST(ScanActionRun, ScannerErrorsFailTheAction)
{
    // The header differs from the one in KEYS by a single letter, `Versions` for `Version`, and
    // the binding after it is well formed, so the header is what must be refused.
    const auto bad_keys = write_file("keys.prf", "I\n1005 Versions\nx <none> sim/a\n");
    // The second number is 2^32, one more than an unsigned 32-bit integer holds. The first line is
    // good, which shows that no axis found before the error is handed over.
    const auto big_joystick = write_file("joystick.prf", "_joy_AXIS_cmnd1 sim/a\n_joy_AXIS_cmnd4294967296 sim/b\n");
    const auto missing = simhost::testing::test_folder() / "missing.txt";
    // Opening a FIFO for reading normally blocks until a writer comes, so a scan that did not
    // refuse it would hang this test instead of failing it.
    const auto fifo = testing::make_fifo("pipe.lua");
    // `error` is a part of the full error text; left empty, it asks only that the action fails.
    struct Case {
        const char* name;
        ScanAction action;
        std::string error;
    };
    const std::vector<Case> cases = {
        { "key file header", ScanAction::Keyboard { bad_keys }, "Invalid file format" },
        { "missing list", ScanAction::LoadList { missing }, "No such file or directory" },
        { "missing binary", ScanAction::ScanFileAsBinary { missing }, "No such file or directory" },
        { "a FIFO, refused without waiting for a writer", ScanAction::ScanFileAsBinary { fifo }, "" },
        { "joystick number too large", ScanAction::Joystick { big_joystick }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto results = c.action.run();
        ASSERT_FALSE(results);
        if (!c.error.empty()) {
            EXPECT_NE(results.error().full().find(c.error), std::string::npos) << results.error().full();
        }
    }
}

// Once a stop is asked for, every kind of file scan gives up before it reads much: a file
// that would not parse gets no warning and no fall-back.
TEST(ScanActionRun, AStopEndsEveryFileScan)
{
    const auto big = write_file("big.xpl", std::string(3 * 1024 * 1024, '\0') + "sim/aa/name\0");
    const auto list = write_file("list.txt", "sim/a/first\nsim/b/second DEPRECATED\n");
    // With no stop this object takes the fall-back and logs a warning, so it is the case that
    // gives the check for an empty log its force.
    const auto broken_obj = write_file("broken.obj", "I\n700\nOBJ\n\0sim/flightmodel/misc/broken\n"sv);
    const std::vector<ScanAction> actions = {
        ScanAction::ScanFileAsBinary { big },
        ScanAction::LoadList { list },
        ScanAction::LoadDeprecated { list },
        ScanAction::IgnoreFile { list },
        ScanAction::Obj { write_file("panel.obj", OBJ) },
        ScanAction::Obj { broken_obj },
        ScanAction::Pss { write_file("exhaust.pss", PSS) },
        ScanAction::Snd { write_file("engine.snd", SND) },
        ScanAction::Keyboard { write_file("keys.prf", KEYS) },
        ScanAction::Joystick { write_file("joystick.prf", JOYSTICK) },
    };
    // The request is made before the first run, so the outcome does not hang on thread timing. A
    // stop request cannot be withdrawn, so one source serves all the actions.
    std::stop_source source;
    source.request_stop();
    testing::LogCapture log;
    for (const auto& action : actions) {
        SCOPED_TRACE(action.description());
        const auto results = action.run(source.get_token());
        ASSERT_FALSE(results);
        // Exact equality: a scanner that wrapped the stop in a context of its own, such as the
        // path, would fail here.
        EXPECT_EQ(results.error().full(), "Scan stopped");
    }
    EXPECT_TRUE(log.lines().empty());
}

// A file too large to parse is not read whole: it is scanned as binary, piece by piece,
// after the parse fall-back's warning, and its names come as a fall-back's do.
TEST(ScanActionRun, FilesTooLargeToParseAreScannedAsBinary)
{
    // The limit is 256 << 20 = 268435456 bytes and scan_text_file tests with `>`, so one byte more
    // is the smallest size that skips the parse. The added bytes read as NUL, which no name can
    // hold, so the one written name stays the only find.
    const auto huge = [](const char* name) {
        const auto path = write_file(name, "\0sim/flightmodel/huge/name\0"sv);
        fs::resize_file(path, MAX_PARSED_SIZE + 1); // sparse: costs no disk
        return path;
    };
    const auto obj = huge("huge.obj");
    const auto pss = huge("huge.pss");
    const auto snd = huge("huge.snd");
    struct Case {
        ScanAction action;
        ScanResult expected;
        const char* kind;
        const char* target;
    };
    const std::vector<Case> cases = {
        { ScanAction::Obj { obj }, { names({ "sim/flightmodel/huge/name" }), S::File { obj } }, "OBJ", "obj" },
        { ScanAction::Pss { pss }, { names({ "sim/flightmodel/huge/name" }), S::PssFile { pss } }, "PSS", "pss" },
        { ScanAction::Snd { snd }, { names({ "sim/flightmodel/huge/name" }), S::File { snd } }, "SND", "snd" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new capture for each case, so that the count of one line below covers this action
        // alone.
        testing::LogCapture log;
        const auto results = c.action.run();
        ASSERT_TRUE(results) << results.error().full();
        EXPECT_EQ(*results, std::vector<ScanResult> { c.expected });
        // Must hold before the lines below index the first entry.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, support::log::Level::Warn);
        EXPECT_EQ(log.lines()[0].target, std::string("qvxscan::scan::") + c.target);
        // scan_text_file supplies only the reason in the middle, here `268435457 bytes, more than
        // the 268435456 parsed at most`; the scanner that logs it adds the words around it. A
        // change to either side shows up here.
        EXPECT_EQ(log.lines()[0].message,
                  fmt::format("Failed to parse {} file {}: {} bytes, more than the {} parsed at most. Falling back to scanning.",
                              c.kind, c.action.path()->string(), MAX_PARSED_SIZE + 1, MAX_PARSED_SIZE));
    }
}

TEST(ScanActionDescription, Texts)
{
    const fs::path p = "/x/a b.txt";
    // The last path holds the byte FF, which is not valid UTF-8; the description must show U+FFFD,
    // encoded as EF BF BD, in its place. PrintTo and sorted() in action_printing.h build on these
    // texts, so a new wording can also change the order in which sorted() puts actions.
    const std::vector<std::pair<ScanAction, std::string>> cases = {
        { ScanAction::ScanFileAsBinary { p }, "Scan file as binary: /x/a b.txt" },
        { ScanAction::LoadList { p }, "Load list: /x/a b.txt" },
        { ScanAction::LoadOwnList { p }, "Load last-run list: /x/a b.txt" },
        { ScanAction::Obj { p }, "Scan OBJ file: /x/a b.txt" },
        { ScanAction::Snd { p }, "Scan SND file: /x/a b.txt" },
        { ScanAction::LoadDeprecated { p }, "Load deprecated datarefs: /x/a b.txt" },
        { ScanAction::LoadInternalList {}, "Load internal list" },
        { ScanAction::IgnoreList { names({ "a", "b", "c" }) }, "Scan ignore list (3 items)" },
        { ScanAction::IgnoreFile { p }, "Scan ignore file: /x/a b.txt" },
        { ScanAction::Keyboard { p }, "Scan keyboard assignments: /x/a b.txt" },
        { ScanAction::Joystick { p }, "Scan joystick assignments: /x/a b.txt" },
        { ScanAction::Pss { "/x/\xff.pss" }, "Scan particle file: /x/\xEF\xBF\xBD.pss" },
    };
    for (const auto& [action, text] : cases)
        EXPECT_EQ(action.description(), text);
}

} // namespace
} // namespace qvxscan::scan
