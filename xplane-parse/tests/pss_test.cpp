/*
 * Tests the particle-system grammar from its smallest blocks up to whole files, then the error
 * reports. Most tests feed tables of texts to one element's `parse` through `expect_cases`, which
 * runs the quick and the detailed mode and compares outcome and left-over text; others look at the
 * model that was built. File tests and report tests mostly build their text with `pss_file`, and
 * the report tests go through `parse_or_error`. The tables tell `Error`, where an element does not
 * match, from `Failure`, where it is already committed, and many rows exist just to fix that
 * difference.
 */
#include "xplane-parse/parseable.h"
#include "xplane-parse/pss/model.h"
#include "xplane-parse/tests/parse_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace xplane_parse::pss {
namespace {

using test::Case;
using test::expect_cases;
using test::parse_both;
using util::Outcome;

const std::string HEADER = "A\n1000\nPARTICLE_SYSTEM\n";
const std::string FOOTER = "END_PARTICLE_SYSTEM\n";
// Adds nothing between the parts: entries bring their own final line feed, or the footer would run
// on from the last one.
std::string pss_file(std::string_view entries) { return HEADER + std::string(entries) + FOOTER; }

// The strings below are built from this one at start-up. Within one source file such objects are
// initialised in the order they are written, so `TABLE` has to stay above its users.
const std::string TABLE = "INTERP_MODE LINEAR\n0 1\n";
const std::string SIZE_CURVE = "SIZE_CURVE\n" + TABLE + "END_KEYFRAME_TABLE\n";
const std::string SUB_EMITTER = "SUB_EMITTER\nPARTICLE_TYPE 0\nEND_SUB_EMITTER\n";
// Stops before the first sub-emitter, so each case chooses what follows and adds its own
// `END_EMITTER`.
const std::string EMITTER_HEAD = "EMITTER\nNAME e\nEMIT_MODE STREAM\n";
const std::string EFFECT_HEAD = "EFFECT\nNAME boom\nDURATION 2.5\nLOOP 0\n";
const std::string EFFECT_EMITTER =
    "EFFECT_EMITTER\nNAME spark\nEMITTER_TYPE 3\nX\n" + TABLE + "END_KEYFRAME_TABLE\nEND_EFFECT_EMITTER\n";

// Uses `EXPECT_FALSE` because the `ASSERT` macros need a function that returns void. If the text
// parses after all, the empty string returned makes the caller's comparison fail as well.
std::string report_of(std::string_view text)
{
    auto result = parse_or_error<PssFile>(text);
    EXPECT_FALSE(result.has_value()) << text;
    return result ? std::string() : result.error().message();
}

// ---- Keyframe blocks -------------------------------------------------------------------

TEST(PssKeyframe, BlocksAndTheirTables)
{
    using K = PssKeyframe<PssParticleKeyFrameType>;
    // Position decides between the two kinds of refusal. Once the slot word is read, a fault in
    // the first table or its first row is a `Failure`; the same fault in a later row or table is
    // an `Error`. So a single number is a `Failure` right after `INTERP_MODE LINEAR`, but an
    // `Error` after the row `0 1`. `EMISSIVE 1.0` is a `Failure` because the slot word matches and
    // no table follows it. An unknown slot word, or one that goes on as `SIZE_CURVES` does, is an
    // `Error`.
    expect_cases<K>({
        {"one table", SIZE_CURVE, Outcome::Ok, "\n"},
        {"a SLOT line starts a second table",
         "SIZE_CURVE\n" + TABLE + "SLOT 2\nINTERP_MODE CUBIC_AVG\n0 1\nEND_KEYFRAME_TABLE", Outcome::Ok},
        {"an INTERP_MODE line starts a second table",
         "SIZE_CURVE\n" + TABLE + "INTERP_MODE CATMULL_ROM\n0 1\nEND_KEYFRAME_TABLE", Outcome::Ok},
        {"a row on the mode's line, four numbers", "TINT\nINTERP_MODE LINEAR 0 1 1 1\nEND_KEYFRAME_TABLE",
         Outcome::Ok},
        {"nothing after END_KEYFRAME_TABLE is read", "SIZE_CURVE\n" + TABLE + "END_KEYFRAME_TABLES", Outcome::Ok,
         "S"},
        {"five numbers on a row", "SIZE_CURVE\n" + TABLE + "0 1 2 3 4\nEND_KEYFRAME_TABLE", Outcome::Error},
        {"a later row of one number", "SIZE_CURVE\n" + TABLE + "5\nEND_KEYFRAME_TABLE", Outcome::Error},
        {"a comment after the first row", "SIZE_CURVE\n" + TABLE + "# c\nEND_KEYFRAME_TABLE", Outcome::Error},
        {"a later table without INTERP_MODE", "SIZE_CURVE\n" + TABLE + "SLOT 3\nEND_KEYFRAME_TABLE",
         Outcome::Error},
        {"a slot word that goes on", "SIZE_CURVES\n" + TABLE + "END_KEYFRAME_TABLE", Outcome::Error},
        {"an unknown slot word", "BOGUS_CURVE\n" + TABLE + "END_KEYFRAME_TABLE", Outcome::Error},
        {"no table", "SIZE_CURVE\nEND_KEYFRAME_TABLE", Outcome::Failure},
        {"SLOT without INTERP_MODE", "SIZE_CURVE\nSLOT 0\n0 1\nEND_KEYFRAME_TABLE", Outcome::Failure},
        {"a negative SLOT counts as absent", "SIZE_CURVE\nSLOT -1\n" + TABLE + "END_KEYFRAME_TABLE",
         Outcome::Failure},
        {"a slot word written like a property", "EMISSIVE 1.0\n", Outcome::Failure},
        {"a mode word that goes on", "SIZE_CURVE\nINTERP_MODE LINEARLY\n0 1\nEND_KEYFRAME_TABLE", Outcome::Failure},
        {"a comment before the first row", "SIZE_CURVE\nINTERP_MODE LINEAR\n# c\n0 1\nEND_KEYFRAME_TABLE",
         Outcome::Failure},
        {"a first row of one number", "SIZE_CURVE\nINTERP_MODE LINEAR\n0\nEND_KEYFRAME_TABLE", Outcome::Failure},
        {"an exponent without digits", "SIZE_CURVE\nINTERP_MODE LINEAR\n0 1e\nEND_KEYFRAME_TABLE",
         Outcome::Failure},
    });
}

// Checks the values and not just the outcome: which numbers land in which row, and which table
// gets the slot.
TEST(PssKeyframe, KeepsTablesAndRowsAsRead)
{
    // The second table puts its first row, `1 2 3`, on the line of the mode, and its next row uses
    // a tab between the numbers.
    const auto run = parse_both<PssKeyframe<PssParticleKeyFrameType>>(
        "TINT\nINTERP_MODE LINEAR\n0 1\n0.5 2 3 4\nSLOT 7\nINTERP_MODE CATMULL_ROM 1 2 3\n2\t3\nEND_KEYFRAME_TABLE");
    ASSERT_EQ(run.outcome, Outcome::Ok);
    // Numbers a row does not have stay `nullopt` and are not filled with zero, so `0 1` and `0 1 0
    // 0` would be different rows. The first table has no `SLOT` line and therefore no slot, while
    // the second takes 7 from its own.
    const PssKeyframe<PssParticleKeyFrameType> expected {
        .slot_type = PssParticleKeyFrameType::Tint,
        .tables = {
            {.slot = std::nullopt,
             .interp_mode = PssInterpMode::Linear,
             .entries = {{0, 1, std::nullopt, std::nullopt}, {0.5f, 2, 3.0f, 4.0f}}},
            {.slot = 7,
             .interp_mode = PssInterpMode::CatmullRom,
             .entries = {{1, 2, 3.0f, std::nullopt}, {2, 3, std::nullopt, std::nullopt}}},
        }};
    EXPECT_EQ(run.value, expected);
}

// Every slot word of the three enumerations, listed in declaration order: a misspelt or
// misplaced word in a grammar's table shows here.
template<class SlotType, std::size_t N>
void expect_slot_words(const std::array<std::string_view, N>& words)
{
    for (std::size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(words[i]);
        const auto run = parse_both<PssKeyframe<SlotType>>(std::string(words[i]) + "\n" + TABLE + "END_KEYFRAME_TABLE");
        ASSERT_EQ(run.outcome, Outcome::Ok);
        // The cast relies on enumerators numbered from 0 without gaps, so the word at index `i`
        // must belong to the enumerator of value `i`.
        EXPECT_EQ(run.value.slot_type, static_cast<SlotType>(i));
    }
}

TEST(PssKeyframe, SlotWordsOfEachBlockKind)
{
    // The count is spelled out because it cannot be deduced from a braced list. A new slot word
    // goes into its list at the place of its enumerator and raises the count with it.
    expect_slot_words<PssParticleKeyFrameType, 12>(
        {"ALPHA_CURVE", "ANIM_CELL_KF", "DRAG_CURVE", "ELASTICITY", "EMISSIVE", "GRAVITY_CURVE", "INTENSITY_CURVE",
         "LENGTH_CURVE", "SIZE_CURVE", "SPIN_CURVE", "TINT", "TURBULENCE"});
    expect_slot_words<PssEffectKeyFrameType, 6>({"X", "Y", "Z", "PSI", "THE", "LEVEL"});
    expect_slot_words<PssEmitterKeyFrameType, 15>(
        {"EMIT_RATE", "TIME_TO_LIVE", "DX", "DY", "DZ", "DLON", "DLAT", "DRAD", "INITIAL_SIZE", "INITIAL_ROTATION",
         "INITIAL_ALPHA", "INITIAL_SPEED", "ROTATION_SPEED", "INITIAL_HEADING", "INITIAL_PITCH"});
    // A particle's words are not an effect emitter's.
    EXPECT_EQ(parse_both<PssKeyframe<PssEffectKeyFrameType>>(SIZE_CURVE).outcome, Outcome::Error);
}

// ---- Particles -------------------------------------------------------------------------

TEST(PssParticle, Blocks)
{
    // Ends before the first property. At least one property is required, so each case has to add
    // its own.
    const std::string name = "PARTICLE\nNAME p\n";
    // As with keyframe rows, the first item is mandatory and later ones are not: `BLEND_MODE
    // ADDITIVE` is a `Failure` as the first item and an `Error` after `DIFFUSE 1`. The end word is
    // matched without looking at what follows, so `END_PARTICLES` parses and leaves `S`. The
    // opening word does need white space after it, which is why `PARTICLES` is an `Error`.
    expect_cases<PssParticle>({
        {"minimal, EMITTER and NAME on one line", "PARTICLE NAME smoke\nMAX_PARTICLES 10\nEND_PARTICLE", Outcome::Ok},
        {"properties repeat, keyframe blocks among them",
         name + "DIFFUSE 1\n" + SIZE_CURVE + "DIFFUSE 2\nBLEND_MODE ADD\nCOLLISION_MODE BOUNCE\n" +
             "BILLBOARD_MODE SPILL_LIGHT\nANIM_CELL_RANDOM 0\nAMBIENT -1\n" + SIZE_CURVE + "END_PARTICLE",
         Outcome::Ok},
        {"END_PARTICLE then letters", name + "DIFFUSE 1\nEND_PARTICLES", Outcome::Ok, "S"},
        {"no white space after PARTICLE", "PARTICLES\nNAME p\nDIFFUSE 1\nEND_PARTICLE", Outcome::Error},
        {"a comment between properties", name + "DIFFUSE 1\n# c\nAMBIENT 1\nEND_PARTICLE", Outcome::Error},
        {"a comment after a value", name + "DIFFUSE 1 # c\nEND_PARTICLE", Outcome::Error},
        {"a negative TEX_CELLS_X after a good item", name + "DIFFUSE 1\nTEX_CELLS_X -1\nEND_PARTICLE",
         Outcome::Error},
        {"ANIM_CELL_RANDOM 2 after a good item", name + "DIFFUSE 1\nANIM_CELL_RANDOM 2\nEND_PARTICLE",
         Outcome::Error},
        {"ADDITIVE after a good item", name + "DIFFUSE 1\nBLEND_MODE ADDITIVE\nEND_PARTICLE", Outcome::Error},
        {"a keyframe block without its end", name + "DIFFUSE 1\nSIZE_CURVE\n" + TABLE + "END_PARTICLE",
         Outcome::Error},
        {"NAME and a line end", "PARTICLE\nNAME\nDIFFUSE 1\nEND_PARTICLE", Outcome::Failure},
        {"no property", name + "END_PARTICLE", Outcome::Failure},
        {"a negative MAX_PARTICLES", name + "MAX_PARTICLES -1\nEND_PARTICLE", Outcome::Failure},
        {"an unknown blend mode", name + "BLEND_MODE MIX\nEND_PARTICLE", Outcome::Failure},
        {"ADDITIVE as the first item", name + "BLEND_MODE ADDITIVE\nEND_PARTICLE", Outcome::Failure},
    });
}

TEST(PssParticle, KeepsItsNameLineWhole)
{
    struct NameCase {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A name runs from the first character that is not blank to the end of its line. A `#` and the
    // blanks inside belong to it, so the second case gives `smoke  # grey`; the comment line and
    // the empty line after it are skipped. The carriage return of a CR LF line end is not part of
    // the name.
    const NameCase cases[] = {
        {"after one blank", "PARTICLE\n NAME smoke\n", "smoke"},
        {"trailing blanks and a remark", "PARTICLE\nNAME\tsmoke  # grey\n# a comment line\n\n", "smoke  # grey"},
        {"no blank after NAME", "PARTICLE\nNAMEsmoke\n", "smoke"},
        {"up to a carriage return", "PARTICLE\r\nNAME smoke\r\n", "smoke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The appended property and end word complete the block, since a particle without any
        // property does not parse.
        const auto run = parse_both<PssParticle>(c.text + "MAX_PARTICLES 1\nEND_PARTICLE");
        ASSERT_EQ(run.outcome, Outcome::Ok);
        EXPECT_EQ(run.value.name, c.expected);
    }
}

// ---- Sub-emitters ----------------------------------------------------------------------

TEST(PssSubEmitter, Blocks)
{
    // Has no line feed at its end, so that two cases can put `END_SUB_EMITTER` directly behind
    // `END_KEYFRAME_TABLE`.
    const std::string dlon = "DLON\n" + TABLE + "END_KEYFRAME_TABLE";
    // `PARTICLE_TYPE` may stand anywhere among the items but has to appear exactly once; none or
    // two is an `Error`. The type is an unsigned 64-bit number: 18446744073709551615 is 2^64 - 1
    // and still fits, one more does not. Some faults stay a `Failure` even after a good item:
    // `HIDE_UNTIL_COLLIDE 2` and `THINNING` without a number, whereas `HIDE_UNTIL_COLLIDE` with
    // nothing behind it is an `Error`.
    expect_cases<PssSubEmitter>({
        {"minimal", SUB_EMITTER, Outcome::Ok, "\n"},
        {"PARTICLE_TYPE after keyframe blocks and options",
         "SUB_EMITTER\n" + dlon + "\nTHINNING 1\nPARTICLE_TYPE 3\nEND_SUB_EMITTER", Outcome::Ok},
        {"the largest type", "SUB_EMITTER\nPARTICLE_TYPE 18446744073709551615\nEND_SUB_EMITTER", Outcome::Ok},
        {"END_SUB_EMITTER then letters", "SUB_EMITTER\nPARTICLE_TYPE 0\nEND_SUB_EMITTERS", Outcome::Ok, "S"},
        {"two PARTICLE_TYPE lines", "SUB_EMITTER\nPARTICLE_TYPE 0\nPARTICLE_TYPE 0\nEND_SUB_EMITTER",
         Outcome::Error},
        {"no PARTICLE_TYPE", "SUB_EMITTER\nTHINNING 1\nEND_SUB_EMITTER", Outcome::Error},
        {"HIDE_UNTIL_COLLIDE and a line end after a good item",
         "SUB_EMITTER\nPARTICLE_TYPE 0\nHIDE_UNTIL_COLLIDE\nEND_SUB_EMITTER", Outcome::Error},
        {"a comment after a good item", "SUB_EMITTER\nPARTICLE_TYPE 0 # c\nEND_SUB_EMITTER", Outcome::Error},
        {"a slot word that goes on is no item",
         "SUB_EMITTER\nPARTICLE_TYPE 0\nDLONG\n" + TABLE + "END_KEYFRAME_TABLE\nEND_SUB_EMITTER", Outcome::Error},
        {"END_KEYFRAME_TABLE and END_SUB_EMITTER on one line, after a good item",
         "SUB_EMITTER\nPARTICLE_TYPE 0\n" + dlon + "END_SUB_EMITTER", Outcome::Error},
        {"the same as the first item", "SUB_EMITTER\n" + dlon + "END_SUB_EMITTER", Outcome::Failure},
        {"a type one past the largest", "SUB_EMITTER\nPARTICLE_TYPE 18446744073709551616\nEND_SUB_EMITTER",
         Outcome::Failure},
        {"a negative type", "SUB_EMITTER\nPARTICLE_TYPE -1\nEND_SUB_EMITTER", Outcome::Failure},
        {"an empty block", "SUB_EMITTER\nEND_SUB_EMITTER", Outcome::Failure},
        {"a comment first", "SUB_EMITTER\n# c\nPARTICLE_TYPE 0\nEND_SUB_EMITTER", Outcome::Failure},
        {"HIDE_UNTIL_COLLIDE 2", "SUB_EMITTER\nPARTICLE_TYPE 0\nHIDE_UNTIL_COLLIDE 2\nEND_SUB_EMITTER",
         Outcome::Failure},
        {"THINNING and a line end", "SUB_EMITTER\nPARTICLE_TYPE 0\nTHINNING\nEND_SUB_EMITTER", Outcome::Failure},
    });
}

// Options that repeat overwrite each other, while keyframe blocks add up.
TEST(PssSubEmitter, FoldsItsItemsInFileOrder)
{
    // `HIDE_UNTIL_COLLIDE` goes from 1 to 0 and `THINNING` from 0.5 to 2, so the later values must
    // win. The two keyframe blocks, `DLON` before `DX`, stand in the reverse of their enumeration
    // order, which shows that the list follows the file and is not sorted.
    const auto run = parse_both<PssSubEmitter>(
        "SUB_EMITTER\nHIDE_UNTIL_COLLIDE 1\nDLON\n" + TABLE + "END_KEYFRAME_TABLE\nTHINNING 0.5\nPARTICLE_TYPE 9\n" +
        "HIDE_UNTIL_COLLIDE 0\nDX\n" + TABLE + "END_KEYFRAME_TABLE\nTHINNING 2\nEND_SUB_EMITTER");
    ASSERT_EQ(run.outcome, Outcome::Ok);
    EXPECT_EQ(run.value.particle_type, 9u);
    EXPECT_EQ(run.value.hide_until_collide, false);
    // No line mentions this option, and that must stay distinct from a value of false.
    EXPECT_EQ(run.value.randomize_roll, std::nullopt);
    EXPECT_EQ(run.value.thinning, 2.0f);
    ASSERT_EQ(run.value.keyframes.size(), 2u);
    EXPECT_EQ(run.value.keyframes[0].slot_type, PssEmitterKeyFrameType::Dlon);
    EXPECT_EQ(run.value.keyframes[1].slot_type, PssEmitterKeyFrameType::Dx);
}

// ---- Emitters and dataref lists --------------------------------------------------------

TEST(PssEmitter, Blocks)
{
    // Name, emission mode and the first sub-emitter are mandatory, and a fault in them is a
    // `Failure`. After the first sub-emitter a fault is an `Error`, for example a comment, a
    // second kind of block after the dataref list or a wrong count. Sub-emitters come before the
    // optional `DATAREFS` list. `END_SUB_EMITTEREND_EMITTER` fails because white space has to
    // follow a sub-emitter.
    expect_cases<PssEmitter>({
        {"minimal", EMITTER_HEAD + SUB_EMITTER + "END_EMITTER", Outcome::Ok},
        {"EMITTER and NAME on one line, BURST", "EMITTER NAME e\nEMIT_MODE BURST\n" + SUB_EMITTER + "END_EMITTER",
         Outcome::Ok},
        {"END_EMITTER then letters", EMITTER_HEAD + SUB_EMITTER + "END_EMITTERS", Outcome::Ok, "S"},
        {"no white space after EMITTER", "EMITTERS\nNAME e\nEMIT_MODE STREAM\n" + SUB_EMITTER + "END_EMITTER",
         Outcome::Error},
        {"a comment after the last sub-emitter", EMITTER_HEAD + SUB_EMITTER + "# c\nEND_EMITTER", Outcome::Error},
        {"a comment before END_EMITTER", EMITTER_HEAD + SUB_EMITTER + "DATAREFS 1\nDREF a\n# c\nEND_EMITTER",
         Outcome::Error},
        {"a sub-emitter after the dataref list", EMITTER_HEAD + SUB_EMITTER + "DATAREFS 0\n" + SUB_EMITTER +
         "END_EMITTER", Outcome::Error},
        {"a count that differs from the DREF lines", EMITTER_HEAD + SUB_EMITTER +
         "DATAREFS 1\nDREF a\nDREF b\nEND_EMITTER", Outcome::Error},
        {"a DREF line without white space after its name", EMITTER_HEAD + SUB_EMITTER +
         "DATAREFS 0\nDREF a,b\nEND_EMITTER", Outcome::Error},
        {"a comment before NAME", "EMITTER\n# c\nNAME e\nEMIT_MODE STREAM\n" + SUB_EMITTER + "END_EMITTER",
         Outcome::Failure},
        {"NAME and a line end", "EMITTER\nNAME\nEMIT_MODE STREAM\n" + SUB_EMITTER + "END_EMITTER", Outcome::Failure},
        {"another emission mode", "EMITTER\nNAME e\nEMIT_MODE PULSE\n" + SUB_EMITTER + "END_EMITTER",
         Outcome::Failure},
        {"EMIT_MODE without blanks", "EMITTER\nNAME e\nEMIT_MODESTREAM\n" + SUB_EMITTER + "END_EMITTER",
         Outcome::Failure},
        {"a comment before the first sub-emitter", EMITTER_HEAD + "# c\n" + SUB_EMITTER + "END_EMITTER",
         Outcome::Failure},
        {"no sub-emitter", EMITTER_HEAD + "END_EMITTER", Outcome::Failure},
        {"END_SUB_EMITTER and END_EMITTER on one line",
         EMITTER_HEAD + "SUB_EMITTER\nPARTICLE_TYPE 0\nEND_SUB_EMITTEREND_EMITTER", Outcome::Failure},
    });
}

// The count is compared with the number of `DREF` lines, and nameless ones are dropped after that:
// three lines satisfy `DATAREFS 3`, yet two names are kept.
TEST(PssEmitter, KeepsNamedDrefLinesOnly)
{
    const auto run = parse_both<PssEmitter>("EMITTER\nNAMEsmoke # remark\n# comment\n\nEMIT_MODE STREAM\n" + SUB_EMITTER +
                                            SUB_EMITTER + "DATAREFS 3\nDREF a\nDREF \nDREF b\nEND_EMITTER");
    ASSERT_EQ(run.outcome, Outcome::Ok);
    EXPECT_EQ(run.value.name, "smoke # remark");
    EXPECT_EQ(run.value.datarefs, (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(run.value.sub_emitters.size(), 2u);
}

TEST(PssDatarefList, FileLevelLists)
{
    // A `DREF` may have no name, so `DREFDREF a` counts as two lines, the first of them empty.
    // Unlike in an emitter, no white space is needed after a name here: `DREF a,b` gives `a` and
    // leaves `,b` unread. The count must stand on the line of `DATAREFS` with white space after
    // it, and a count that does not fit 64 bits is a `Failure`, while one that merely differs is
    // an `Error`.
    expect_cases<PssDatarefList>({
        {"count 0", "DATAREFS 0\n", Outcome::Ok},
        {"a name ends at a comma, which ends the list", "DATAREFS 1\nDREF a,b\n", Outcome::Ok, ",b\n"},
        {"lines without white space between them", "DATAREFS 2\nDREFDREF a", Outcome::Ok},
        {"a count that differs", "DATAREFS 3\nDREF a\nDREF b\n", Outcome::Error},
        {"a count that is no number", "DATAREFS x\n", Outcome::Failure},
        {"no blank after DATAREFS", "DATAREFS\n0\n", Outcome::Failure},
        {"no white space after the count", "DATAREFS 1DREF a", Outcome::Failure},
        {"a count beyond 64 bits", "DATAREFS 18446744073709551616\n", Outcome::Failure},
    });
    const auto run = parse_both<PssDatarefList>("DATAREFS 3\nDREF a\nDREF\nDREF\tsim/b[2]\n");
    ASSERT_EQ(run.outcome, Outcome::Ok);
    // A file-level list keeps the empty name that an emitter's list would drop, and the index in
    // `sim/b[2]` is kept too.
    EXPECT_EQ(run.value.datarefs, (std::vector<std::string> {"a", "", "sim/b[2]"}));
}

// A count read from the file sizes nothing: a huge one is only compared.
TEST(PssDatarefList, HugeCountIsOnlyCompared)
{
    const auto output = test::stderr_of([] {
        EXPECT_EQ(parse_both<PssDatarefList>("DATAREFS 18446744073709551615\nDREF a\n").outcome, Outcome::Error);
    });
    // The line comes twice because `parse_both` runs the quick and the detailed mode, and each
    // makes the comparison.
    EXPECT_EQ(output, "Expected dataref count 18446744073709551615 does not match found datarefs count 1\n"
                      "Expected dataref count 18446744073709551615 does not match found datarefs count 1\n");
}

TEST(PssDirective, Lines)
{
    // `TEXTURE` needs no file name and does not check where the word ends, so `TEXTURES a.png`
    // parses as an empty texture and leaves `S a.png`. The two cell counts are stricter: without a
    // blank and a number after the word they are a `Failure`.
    expect_cases<PssDirective>({
        {"TEXTURE alone", "TEXTURE\n", Outcome::Ok, "\n"},
        {"TEXTURE and blanks", "TEXTURE  \n", Outcome::Ok, "\n"},
        {"a longer word", "TEXTURES a.png", Outcome::Ok, "S a.png"},
        {"TEX_CELLS_Y", "TEX_CELLS_Y\t16\n", Outcome::Ok, "\n"},
        {"something else", "TEXCELLS 4", Outcome::Error},
        {"TEX_CELLS_X and a letter", "TEX_CELLS_X a\n", Outcome::Failure},
        {"TEX_CELLS_X without blanks", "TEX_CELLS_X4\n", Outcome::Failure},
    });
    struct ValueCase {
        const char* text;
        PssDirective::Variant value;
    };
    // A texture name ends at the blank before the remark, unlike a `NAME` line, which keeps the
    // remark as part of the name.
    const ValueCase values[] = {
        {"TEXTURE\n", PssDirective::Texture {""}},
        {"TEXTURE smoke.png # remark\n", PssDirective::Texture {"smoke.png"}},
        {"TEX_CELLS_X 4\n", PssDirective::TexCellsX {4}},
        {"TEX_CELLS_Y 8\n", PssDirective::TexCellsY {8}},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(c.text);
        const auto run = parse_both<PssDirective>(c.text);
        ASSERT_EQ(run.outcome, Outcome::Ok);
        EXPECT_TRUE(run.value.value == c.value);
    }
}

// ---- Effects ---------------------------------------------------------------------------

TEST(PssEffect, Blocks)
{
    // Ends before the keyframe blocks, at least one of which an effect emitter must have.
    const std::string emitter_head = "EFFECT_EMITTER\nNAME s\nEMITTER_TYPE 3\n";
    const std::string x = "X\n" + TABLE + "END_KEYFRAME_TABLE\n";
    // Lines come in a fixed order: name, duration, loop, then any number of emitters. `LOOP` takes
    // 0 or 1, and `LOOP 10` is not read as 1 with a digit left over. Comments may follow
    // `EMITTER_TYPE` and stand between an emitter's keyframe blocks, but not after the `DURATION`
    // or `LOOP` line. `THEX` must not pass for the slot word `THE`: it is a `Failure` as the first
    // block and an `Error` after a good one. Emitter types are unsigned 32-bit numbers, so
    // 4294967296, which is 2^32, is refused.
    expect_cases<PssEffect>({
        {"no emitters", EFFECT_HEAD + "END_EFFECT", Outcome::Ok},
        {"emitters of one name, blocks of one slot type",
         EFFECT_HEAD + EFFECT_EMITTER + emitter_head + x + x + "END_EFFECT_EMITTER\n" + EFFECT_EMITTER + "END_EFFECT",
         Outcome::Ok},
        {"a blank between END_EFFECT_EMITTER and END_EFFECT",
         EFFECT_HEAD + emitter_head + x + "END_EFFECT_EMITTER END_EFFECT", Outcome::Ok},
        {"EMITTER_TYPE without blanks, comments between keyframe blocks",
         EFFECT_HEAD + "EFFECT_EMITTER\nNAME s\nEMITTER_TYPE3 # type\n" + x + "# c\n" + x +
             "END_EFFECT_EMITTER\nEND_EFFECT",
         Outcome::Ok},
        {"END_EFFECT then letters", EFFECT_HEAD + "END_EFFECTS", Outcome::Ok, "S"},
        {"EFFECT_EMITTER is no effect", EFFECT_EMITTER, Outcome::Error},
        {"a comment after the LOOP value", "EFFECT\nNAME b\nDURATION 1\nLOOP 0 # c\nEND_EFFECT", Outcome::Error},
        {"a comment line after LOOP", "EFFECT\nNAME b\nDURATION 1\nLOOP 0\n# c\nEND_EFFECT", Outcome::Error},
        {"a later keyframe line that only begins with THE",
         EFFECT_HEAD + emitter_head + x + "THEX\n" + TABLE + "END_KEYFRAME_TABLE\nEND_EFFECT_EMITTER\nEND_EFFECT",
         Outcome::Error},
        {"END_EFFECT_EMITTER and END_EFFECT on one line",
         EFFECT_HEAD + emitter_head + x + "END_EFFECT_EMITTEREND_EFFECT", Outcome::Error},
        {"an emitter without its end", EFFECT_HEAD + emitter_head + x + "END_EFFECT", Outcome::Error},
        {"LOOP before DURATION", "EFFECT\nNAME b\nLOOP 0\nDURATION 1\nEND_EFFECT", Outcome::Failure},
        {"no LOOP", "EFFECT\nNAME b\nDURATION 1\nEND_EFFECT", Outcome::Failure},
        {"LOOP 2", "EFFECT\nNAME b\nDURATION 1\nLOOP 2\nEND_EFFECT", Outcome::Failure},
        {"LOOP 10", "EFFECT\nNAME b\nDURATION 1\nLOOP 10\nEND_EFFECT", Outcome::Failure},
        {"DURATION without a number", "EFFECT\nNAME b\nDURATION\nLOOP 0\nEND_EFFECT", Outcome::Failure},
        {"a comment after the DURATION line", "EFFECT\nNAME b\nDURATION 1\n# c\nLOOP 0\nEND_EFFECT",
         Outcome::Failure},
        {"a comment on the DURATION line", "EFFECT\nNAME b\nDURATION 1 # c\nLOOP 0\nEND_EFFECT", Outcome::Failure},
        {"NAME and a line end", "EFFECT\nNAME\nDURATION 1\nLOOP 0\nEND_EFFECT", Outcome::Failure},
        {"an emitter without a keyframe block", EFFECT_HEAD + emitter_head + "END_EFFECT_EMITTER\nEND_EFFECT",
         Outcome::Failure},
        {"a first keyframe line that only begins with THE",
         EFFECT_HEAD + emitter_head + "THEX\n" + TABLE + "END_KEYFRAME_TABLE\nEND_EFFECT_EMITTER\nEND_EFFECT",
         Outcome::Failure},
        {"a negative emitter type", EFFECT_HEAD + "EFFECT_EMITTER\nNAME s\nEMITTER_TYPE -3\n" + x +
         "END_EFFECT_EMITTER\nEND_EFFECT", Outcome::Failure},
        {"an emitter type beyond 32 bits", EFFECT_HEAD + "EFFECT_EMITTER\nNAME s\nEMITTER_TYPE 4294967296\n" + x +
         "END_EFFECT_EMITTER\nEND_EFFECT", Outcome::Failure},
    });
}

TEST(PssEffect, KeepsWhatItsLinesSay)
{
    const auto plain = parse_both<PssEffect>(EFFECT_HEAD + "END_EFFECT");
    ASSERT_EQ(plain.outcome, Outcome::Ok);
    EXPECT_EQ(plain.value, (PssEffect {.name = "boom", .duration = 2.5f, .loop = false, .effect_emitters = {}}));

    // `NAME` may follow `EFFECT` on the same line. The two blanks before `boom` are skipped, the
    // two inside the name are kept, and the comment line after it is passed over. A negative
    // duration is taken as it stands.
    const auto full = parse_both<PssEffect>("EFFECT NAME  boom  # big\n# note\nDURATION -1\nLOOP 1\n" + EFFECT_EMITTER +
                                            "END_EFFECT");
    ASSERT_EQ(full.outcome, Outcome::Ok);
    EXPECT_EQ(full.value.name, "boom  # big");
    EXPECT_EQ(full.value.duration, -1.0f);
    EXPECT_TRUE(full.value.loop);
    ASSERT_EQ(full.value.effect_emitters.size(), 1u);
    const PssEffectEmitter& emitter = full.value.effect_emitters[0];
    EXPECT_EQ(emitter.name, "spark");
    EXPECT_EQ(emitter.emitter_type, 3u);
    ASSERT_EQ(emitter.keyframes.size(), 1u);
    EXPECT_EQ(emitter.keyframes[0].slot_type, PssEffectKeyFrameType::X);
}

// ---- Files -----------------------------------------------------------------------------

TEST(PssFile, HeaderEntriesAndFooter)
{
    const std::string texture = "TEXTURE a.png\n";
    // The header takes the letter `A` or `I` and version 1000 or 1200, with nothing in front of it
    // and no blank after the letter. A comment is accepted after the header but not between
    // entries or after the footer, where only white space may follow. At least one entry is
    // required. A `Failure` inside an entry comes out of the file rule as a `Failure`; the other
    // refusals here are an `Error`.
    expect_cases<PssFile>({
        {"A, 1000 and line feeds", pss_file(texture), Outcome::Ok},
        {"I, 1200, CR LF and a comment after the header",
         "I\r\n1200\r\nPARTICLE_SYSTEM\r\n# c\r\n\r\n" + texture + "END_PARTICLE_SYSTEM\r\n", Outcome::Ok},
        {"line ends mixed", "A\r\n1200\nPARTICLE_SYSTEM # c\n" + texture + "END_PARTICLE_SYSTEM", Outcome::Ok},
        {"blank lines after the footer", pss_file(texture) + "\n \t\r\n", Outcome::Ok},
        {"blank lines and blanks between entries", pss_file("TEXTURE a.png\n\n  TEX_CELLS_X 2 \n\t"), Outcome::Ok},
        {"a blank after the letter", "A \n1000\nPARTICLE_SYSTEM\n" + texture + FOOTER, Outcome::Error},
        {"version 1100", "A\n1100\nPARTICLE_SYSTEM\n" + texture + FOOTER, Outcome::Error},
        {"a version with a fifth digit", "A\n10000\nPARTICLE_SYSTEM\n" + texture + FOOTER, Outcome::Error},
        {"a leading blank line", std::string("\n").append(pss_file(texture)), Outcome::Error},
        {"a byte-order mark", std::string("\xEF\xBB\xBF").append(pss_file(texture)), Outcome::Error},
        {"no entry", pss_file(""), Outcome::Error},
        {"a comment between entries", pss_file("TEXTURE a.png\n# c\nTEX_CELLS_X 2\n"), Outcome::Error},
        {"a comment after the footer", pss_file(texture) + "# c\n", Outcome::Error},
        {"text after the footer", pss_file(texture) + "x", Outcome::Error},
        {"no footer", HEADER + texture, Outcome::Error},
        {"a committed failure in an entry", pss_file("TEX_CELLS_X a\n"), Outcome::Failure},
    });
}

// Entries of different kinds may be mixed freely; each goes to the list of its kind.
TEST(PssFile, SortsEntriesIntoItsLists)
{
    const auto run = parse_both<PssFile>(
        pss_file("TEXTURE a.png\nPARTICLE\nNAME p\nDIFFUSE 1\nEND_PARTICLE\n" + EMITTER_HEAD + SUB_EMITTER +
                 "END_EMITTER\nDATAREFS 1\nDREF first\nTEX_CELLS_X 2\n" + EFFECT_HEAD + "END_EFFECT\n" +
                 "DATAREFS 2\nDREF second\nDREF third\n"));
    ASSERT_EQ(run.outcome, Outcome::Ok);
    const PssFile& file = run.value;
    // `TEXTURE` and `TEX_CELLS_X` stand far apart in the text, yet both end up in the one list of
    // directives.
    EXPECT_EQ(file.directives.size(), 2u);
    // The expected particle is built from a name alone and still compares equal, so the `DIFFUSE
    // 1` of the text leaves no mark on the model.
    EXPECT_EQ(file.particles, (std::vector<PssParticle> {{"p"}}));
    EXPECT_EQ(file.emitters.size(), 1u);
    EXPECT_EQ(file.effects.size(), 1u);
    // Of two file-level lists the later one stays.
    ASSERT_TRUE(file.datarefs.has_value());
    EXPECT_EQ(file.datarefs->datarefs, (std::vector<std::string> {"second", "third"}));
}

TEST(PssFile, ReferencesInEmitterOrderThenTheFilesList)
{
    // `datarefs` is either a complete `DATAREFS` list with its final line feed or empty, which
    // gives an emitter without a list.
    auto emitter = [](std::string_view name, std::string_view datarefs) {
        return "EMITTER\nNAME " + std::string(name) + "\nEMIT_MODE STREAM\n" + SUB_EMITTER + std::string(datarefs) +
               "END_EMITTER\n";
    };
    const auto run = parse_both<PssFile>(pss_file(
        "DATAREFS 1\nDREF w\n" + emitter("P", "DATAREFS 1\nDREF x\n") +
        emitter("Q", "DATAREFS 3\nDREF y\nDREF z\nDREF y\n") + emitter("R", "")));
    ASSERT_EQ(run.outcome, Outcome::Ok);
    // The name `w` is last although its list opens the file, because the emitters' names come
    // first. The second `y` of `Q` stays, as repeated names are not merged, and `R` has no list
    // and adds no row.
    const std::vector<PssRef> expected {
        {"x", "P"}, {"y", "Q"}, {"z", "Q"}, {"y", "Q"}, {"w", std::nullopt},
    };
    EXPECT_EQ(run.value.get_datarefs_and_commands(), expected);

    // An emitter without a name (a parsed one always has one) gives its names without one;
    // an empty name of the file's list is reported as it stands.
    PssFile built;
    built.emitters.push_back({.name = std::nullopt, .datarefs = {"a"}, .sub_emitters = {}});
    built.datarefs = PssDatarefList {{""}};
    EXPECT_EQ(built.get_datarefs_and_commands(), (std::vector<PssRef> {{"a", std::nullopt}, {"", std::nullopt}}));

    EXPECT_TRUE(parse_or_error<PssFile>(pss_file("TEXTURE a.png\n"))->get_datarefs_and_commands().empty());
}

// A realistic file: four emitters (with lists, without one, a remark in a name), two
// particle types, an effect with two emitters, a file-level list.
TEST(PssFile, RealisticFixture)
{
    // A wrong fixture path fails inside `read_fixture` with the name of the missing file, and the
    // empty text that comes back then fails to parse here.
    const auto file = parse_or_error<PssFile>(test::read_fixture("twin_effects.pss"));
    ASSERT_TRUE(file.has_value()) << file.error().message();
    // Names keep their array indices, so `N1_percent[0]` and `N1_percent[1]` remain two different
    // references. Only three of the four emitters appear, since the fourth has no list, and the
    // two rows without an emitter come from the file's own list.
    const std::vector<PssRef> expected {
        {"sim/cockpit2/engine/indicators/N1_percent[0]", "left_engine"},
        {"sim/flightmodel2/engines/engine_is_burning_fuel[0]", "left_engine"},
        {"sim/cockpit2/engine/indicators/N1_percent[1]", "right_engine"},
        {"sim/flightmodel2/engines/engine_is_burning_fuel[1]", "right_engine"},
        {"sim/flightmodel2/misc/AoA_angle_degrees", "wingtip_vortex # both tips"},
        {"sim/flightmodel/position/y_agl", std::nullopt},
        {"sim/weather/rain_percent", std::nullopt},
    };
    EXPECT_EQ(file->get_datarefs_and_commands(), expected);
    EXPECT_EQ(file->directives.size(), 3u);
    EXPECT_EQ(file->particles, (std::vector<PssParticle> {{"engine_smoke"}, {"vortex_mist"}}));
    ASSERT_EQ(file->emitters.size(), 4u);
    const auto& rate = file->emitters[0].sub_emitters[0].keyframes[0];
    // Ends the test if a table is missing, because the next line reads the second one by index.
    ASSERT_EQ(rate.tables.size(), 2u);
    EXPECT_EQ(rate.tables[1].slot, 1u);
    EXPECT_EQ(file->emitters[2].sub_emitters.size(), 2u);
    ASSERT_EQ(file->effects.size(), 1u);
    EXPECT_EQ(file->effects[0].effect_emitters.size(), 2u);

    // The same file written with CR LF line ends reads to the same model.
    std::string crlf;
    // The fixture is read in binary mode, so line ends arrive as they are stored and each line
    // feed gets its carriage return here. Both branches build a `std::string` because a
    // conditional expression needs one common type.
    for (char c : test::read_fixture("twin_effects.pss"))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto from_crlf = parse_or_error<PssFile>(crlf);
    ASSERT_TRUE(from_crlf.has_value()) << from_crlf.error().message();
    // Compares the whole model, so a carriage return left at the end of any stored name would show
    // up as a difference.
    EXPECT_EQ(*from_crlf, *file);
}

// The model owns its texts: the file's text can go as soon as parsing returns (the
// sanitizer build catches any view left into it).
TEST(PssFile, ModelOutlivesTheText)
{
    // Held on the heap so that `reset()` below frees the text at once; a plain local string would
    // live until the end of the test and hide a view into it.
    auto text = std::make_unique<std::string>(test::read_fixture("twin_effects.pss"));
    auto file = parse_or_error<PssFile>(*text);
    text.reset();
    ASSERT_TRUE(file.has_value());
    // Read through a copy, so the texts are checked after both the parse and a copy of the model.
    const PssFile copy = *file;
    EXPECT_EQ(copy.emitters[2].name, "wingtip_vortex # both tips");
    // Wrapped in `Variant` so that both sides of the comparison have the same type.
    EXPECT_EQ(copy.directives[0].value, PssDirective::Variant(PssDirective::Texture {"smoke_cells.png"}));
    EXPECT_EQ(copy.effects[0].effect_emitters[1].name, "right_puff");
    // The file-level list comes after the emitters' names, so the last reference is the last name
    // of that list.
    EXPECT_EQ(copy.get_datarefs_and_commands().back().name, "sim/weather/rain_percent");
}

// ---- Reports ---------------------------------------------------------------------------

// The reports reach the host log as they are: their layout is part of the interface.
TEST(PssReport, GoldenReports)
{
    struct ReportCase {
        const char* name;
        std::string text;
        std::string report;
    };
    // Each report runs from the innermost rule to the outermost, `pss`, quoting the line where
    // each rule stood and a caret below the column; at the end of the text there is no line to
    // quote and it says so. In the keyframe case the caret is one column past the `0`, where the
    // blank before a second number was expected. The sub-emitter case points at the start of its
    // block, since a missing `PARTICLE_TYPE` is known only once the items are read. A wrong
    // `DATAREFS` count is blamed on the footer because the entry loop merely stops there.
    const ReportCase cases[] = {
        {"empty text", "",
         "Error parsing file:\n"
         "0: in Tag, got empty input\n\n"
         "1: in Alt, got empty input\n\n"
         "2: in header, got empty input\n\n"
         "3: in pss, got empty input\n\n"},
        {"a first entry that does not match", pss_file("BOGUS\n"),
         "Error parsing file:\n"
         "0: at line 4, in Tag:\nBOGUS\n^\n\n"
         "1: at line 4, in effect:\nBOGUS\n^\n\n"
         "2: at line 4, in Alt:\nBOGUS\n^\n\n"
         "3: at line 4, in Many1:\nBOGUS\n^\n\n"
         "4: at line 1, in pss:\nA\n^\n\n"},
        {"a later entry that does not match: the footer is expected there",
         pss_file("TEXTURE a.png\nDATAREFS 2\nDREF a\n"),
         "Error parsing file:\n"
         "0: at line 5, in Tag:\nDATAREFS 2\n^\n\n"
         "1: at line 5, in footer:\nDATAREFS 2\n^\n\n"
         "2: at line 1, in pss:\nA\n^\n\n"},
        {"a missing footer at the very end, after the last line feed: no empty line quoted",
         HEADER + "TEXTURE a.png\n",
         "Error parsing file:\n"
         "0: in Tag, got empty input\n\n"
         "1: in footer, got empty input\n\n"
         "2: at line 1, in pss:\nA\n^\n\n"},
        {"a committed failure names its block", pss_file("TEXTURE a.png\nEMITTER\nNAME e\nEMIT_MODE PULSE\n"),
         "Error parsing file:\n"
         "0: at line 7, in Tag:\nEMIT_MODE PULSE\n          ^\n\n"
         "1: at line 7, in Alt:\nEMIT_MODE PULSE\n          ^\n\n"
         "2: at line 7, in emit mode:\nEMIT_MODE PULSE\n^\n\n"
         "3: at line 5, in emitter:\nEMITTER\n^\n\n"
         "4: at line 1, in pss:\nA\n^\n\n"},
        {"a keyframe row inside a particle",
         pss_file("PARTICLE\nNAME p\nSIZE_CURVE\nINTERP_MODE LINEAR\n0\nEND_KEYFRAME_TABLE\nEND_PARTICLE\n"),
         "Error parsing file:\n"
         "0: at line 8, in Space:\n0\n ^\n\n"
         "1: at line 8, in keyframe table entry:\n0\n^\n\n"
         "2: at line 8, in Many1:\n0\n^\n\n"
         "3: at line 7, in keyframe table:\nINTERP_MODE LINEAR\n^\n\n"
         "4: at line 7, in Many1:\nINTERP_MODE LINEAR\n^\n\n"
         "5: at line 6, in keyframe:\nSIZE_CURVE\n^\n\n"
         "6: at line 4, in particle:\nPARTICLE\n^\n\n"
         "7: at line 1, in pss:\nA\n^\n\n"},
        {"a sub-emitter without PARTICLE_TYPE",
         pss_file(EMITTER_HEAD + "SUB_EMITTER\nTHINNING 1\nEND_SUB_EMITTER\nEND_EMITTER\n"),
         "Error parsing file:\n"
         "0: at line 7, in MapRes:\nSUB_EMITTER\n^\n\n"
         "1: at line 7, in subemitter:\nSUB_EMITTER\n^\n\n"
         "2: at line 7, in Many1:\nSUB_EMITTER\n^\n\n"
         "3: at line 4, in emitter:\nEMITTER\n^\n\n"
         "4: at line 1, in pss:\nA\n^\n\n"},
        {"text after the footer", pss_file("TEXTURE a.png\n") + "# c\n",
         "Error parsing file:\n"
         "0: at line 6, in Eof:\n# c\n^\n\n"
         "1: at line 5, in footer:\nEND_PARTICLE_SYSTEM\n^\n\n"
         "2: at line 1, in pss:\nA\n^\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as one string, so a change in a blank, a line feed or the name of a rule fails
        // the case.
        EXPECT_EQ(report_of(c.text), c.report);
    }
}

// The count check writes its line in each pass that reaches it: a file that fails is read
// twice (quick, then detailed), so the line comes twice; a file that parses is read once.
TEST(PssReport, CountMismatchLineOncePerPass)
{
    struct LineCase {
        const char* name;
        std::string text;
        bool parses;
        std::string output;
    };
    // The first number is the count the file states, the second the number of `DREF` lines found.
    const std::string three_two = "Expected dataref count 3 does not match found datarefs count 2\n";
    const std::string one_zero = "Expected dataref count 1 does not match found datarefs count 0\n";
    // In the emitter case `END_EMITTER` follows the count directly, so zero lines are found
    // against a stated 1. The last case shows that lists whose counts match write nothing at all.
    const LineCase cases[] = {
        {"file-level list", pss_file("TEXTURE a.png\nDATAREFS 3\nDREF a\nDREF b\n"), false, three_two + three_two},
        {"emitter list", pss_file(EMITTER_HEAD + SUB_EMITTER + "DATAREFS 1\nEND_EMITTER\n"), false,
         one_zero + one_zero},
        {"lists that match", pss_file(EMITTER_HEAD + SUB_EMITTER + "DATAREFS 1\nDREF a\nEND_EMITTER\n"), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool parsed = false;
        // `stderr_of` returns only the captured text, so the result of the parse leaves the lambda
        // through a variable captured by reference.
        const std::string output = test::stderr_of([&] { parsed = parse_or_error<PssFile>(c.text).has_value(); });
        EXPECT_EQ(parsed, c.parses);
        EXPECT_EQ(output, c.output);
    }
}

} // namespace
} // namespace xplane_parse::pss
