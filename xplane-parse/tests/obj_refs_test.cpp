/*
 * Checks which command and dataref names an OBJ8 model reports, in what order and with which kind
 * of source. The main test parses one cockpit text, turns each borrowed reference into an owned
 * one and compares the result with a hand-written list built from the small helpers at the top.
 * The other tests take one piece each: the lists of a model's parts, texts that name nothing, the
 * trimming of array indices, and the order, hash, debug text and conversions of the sources.
 */
#include "xplane-parse/obj/refs.h"
#include "xplane-parse/parseable.h"
#include "xplane-parse/tests/obj_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

namespace xplane_parse::obj {
namespace {

using O = Obj8RefSourceOwned;

O dataref(std::string tooltip) { return {O::ManipulatorDataref {std::move(tooltip)}}; }
O command(std::string tooltip) { return {O::ManipulatorCommand {std::move(tooltip)}}; }
const O ICE {O::IceDataref {}};
const O LIGHT {O::LightDataref {}};
const O ANIMATION {O::AnimationDataref {}};

// The raw string opens directly before the header letter, so the text has no blank line in front
// of it. Some names and lines are there to yield nothing: `sim/not/reported`, the second
// `ATTR_light_level` without a dataref, the `none` of `ANIM_trans` and `ATTR_manip_noop`.
constexpr std::string_view COCKPIT = R"(I
800
OBJ

TEXTURE cockpit.png
THERMAL_source sim/ice/window_heat[0] sim/ice/window_heat[1]
THERMAL_source2 2 sim/not/reported sim/ice/probe
WIPER_param sim/wipers/angle[2] 0 1 2
POINT_COUNTS 8 0 0 6

VT 0 0 0 0 1 0 0 0
VT 1 0 0 0 1 0 1 0
IDX10 0 1 2 0 2 3 0 1 2 3

ATTR_light_level 0 1 sim/lights/panel_brightness[1]
ATTR_light_level 0 1
LIGHT_SPILL_CUSTOM 1 1 1 1 1 0 0 1 1 0 0 0 sim/lights/spill
ANIM_begin
	ANIM_rotate 0 1 0 0 90 0 1 sim/cockpit/knob_angle
	ANIM_trans 0 0 0 0 0 1 0 1 none
	ANIM_rotate_begin 1 0 0 sim/gear/door[2]
	ANIM_rotate_key 0 0
	ANIM_rotate_key 1 90
	ANIM_rotate_end
	IF NOT GLOBAL_SHADOWS
		ATTR_manip_command_axis hand 0 1 0 sim/knob_up sim/knob_down Panel knob
	ELSE IF VERSION10
		ANIM_show 0 1 sim/v10/only
	ELSE
		ATTR_manip_drag_xy four_arrows 1 1 0 1 0 1 sim/yoke/pitch sim/yoke/roll Yoke
	ENDIF
	ATTR_manip_push hand 0 1 sim/button[3] Push me
	TRIS 0 6
ANIM_end
ATTR_manip_command button sim/commands/beacon[1] Beacon
ATTR_axis_detented 0 1 0 0 1 sim/throttle
ATTR_manip_drag_rotate rotate_large 1 2 3 4 5 6 7 8 9 10 11 12 13 sim/rot/a sim/rot/b Turn
ATTR_manip_noop
ATTR_manip_keyframe 0 1
)";

TEST(Obj8Refs, FollowTheFileOrderWithTheirKinds)
{
    // The model is kept in a local because the references taken from it below are borrowed until
    // `to_owned()` copies them.
    const auto file = parse_or_error<Obj8File>(COCKPIT);
    ASSERT_TRUE(file.has_value()) << file.error().message();
    std::vector<Obj8RefOwned> refs;
    for (const auto& ref : file->get_commands_and_datarefs())
        refs.push_back(ref.to_owned());

    // Names from the IF, ELSE IF and ELSE branches are all expected, since no condition is
    // evaluated. Duplicates stay: `window_heat[0]` and `window_heat[1]` both trim to the same name
    // and give two rows. Datarefs lose their index, as `sim/button[3]` does, but the command
    // `sim/commands/beacon[1]` keeps it. `sim/throttle` has an empty tooltip because its line
    // carries none.
    const std::vector<Obj8RefOwned> expected {
        {"sim/ice/window_heat", ICE},
        {"sim/ice/window_heat", ICE},
        {"sim/ice/probe", ICE},
        {"sim/wipers/angle", ICE},
        {"sim/lights/panel_brightness", LIGHT},
        {"sim/lights/spill", LIGHT},
        {"sim/cockpit/knob_angle", ANIMATION},
        {"sim/gear/door", ANIMATION},
        {"sim/knob_up", command("Panel knob")},
        {"sim/knob_down", command("Panel knob")},
        {"sim/v10/only", ANIMATION},
        {"sim/yoke/pitch", dataref("Yoke")},
        {"sim/yoke/roll", dataref("Yoke")},
        {"sim/button", dataref("Push me")},
        {"sim/commands/beacon[1]", command("Beacon")},
        {"sim/throttle", dataref("")},
        {"sim/rot/a", dataref("Turn")},
        {"sim/rot/b", dataref("Turn")},
    };
    // Must end the test on a mismatch: the loop below indexes both vectors by the size of the
    // first.
    ASSERT_EQ(refs.size(), expected.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(refs[i].name, expected[i].name);
        EXPECT_EQ(debug_text(refs[i].kind), debug_text(expected[i].kind));
    }
}

// The entry points the scanner and the later grammars build on.
static_assert(Parseable<Obj8File> && Parseable<Obj8FileBody> && Parseable<Obj8FileEntry> && Parseable<Obj8Command> &&
              Parseable<Obj8Directive> && Parseable<ObjConditional>);

// An entry and a conditional block give names as written, so `sim/a[1]` keeps its index there; the
// list of the whole file gives `sim/a` for the same line.
TEST(Obj8Refs, PartsListTheirOwnNamesUntrimmed)
{
    const auto file = parse_or_error<Obj8File>(test::obj_file(
        "IF GLOBAL_LIGHTING\nANIM_show 0 1 sim/a[1]\nELSE\nATTR_manip_command hand sim/c[2] tip\nENDIF\n"));
    ASSERT_TRUE(file.has_value());
    const auto& entry = file->body.entries.front();
    // Both references point into `file`. `std::get` throws if the first entry is anything but a
    // conditional, which ends the test with a failure.
    const auto& block = std::get<Obj8Command::If>(entry.command()->value).conditional;
    const auto refs = block.get_commands_and_datarefs();
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].name, "sim/a[1]");
    EXPECT_EQ(refs[1].name, "sim/c[2]");
    EXPECT_EQ(entry.get_commands_and_datarefs(), refs);
    EXPECT_EQ(file->get_commands_and_datarefs()[0].name, "sim/a");
}

TEST(Obj8Refs, PointDataAndPlainDirectivesGiveNone)
{
    // `LIGHT_CUSTOM` has its name and twelve numbers but no dataref after them, so even this line
    // must add nothing to the list.
    const auto file = parse_or_error<Obj8File>(test::obj_file("TEXTURE a.png\nVT 0 0 0 0 0 0 0 0\nIDX 0\nLIGHT_CUSTOM l 1 2 3 4 5 6 7 8 9 10 11 12\n"));
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->get_commands_and_datarefs().empty());
}

TEST(Obj8Refs, TrimsTheLastArrayIndex)
{
    struct Case {
        std::string_view name;
        std::string_view trimmed;
    };
    // The cut falls at the last bracket pair that holds digits and drops everything from its
    // opening bracket on, so `a[1]/b` becomes `a`. In `a[1]b[x]` the last pair holds no digits, so
    // the earlier one decides and `a` is left. Empty or unclosed brackets leave the name as it is.
    const Case cases[] = {
        {"sim/lights/beacon[3]", "sim/lights/beacon"},
        {"a[1][2]", "a[1]"},
        {"a[1]/b", "a"},
        {"[5]", ""},
        {"a[]", "a[]"},
        {"a[x]", "a[x]"},
        {"a[12", "a[12"},
        {"a[1]b[x]", "a"},
        {"a[[7]]", "a["},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataref_trim_array(c.name), c.trimmed);
    }
    // Long names are trimmed by a plain scan, never by recursion.
    const std::string long_name = std::string(1 << 20, '[') + "1]";
    // The string is 2^20 opening brackets and then `1]`. The last bracket starts the index `[1]`
    // and is cut with it, leaving 2^20 - 1 characters.
    EXPECT_EQ(dataref_trim_array(long_name).size(), (1u << 20) - 1);
}

TEST(Obj8RefSourceOwned, OrdersByKindThenTooltipBytes)
{
    struct Case {
        O less;
        O greater;
    };
    // The kind decides first, in the order ice, light, animation, manipulator dataref, manipulator
    // command; tooltips count only within one kind. A prefix sorts before the longer text, and
    // `Knob` before `knob` because upper-case letters have the smaller byte values.
    const Case cases[] = {
        {ICE, LIGHT},
        {LIGHT, ANIMATION},
        {LIGHT, dataref("zzz")},
        {ANIMATION, dataref("")},
        {dataref("same"), command("same")},
        {command("Word"), command("Word and more")},
        {command("Knob"), command("knob")},
        {dataref(""), dataref("a")},
        {dataref("\x7F"), dataref("\x80")}, // bytes compare as unsigned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(debug_text(c.less) + " < " + debug_text(c.greater));
        EXPECT_TRUE(c.less < c.greater);
        EXPECT_TRUE(c.greater > c.less);
    }
    EXPECT_EQ(ICE <=> O {O::IceDataref {}}, std::strong_ordering::equal);
    EXPECT_EQ(command("a") <=> command("a"), std::strong_ordering::equal);

    // Five values go in and four stay: the second `dataref("a")` is a duplicate, while
    // `command("a")` differs by kind although its tooltip is the same.
    std::unordered_set<O> set {ICE, LIGHT, dataref("a"), dataref("a"), command("a")};
    EXPECT_EQ(set.size(), 4u);
}

TEST(Obj8RefSourceOwned, DebugText)
{
    EXPECT_EQ(debug_text(ICE), "IceDataref");
    EXPECT_EQ(debug_text(LIGHT), "LightDataref");
    EXPECT_EQ(debug_text(ANIMATION), "AnimationDataref");
    // Quotes, backslashes and line feeds inside a tooltip come out escaped, so the one-line form
    // stays on one line.
    EXPECT_EQ(debug_text(dataref("Push \"me\"\n")), R"(ManipulatorDataref { tooltip: "Push \"me\"\n" })");
    EXPECT_EQ(debug_text(command("a\\b")), R"(ManipulatorCommand { tooltip: "a\\b" })");
    EXPECT_EQ(debug_text(command("x"), true), "ManipulatorCommand {\n    tooltip: \"x\",\n}");
}

TEST(Obj8Refs, ConvertBetweenBorrowedAndOwnedSources)
{
    // Goes both ways: `to_owned()` must keep kind and tooltip, and `source()` on the owned
    // reference must compare equal to the borrowed source it came from.
    const Obj8Ref ref {"sim/a", {Obj8RefSource::ManipCommand {"tip"}}};
    const Obj8RefOwned owned = ref.to_owned();
    EXPECT_EQ(owned.kind, command("tip"));
    EXPECT_EQ(owned.source(), ref.source());
    EXPECT_EQ(ref.source().to_owned(), owned.kind);
}

} // namespace
} // namespace xplane_parse::obj
