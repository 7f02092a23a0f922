/*
 * Checks the .snd parser from the outside: text is built in place or read from a fixture, parsed,
 * and the outcome, the unread rest, the model values or the error text is compared. Small helpers
 * wrap a body in the header or in block markers, so a case shows just the lines that matter. Tests
 * of a single block or condition go through parse_both or expect_cases and see the rest directly.
 * Whole files mostly go through SndFile::parse_or_error, which also has to reject text that is
 * left over. The tests share nothing but the constant header and these helpers, so their order
 * does not matter.
 */
#include "xplane-parse/snd/model.h"
#include "xplane-parse/tests/parse_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace xplane_parse::snd {
namespace {

using test::Case;
using test::expect_cases;
using test::parse_both;
using util::Outcome;

const std::string HEADER = "A\n1000\nACF_SOUNDS\n";
// Nothing is put between header and body; the header's own final line feed keeps the body's first
// directive on a line of its own.
std::string snd_file(std::string_view body) { return HEADER + std::string(body); }

// The items need no line end of their own, since one is added before the end marker. The line feed
// after that marker lets blocks be joined by plain concatenation, and it is what remains unread
// when a block is parsed alone.
std::string attachment(std::string_view items)
{
    return "BEGIN_SOUND_ATTACHMENT\n" + std::string(items) + "\nEND_SOUND_ATTACHMENT\n";
}

// Whether the whole text parses, in both modes alike.
bool parses(std::string_view text)
{
    // An Ok outcome is not enough here: the file parser can stop early and succeed with text left
    // over, for example at a directive placed after the first block. Such a text counts as not
    // parsed.
    const auto run = parse_both<SndFile>(text);
    const bool whole = run.outcome == Outcome::Ok && run.rest.empty();
    // Ties the two entry points together: parse_or_error must succeed exactly when the plain parse
    // consumed everything. A mismatch is recorded as a failure, but the helper still returns, so
    // the caller's own check runs too.
    EXPECT_EQ(SndFile::parse_or_error(text).has_value(), whole) << text;
    return whole;
}

std::string report_of(std::string_view text)
{
    auto result = SndFile::parse_or_error(text);
    EXPECT_FALSE(result.has_value()) << text;
    // EXPECT_FALSE does not stop the function, so a text that parsed after all still gets here.
    // The empty string avoids asking a successful result for its error, and it matches none of the
    // expected reports.
    return result ? std::string() : result.error().message();
}

// ---- Files -----------------------------------------------------------------------------

TEST(SndFile, HeaderAndFileDirectives)
{
    struct FileCase {
        const char* name;
        std::string text;
        bool parses;
    };
    // Ends in a line feed, so the comment lines and second block joined to it below start on fresh
    // lines.
    const std::string block = attachment("EVENT_NAME e");
    // Several rows are near pairs that pin one rule. REQUIRES_BANK passes with a line feed but
    // fails at the very end of the text or with a comment behind the token, whereas
    // DISABLE_LEGACY_ALERT_SOUNDS takes a trailing comment. ACF_SOUNDS, in contrast, may end the
    // text without a line end. A comment is fine after the header but not before it.
    const FileCase cases[] = {
        {"the header alone", HEADER, true},
        {"CR LF line ends, ACF_SOUNDS last", "A\r\n1000\r\nACF_SOUNDS", true},
        {"comments and blank lines between directives and blocks",
         snd_file("# c\n\nDISABLE_LEGACY_ALERT_SOUNDS # c\n\n# c\nREF_POINT_ACF 1 2\n\n" + block + "# c\n\n" + block),
         true},
        {"REQUIRES_BANK and a line feed", snd_file("REQUIRES_BANK fmod/A.bank\n"), true},
        {"a blank before A", " " + HEADER, false},
        {"a comment line before A", "# c\n" + HEADER, false},
        {"a blank after A", "A \n1000\nACF_SOUNDS\n", false},
        {"I instead of A", "I\n1000\nACF_SOUNDS\n", false},
        {"version 1200", "A\n1200\nACF_SOUNDS\n", false},
        {"REQUIRES_BANK with a comment after the token", snd_file("REQUIRES_BANK fmod/A.bank # c\n"), false},
        {"REQUIRES_BANK at the very end", snd_file("REQUIRES_BANK fmod/A.bank"), false},
        {"REF_POINT_ACF with three numbers", snd_file("REF_POINT_ACF 1 2 3\n"), false},
        {"a directive after the first block", snd_file(block + "DISABLE_LEGACY_ALERT_SOUNDS\n"), false},
        {"an unknown line", snd_file("BEGIN_SOUND_SOMETHING\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parses(c.text), c.parses);
    }
}

TEST(SndFile, FirstBankAndReferencePointCount)
{
    const auto empty = SndFile::parse_or_error(HEADER);
    ASSERT_TRUE(empty.has_value());
    // A bare header must give the same value as a default-constructed model, so no field may be
    // marked as set merely because parsing ran.
    EXPECT_EQ(*empty, SndFile {});
    EXPECT_TRUE(empty->get_datarefs_and_commands().empty());

    // Repeated directives are accepted, but the first value stays: a.bank and 1, -2.5 survive
    // although b.bank and 3, 4 follow. The first line ends in CR LF, so the bank comparison also
    // shows that the carriage return is not kept in the name.
    const auto run = parse_both<SndFile>(snd_file("REQUIRES_BANK a.bank\r\n\nREF_POINT_ACF 1 -2.5\n"
                                                  "REQUIRES_BANK b.bank\nDISABLE_LEGACY_ALERT_SOUNDS\n"
                                                  "REF_POINT_ACF 3 4\nDISABLE_LEGACY_ALERT_SOUNDS\n"));
    // ASSERT leaves the test here on failure, so the value is examined only after a complete
    // parse.
    ASSERT_EQ(run.outcome, Outcome::Ok);
    ASSERT_TRUE(run.rest.empty());
    EXPECT_EQ(run.value.requires_bank, "a.bank");
    EXPECT_EQ(run.value.ref_point_acf, (std::array<float, 2> {1, -2.5f}));
    EXPECT_TRUE(run.value.disable_legacy_alert_sounds);
}

// ---- Attachments -----------------------------------------------------------------------

TEST(SndFileAttachment, Blocks)
{
    // The fourth entry is the unread text; rows built by attachment() leave its final line feed,
    // while the one-line row has none. That row also shows that items may be separated by blanks
    // alone. Error and Failure are not interchangeable: after an Error the file parser leaves the
    // block unread and reports it as leftover, while the Failure for "1e" surfaces in the report
    // at the number itself.
    expect_cases<SndFileAttachment>({
        {"a name alone", attachment("EVENT_NAME /a/b"), Outcome::Ok, "\n"},
        {"items on one line", "BEGIN_SOUND_ATTACHMENT EVENT_NAME e VEH_PSI 3 EVENT_ALWAYS END_SOUND_ATTACHMENT",
         Outcome::Ok},
        {"a snapshot name", attachment("SNAPSHOT_NAME /s"), Outcome::Ok, "\n"},
        {"VEH_PART cockpit with a number", attachment("EVENT_NAME e\nVEH_PART cockpit 0"), Outcome::Ok, "\n"},
        {"no name", attachment("EVENT_ALWAYS"), Outcome::Error},
        {"no item", "BEGIN_SOUND_ATTACHMENT\nEND_SOUND_ATTACHMENT", Outcome::Error},
        {"VEH_PART cockpit without a number", attachment("EVENT_NAME e\nVEH_PART cockpit"), Outcome::Error},
        {"VEH_XYZ with two numbers", attachment("EVENT_NAME e\nVEH_XYZ 1 2"), Outcome::Error},
        {"a comment line", attachment("EVENT_NAME e\n# c\nEVENT_ALWAYS"), Outcome::Error},
        {"a line that is no item", attachment("EVENT_NAME e\nEVENT_SOMETIMES"), Outcome::Error},
        {"the operator written onto the dataref", attachment("EVENT_NAME e\nEVENT_START_COND sim/a>0"), Outcome::Error},
        {"a blank after DELTA=", attachment("EVENT_NAME e\nEVENT_START_COND DELTA= sim/a > 0"), Outcome::Error},
        {"a negative PARAM_DREF_IDX", attachment("EVENT_NAME e\nPARAM_DREF_IDX -1"), Outcome::Error},
        {"a flag that goes on", attachment("EVENT_NAME e\nEVENT_POLYPHONICS"), Outcome::Error},
        {"a command without its name", attachment("EVENT_NAME e\nEVENT_CMND_DOWN"), Outcome::Error},
        {"an exponent without digits", attachment("EVENT_NAME e\nVEH_THE 1e"), Outcome::Failure},
    });
}

TEST(SndFileAttachment, FoldsItsItems)
{
    using D = SndFileAttachmentDirective;
    using Location = SndFileAttachmentLocation;
    // Seven items fold into one name, one location and two directives. A later name or location
    // replaces the earlier one even when its kind differs, so the snapshot b beats the event a,
    // and engine 2 beats both positions. Neither names nor locations enter the directive list,
    // which keeps the order of the text.
    const auto later = parse_both<SndFileAttachment>(attachment(
        "EVENT_NAME a\nVEH_XYZ 1 2 3\nVEH_XYZ 4 5 6\nSNAPSHOT_NAME b\nVEH_PART engine 2\nPARAM_DREF_IDX 7\nVEH_PHI 1"));
    ASSERT_EQ(later.outcome, Outcome::Ok);
    // The expected name is converted to the field's own type, so the comparison covers the kind of
    // name as well as its text. An event called b would not match.
    EXPECT_EQ(later.value.name.value, decltype(later.value.name.value)(SndFileAttachmentName::SnapshotName {"b"}));
    EXPECT_EQ(later.value.location, (Location {SndFileVehPart {SndFileVehPart::Engine {2}}}));
    EXPECT_EQ(later.value.directives, (std::vector<D> {{D::ParamDrefIdx {7}}, {D::VehPhi {1}}}));

    // The reverse order of the case above: now a position follows a part and wins, which shows
    // that the last one counts and not a preferred kind. The name may also come after the other
    // items.
    const auto positions = parse_both<SndFileAttachment>(attachment("VEH_PART tire 1\nVEH_XYZ 4 5 6\nEVENT_NAME e"));
    ASSERT_EQ(positions.outcome, Outcome::Ok);
    EXPECT_EQ(positions.value.location, (Location {Location::VehXyz {{4, 5, 6}}}));
    EXPECT_EQ(positions.value.name.text(), "e");
}

TEST(SndFileCondition, ModesAndOperators)
{
    using Mode = SndFileConditionMode;
    using Op = SndFileConditionOperator;
    struct ConditionCase {
        const char* text;
        SndFileCondition condition;
    };
    // The two-character operators must be read whole: taking "<=" as "<" would leave "= 2" where a
    // number is expected. A blank or tab is needed before the operator but not after it, so "sim/a
    // >2" is valid. An index such as [2] stays part of the dataref text, and +1e2 reads as 100.
    const ConditionCase cases[] = {
        {"DELTA=sim/a >= 0.5", {Mode::Delta, "sim/a", Op::GreaterOrEqual, 0.5f}},
        {"ABS_DELTA=sim/a[2] != 1", {Mode::AbsDelta, "sim/a[2]", Op::NotEqual, 1}},
        {"sim/a < 2", {Mode::Current, "sim/a", Op::Less, 2}},
        {"sim/a <= 2", {Mode::Current, "sim/a", Op::LessOrEqual, 2}},
        {"sim/a\t>\t-3", {Mode::Current, "sim/a", Op::Greater, -3}},
        {"sim/a == +1e2", {Mode::Current, "sim/a", Op::Equal, 100}},
        {"sim/a >2", {Mode::Current, "sim/a", Op::Greater, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto run = parse_both<SndFileCondition>(c.text);
        ASSERT_EQ(run.outcome, Outcome::Ok);
        EXPECT_TRUE(run.rest.empty());
        EXPECT_EQ(run.value, c.condition);
    }
    // Without a blank in front, the operator is not split from the dataref, so "sim/a>2" is
    // refused while "sim/a >2" above is accepted. These must be Error and not Failure.
    for (const char* text : {"sim/a>2", "sim/a =< 2", "sim/a == x", "== 2"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_both<SndFileCondition>(text).outcome, Outcome::Error);
    }
}

// ---- Sound spaces ----------------------------------------------------------------------

TEST(SndFileSoundSpace, Blocks)
{
    // Unlike attachment(), this adds no line feed after the end marker, so a successful parse has
    // nothing left to leave unread.
    auto space = [](std::string_view items) {
        return "BEGIN_SOUND_SPACE\n" + std::string(items) + "\nEND_SOUND_SPACE";
    };
    // Repeats are refused here, where an attachment would let the later item win. An index is
    // required exactly once, a blend depth may appear at most once, and a sphere and a box exclude
    // each other in either order. Blank lines between items are allowed, comment lines are not.
    expect_cases<SndFileSoundSpace>({
        {"an index alone", space("SOUND_INDEX 3"), Outcome::Ok},
        {"a box, blank lines", space("\n\tAABB 1 2 3 4 5 6\n\n\tSOUND_INDEX 0\n"), Outcome::Ok},
        {"no index", space("BLEND_DEPTH 1"), Outcome::Error},
        {"two indices", space("SOUND_INDEX 1\nSOUND_INDEX 1"), Outcome::Error},
        {"two blend depths", space("SOUND_INDEX 1\nBLEND_DEPTH 1\nBLEND_DEPTH 2"), Outcome::Error},
        {"two spheres", space("SOUND_INDEX 1\nSPHERE 1 2 3 4\nSPHERE 1 2 3 4"), Outcome::Error},
        {"a sphere and a box", space("SOUND_INDEX 1\nSPHERE 1 2 3 4\nAABB 1 2 3 4 5 6"), Outcome::Error},
        {"a box and a sphere", space("SOUND_INDEX 1\nAABB 1 2 3 4 5 6\nSPHERE 1 2 3 4"), Outcome::Error},
        {"a sphere of three numbers", space("SOUND_INDEX 1\nSPHERE 1 2 3"), Outcome::Error},
        {"a box of five numbers", space("SOUND_INDEX 1\nAABB 1 2 3 4 5"), Outcome::Error},
        {"a comment line", space("SOUND_INDEX 1\n# c\nBLEND_DEPTH 1"), Outcome::Error},
        {"no item", "BEGIN_SOUND_SPACE\nEND_SOUND_SPACE", Outcome::Error},
    });
    // The index comes last on purpose, since the items may stand in any order and its presence can
    // be judged only once the block has been read.
    const auto run = parse_both<SndFileSoundSpace>(space("SPHERE 1 2 3 4\nBLEND_DEPTH 0.5\nSOUND_INDEX 7"));
    ASSERT_EQ(run.outcome, Outcome::Ok);
    // Comparing the whole value also proves that the box stays empty when a sphere is given.
    EXPECT_EQ(run.value, (SndFileSoundSpace {.sound_index = 7,
                                             .blend_depth = 0.5f,
                                             .sphere = std::array<float, 4> {1, 2, 3, 4},
                                             .aabb = std::nullopt}));
}

// ---- References ------------------------------------------------------------------------

TEST(SndFile, ReferencesPerAttachmentInDirectiveOrder)
{
    struct RefCase {
        const char* name;
        std::string body;
        std::vector<SndRef> refs;
    };
    // A pair holds the attachment's name, then the dataref or command one of its directives uses.
    // Pairs follow directive order and are not merged: the hold-cue and hold-stop directives on
    // sim/h give two equal pairs, and so do two identical attachments. A condition contributes its
    // dataref without the DELTA= prefix.
    const RefCase cases[] = {
        {"a condition and a command around a flag",
         attachment("EVENT_NAME engine_start\nEVENT_START_COND sim/a == 1\nEVENT_ALWAYS\nEVENT_CMND_DOWN sim/b"),
         {{"engine_start", "sim/a"}, {"engine_start", "sim/b"}}},
        {"every directive that names something; a snapshot's name",
         attachment("SNAPSHOT_NAME s\nEVENT_END_COND DELTA=sim/e > 0\nCUE_TRIGGER_COND sim/c != 0\n"
                    "EVENT_CMND_UP sim/u\nEVENT_CMND_HOLD_CUE sim/h\nEVENT_CMND_HOLD_STOP sim/h"),
         {{"s", "sim/e"}, {"s", "sim/c"}, {"s", "sim/u"}, {"s", "sim/h"}, {"s", "sim/h"}}},
        {"the same use twice gives two pairs",
         attachment("EVENT_NAME e\nEVENT_START_COND sim/a == 1") +
             attachment("EVENT_NAME e\nEVENT_START_COND sim/a == 1"),
         {{"e", "sim/a"}, {"e", "sim/a"}}},
        {"numbers, flags and sound spaces name nothing",
         "BEGIN_SOUND_SPACE\nSOUND_INDEX 0\nEND_SOUND_SPACE\n" +
             attachment("EVENT_NAME e\nVEH_THE 1\nPARAM_DREF_IDX 2\nEVENT_POLYPHONIC\nEVENT_ALLOWED_FOR_AI"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = SndFile::parse_or_error(snd_file(c.body));
        // The streamed message is evaluated only when the assertion fails, so error() is not
        // called on a successful result.
        ASSERT_TRUE(file.has_value()) << file.error().message();
        EXPECT_EQ(file->get_datarefs_and_commands(), c.refs);
    }
}

// An engine sound file: sound spaces, engine loops with conditions, starters and the gear
// handle on commands, a snapshot, a cue and a tire part.
TEST(SndFile, RealisticFixture)
{
    const auto file = SndFile::parse_or_error(test::read_fixture("twin_engines.snd"));
    ASSERT_TRUE(file.has_value()) << file.error().message();
    const std::string burning = "sim/flightmodel2/engines/engine_is_burning_fuel";
    // Twelve pairs from seven attachments, in file order. The equal neighbours are separate
    // directives using the same name, so removing duplicates would break the comparison.
    const std::vector<SndRef> expected {
        {"/twin/engines/left/running", burning + "[0]"},
        {"/twin/engines/left/running", burning + "[0]"},
        {"/twin/engines/right/running", burning + "[1]"},
        {"/twin/engines/right/running", burning + "[1]"},
        {"/twin/engines/left/starter", "sim/starters/engage_starter_1"},
        {"/twin/engines/left/starter", "sim/starters/engage_starter_1"},
        {"/twin/cockpit/gear_handle", "sim/flight_controls/landing_gear_toggle"},
        {"/twin/cockpit/gear_handle", "sim/flight_controls/landing_gear_up"},
        {"/twin/snapshots/canopy_open", "sim/flightmodel2/misc/canopy_open_ratio"},
        {"/twin/snapshots/canopy_open", "sim/flightmodel2/misc/canopy_open_ratio"},
        {"/twin/alerts/stall", "sim/flightmodel/failures/stallwarning"},
        {"/twin/gear/tire_chirp", "sim/flightmodel2/gear/on_ground[1]"},
    };
    EXPECT_EQ(file->get_datarefs_and_commands(), expected);
    EXPECT_EQ(file->requires_bank, "fmod/Twin.bank");
    EXPECT_EQ(file->ref_point_acf, (std::array<float, 2> {0, -1.25f}));
    EXPECT_TRUE(file->disable_legacy_alert_sounds);
    // The sizes are asserted before indexing, because a missing element would otherwise be read
    // out of bounds.
    ASSERT_EQ(file->sound_spaces.size(), 2u);
    EXPECT_TRUE(file->sound_spaces[0].aabb.has_value());
    EXPECT_EQ(file->sound_spaces[1].sphere, (std::array<float, 4> {0, 0.2f, -1, 2.5f}));
    ASSERT_EQ(file->attachments.size(), 7u);
    EXPECT_EQ(file->attachments[5].directives.size(), 4u); // the cue and three flags, two on one line
}

TEST(SndFile, CrLfFixture)
{
    const std::string text = test::read_fixture("panel_crlf.snd");
    // Guards the test's purpose: a tool that normalises line ends could rewrite the fixture, and
    // the checks below would then pass without exercising CR LF at all.
    ASSERT_NE(text.find("\r\n"), std::string::npos) << "the fixture lost its CR LF line ends";
    const auto file = SndFile::parse_or_error(text);
    ASSERT_TRUE(file.has_value()) << file.error().message();
    EXPECT_EQ(file->requires_bank, "fmod/Panel.bank");
    // Exact comparison would expose a carriage return left at the end of a name, dataref or
    // command.
    EXPECT_EQ(file->get_datarefs_and_commands(),
              (std::vector<SndRef> {{"/panel/avionics_fan", "sim/cockpit2/switches/avionics_power_on"},
                                    {"/panel/avionics_fan", "sim/systems/avionics_toggle"}}));
    ASSERT_EQ(file->sound_spaces.size(), 1u);
    EXPECT_EQ(file->sound_spaces[0].sound_index, 2u);
}

// The model owns its texts (the sanitizer build catches any view left into the text).
TEST(SndFile, ModelOutlivesTheText)
{
    // Held by pointer so that the text can be destroyed in the middle of the test, while the
    // parsed model is still in use.
    auto text = std::make_unique<std::string>(test::read_fixture("twin_engines.snd"));
    auto file = SndFile::parse_or_error(*text);
    // Must come before the first read of the model; otherwise a view into the text would still
    // point at live memory and go unnoticed.
    text.reset();
    ASSERT_TRUE(file.has_value());
    // The values are read through a copy, so copying the model has to work without the source text
    // as well.
    const SndFile copy = *file;
    EXPECT_EQ(copy.requires_bank, "fmod/Twin.bank");
    EXPECT_EQ(copy.attachments[4].name.text(), "/twin/snapshots/canopy_open");
    using D = SndFileAttachmentDirective;
    // std::get throws if the first directive is of another kind, which fails the test instead of
    // reading a wrong alternative.
    const auto& condition = std::get<D::EventStartCond>(copy.attachments[0].directives[0].value);
    EXPECT_EQ(condition.condition.dataref, "sim/flightmodel2/engines/engine_is_burning_fuel[0]");
    EXPECT_EQ(copy.get_datarefs_and_commands().back().name, "sim/flightmodel2/gear/on_ground[1]");
}

// ---- Reports ---------------------------------------------------------------------------

TEST(SndReport, GoldenReports)
{
    struct ReportCase {
        const char* name;
        std::string text;
        std::string report;
    };
    const ReportCase cases[] = {
        {"another header letter", "I\n1000\nACF_SOUNDS\n",
         "Error parsing file:\n"
         "0: at line 1, in Tag:\nI\n^\n\n"},
        {"a blank before the line end", "A \n1000\nACF_SOUNDS\n",
         "Error parsing file:\n"
         "0: at line 1, in Tag:\nA\n ^\n\n"
         "1: at line 1, in Alt:\nA\n ^\n\n"},
        {"a directive after a block: the text left over from there",
         snd_file(attachment("EVENT_NAME e") + "\nREQUIRES_BANK b.bank\n"),
         "Error parsing file:\n"
         "0: at line 8, in Eof:\nREQUIRES_BANK b.bank\n^\n\n"},
        {"an attachment without a name: left over from its first line",
         snd_file("BEGIN_SOUND_SPACE\nSOUND_INDEX 0\nEND_SOUND_SPACE\n" + attachment("EVENT_ALWAYS")),
         "Error parsing file:\n"
         "0: at line 7, in Eof:\nBEGIN_SOUND_ATTACHMENT\n^\n\n"},
        {"a failure inside a directive", snd_file(attachment("EVENT_NAME e\nVEH_THE 1e")),
         "Error parsing file:\n"
         "0: at line 6, in Float:\nVEH_THE 1e\n        ^\n\n"
         "1: at line 6, in attachment:\nVEH_THE 1e\n^\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(report_of(c.text), c.report);
    }
}

// The missing-name line is written in each pass that reaches the attachment: twice for the
// file it makes fail. An attachment without any item never reaches the name check.
TEST(SndReport, MissingNameLineOncePerPass)
{
    struct LineCase {
        const char* name;
        std::string text;
        std::string output;
    };
    // The first text has two nameless attachments but expects two lines, not four: each pass stops
    // at the first one and never reaches the second.
    const LineCase cases[] = {
        {"no name", snd_file(attachment("EVENT_ALWAYS") + attachment("EVENT_ALWAYS")),
         "missing attachment name\nmissing attachment name\n"},
        {"no item", snd_file("BEGIN_SOUND_ATTACHMENT\nEND_SOUND_ATTACHMENT\n"), ""},
        {"named", snd_file(attachment("EVENT_NAME e")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only what is written to stderr while parsing matters here, so the parse result is
        // dropped.
        const std::string output = test::stderr_of([&] { (void)SndFile::parse_or_error(c.text); });
        EXPECT_EQ(output, c.output);
    }
}

} // namespace
} // namespace xplane_parse::snd
