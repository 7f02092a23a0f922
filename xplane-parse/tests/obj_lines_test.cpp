// Tables of good and bad lines, family by family. Every row runs through the whole file
// rule in both modes (run_file checks that they agree).
#include "xplane-parse/obj/model.h"
#include "xplane-parse/tests/obj_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace xplane_parse::obj {
namespace {

using test::FileOutcome;
using C = Obj8Command;
using D = Obj8Directive;
using P = Obj8PointData;

// The three short names keep each table row on a line or two. A row must name its exact outcome:
// STOPS and FAILS both reject the text, but they are compared as different results, so a rule that
// moves from one to the other breaks its rows.
constexpr auto PARSES = FileOutcome::Parses;
constexpr auto STOPS = FileOutcome::Stops;
constexpr auto FAILS = FileOutcome::Fails;

using Check = std::function<void(const Obj8File&)>;

// Answers whether a type is one of the alternatives of a std::variant. This primary template gives
// false for a V that is not a std::variant; the specialization below handles real variants.
template<class T, class V> struct Holds : std::false_type {};
// Unpacks the alternatives and compares T with each by is_same, so only an exact type match counts
// and conversions play no part. That matches std::get<T> and std::holds_alternative<T>, which also
// select by exact type.
template<class T, class... A> struct Holds<T, std::variant<A...>> : std::disjunction<std::is_same<T, A>...> {};
template<class T, class V> constexpr bool HOLDS = Holds<T, V>::value;

// One table line: the text to parse, the expected outcome and an optional closer look at the
// result. The rows that carry a check are PARSES rows, since a check reads the first entry of the
// parsed body.
struct Row {
    // A view that owns nothing. The rows pass string literals, which live for the whole program,
    // so a row built from a temporary std::string would need that string to outlive the run_rows
    // call. One body may span several lines through \n.
    std::string_view body;
    FileOutcome outcome;
    // Left out, it is an empty std::function that tests as false, and run_rows then compares the
    // outcome alone.
    Check check = nullptr;
};

// Takes the rows in order, wraps each body into a whole object file, parses it and compares the
// outcome before looking at any value. The function must return void because the ASSERT macros
// leave it with a plain return; the first row with a wrong outcome therefore ends the table, and
// the rows after it are not run.
void run_rows(std::initializer_list<Row> rows)
{
    for (const Row& row : rows) {
        // Adds the row's text to any failure message raised in this iteration, including those
        // from inside a check. Without it a failure in a shared helper such as first or is would
        // not tell which row caused it.
        SCOPED_TRACE(row.body);
        // The result is kept in a named local because the checks hold references into run.file
        // while they work.
        const auto run = test::run_file(test::obj_file(row.body));
        // Compares the outcome names as C strings by content, so a mismatch prints readable words
        // for both sides.
        ASSERT_STREQ(test::name_of(run.outcome), test::name_of(row.outcome));
        if (row.check) {
            // first and is call front() on the entries, which is undefined on an empty vector, so
            // a body without entries has to end the test here.
            ASSERT_FALSE(run.file.body.entries.empty());
            // An ASSERT that fails inside a check returns only from that lambda. The failure is
            // recorded and the loop goes on with the next row, unlike a failed ASSERT in this
            // function.
            row.check(run.file);
        }
    }
}

// Fetches the first body entry as the concrete type T. The branch is picked at compile time by the
// variant that lists T: command, directive or, for all other types, point data. A T listed nowhere
// ends in the last branch and does not compile. If the entry holds another alternative, std::get
// throws std::bad_variant_access. The returned reference points into file and is valid only as
// long as file is.
template<class T>
const T& first(const Obj8File& file)
{
    const auto& entry = file.body.entries.front().value;
    if constexpr (HOLDS<T, C::Variant>) {
        EXPECT_TRUE(file.body.entries.front().command());
        return std::get<T>(file.body.entries.front().command()->value);
    } else if constexpr (HOLDS<T, D::Variant>) {
        EXPECT_TRUE(file.body.entries.front().directive());
        return std::get<T>(file.body.entries.front().directive()->value);
    } else {
        // Point data sits directly in the entry's own variant, not behind an accessor like
        // command() or directive(), so it takes two steps: first the Obj8PointData wrapper, then
        // the T inside it.
        EXPECT_TRUE(std::holds_alternative<Obj8PointData>(entry));
        return std::get<T>(std::get<Obj8PointData>(entry).value);
    }
}

// Builds a check that asks only for the type of the first entry, for rows whose values need no
// look. Unlike first it tests before it reads, so a wrong type gives an ordinary failed
// expectation and no exception. The lambda captures nothing, because T is fixed by the template
// argument.
template<class T>
Check is()
{
    return [](const Obj8File& file) {
        const auto& entry = file.body.entries.front().value;
        // Stays false when the entry is of another kind, when it holds another alternative, or
        // when T belongs to none of the three variants. In that last case the code still compiles
        // and the row fails at run time.
        bool found = false;
        // The if constexpr is needed because std::holds_alternative<T> does not compile for a
        // variant that lacks T. The three blocks are independent, and those whose variant does not
        // list T drop out.
        if constexpr (HOLDS<T, C::Variant>) {
            // command() gives a null pointer when the entry is not a command, which leaves found
            // at false.
            if (const auto* c = file.body.entries.front().command())
                found = std::holds_alternative<T>(c->value);
        }
        if constexpr (HOLDS<T, D::Variant>) {
            if (const auto* d = file.body.entries.front().directive())
                found = std::holds_alternative<T>(d->value);
        }
        if constexpr (HOLDS<T, P::Variant>) {
            if (const auto* p = std::get_if<Obj8PointData>(&entry))
                found = std::holds_alternative<T>(p->value);
        }
        EXPECT_TRUE(found);
    };
}

// Drawing ranges, lights, magnets, emitters and smoke. Good rows sit beside near misses: a wrong
// count, a missing or extra number, a keyword with a letter glued on, and arguments pushed to the
// next line.
TEST(Obj8Lines, Geometry)
{
    // The second number of TRIS and LINES is checked by value: TRIS accepts 0 and 3 but not 4,
    // LINES accepts 4 but not 3. A good line after a bad one does not rescue the file. The outcome
    // cannot be guessed from the kind of mistake, since "TRIS 0" fails while "LIGHTS 0" stops. A
    // tab ends the free text of LIGHT_PARAM, so "words", tab, "TRIS 0 3" is a parameter line
    // followed by a second entry, while "junk" after the tab stops.
    run_rows({
        {"TRIS 0 3", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<C::Tris>(f), (C::Tris {0, 3})); }},
        {"TRIS 0 0", PARSES},
        {"TRIS 0 4", FAILS},
        {"TRIS 0 4\nTRIS 0 3", FAILS},
        {"TRIS 0", FAILS},
        {"TRIS_break", PARSES, is<C::TrisBreak>()},
        {"TRIS_break 1 2", STOPS},
        {"TRISx 0 3", STOPS},
        {"TRIS\n0 3", STOPS},
        {"LINES 6 4", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<C::Lines>(f), (C::Lines {6, 4})); }},
        {"LINES 6 3", FAILS},
        {"LINESx", FAILS},
        {"LINES", FAILS},
        {"LIGHTS 0 12", PARSES, is<C::Lights>()},
        {"LIGHTS 0", STOPS},
        {"LIGHTS 0\n12", STOPS},
        {"LIGHT_NAMED beacon 1 2.5 -3", PARSES,
         [](const Obj8File& f) {
             // Whole-struct comparison covers the name and all three numbers at once. The values
             // 1, 2.5 and -3 are exact in binary floating point, so plain equality is enough.
             EXPECT_EQ(first<C::LightNamed>(f), (C::LightNamed {"beacon", {1, 2.5f, -3}}));
         }},
        {"LIGHT_NAMED bea,con 1 2 3", STOPS},
        {"LIGHT_CUSTOM name 1 2 3 4 5 6 7 8 9 10 11 12", PARSES, is<C::LightCustom>()},
        {"LIGHT_CUSTOM 1 2 3 4 5 6 7 8 9 10 11 12 sim/dref", STOPS},
        {"LIGHT_PARAM name 1 2 3 more words here", PARSES, is<C::LightParam>()},
        {"LIGHT_PARAM name 1 2 3 words\tTRIS 0 3", PARSES},
        {"LIGHT_PARAM name 1 2 3 words\tjunk", STOPS},
        {"LIGHT_SPILL_CUSTOM 1 2 3 4 5 6 7 8 9 10 11 12 sim/lights/beacon[3]", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::LightSpillCustom>(f).dataref, "sim/lights/beacon[3]"); }},
        {"MAGNET m xpad|flashlight 1 2 3 4 5 6", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::Magnet>(f).type, Obj8MagnetType::XpadFlashlight); }},
        {"MAGNET m xpad 1 2 3 4 5 6", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::Magnet>(f).type, Obj8MagnetType::Xpad); }},
        {"MAGNET m flashlight 1 2 3 4 5 6", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::Magnet>(f).type, Obj8MagnetType::Flashlight); }},
        {"MAGNET m torch 1 2 3 4 5 6", FAILS},
        {"EMITTER e 1 2 3 4 5 6", PARSES, [](const Obj8File& f) { EXPECT_FALSE(first<C::Emitter>(f).index); }},
        {"EMITTER e 1 2 3 4 5 6 7", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<C::Emitter>(f).index, 7u); }},
        {"EMITTER e 1 2 3 4 5 6 word", STOPS},
        {"SMOKE_WHITE 1 2 3 4", PARSES, is<C::SmokeWhite>()},
        {"SMOKE_BLACK 1 2 3 4", PARSES, is<C::SmokeBlack>()},
        {"SMOKE_BLACK 1 2 3", STOPS},
        {" TRIS 0 3", PARSES}, // indentation belongs to the separator before the entry
        {"VT 1 2 3 4 5 6 7 1e", FAILS},
    });
}

// Point rows have a fixed number of values, all on one line. VT takes eight: seven stop, nine
// stop, and eight split over two lines stop too, while a trailing # remark is accepted.
TEST(Obj8Lines, PointData)
{
    // Indices are unsigned, so "IDX -1" stops. IDX10 needs exactly ten of them, and its row with
    // nine stops.
    run_rows({
        {"VT 1 2 3 4 5 6 7 8", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<P::Vt>(f).numbers, (std::array<float, 8> {1, 2, 3, 4, 5, 6, 7, 8})); }},
        {"VT 1 2 3 4 5 6 7", STOPS},
        {"VT 1 2 3 4\n5 6 7 8", STOPS},
        {"VT 1 2 3 4 5 6 7 8 9", STOPS},
        {"VT 1 2 3 4 5 6 7 8 # remark", PARSES},
        {"VLINE 1 2 3 4 5 6", PARSES, is<P::Vline>()},
        {"VLINE 1 2 3 4 5", STOPS},
        {"VLIGHT 1 2 3 4 5 6", PARSES, is<P::Vlight>()},
        {"IDX 17", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<P::Idx>(f).index, 17u); }},
        {"IDX -1", STOPS},
        {"IDX10 0 1 2 3 4 5 6 7 8 9", PARSES,
         [](const Obj8File& f) {
             // The ten values differ from each other, so a swapped or repeated position would show
             // up in the comparison.
             EXPECT_EQ(first<P::Idx10>(f).indices, (std::array<std::uint64_t, 10> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
         }},
        {"IDX10 0 1 2 3 4 5 6 7 8", STOPS},
    });
}

// File-wide settings such as textures, weather maps, counts and global flags. Several rows pin
// down spelling: RAIN_scale and RAIN_SCALE give the same type, as do GLOBAL_luminence and
// GLOBAL_luminance, but lower-case "texture" stops.
TEST(Obj8Lines, Directives)
{
    // TEXTURE with nothing or only blanks after it parses and leaves the path unset, which differs
    // from an empty string. RAIN_friction keeps its argument as text, so "12" is stored as a path
    // and not as a number. For ATTR_LOD_draped, 5000 is accepted and 4294967296, one more than the
    // largest unsigned 32-bit value, stops.
    run_rows({
        {"TEXTURE", PARSES, [](const Obj8File& f) { EXPECT_FALSE(first<D::Texture>(f).path); }},
        {"TEXTURE  \t", PARSES, [](const Obj8File& f) { EXPECT_FALSE(first<D::Texture>(f).path); }},
        {"TEXTURE a.png", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<D::Texture>(f).path, "a.png"); }},
        {"TEXTURE_LIT lit.png", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<D::TextureLit>(f).path, "lit.png"); }},
        {"TEXTURE_NORMAL n.png", PARSES, is<D::TextureNormal>()},
        {"TEXTURE_MAP material_gloss m.png", PARSES,
         [](const Obj8File& f) {
             // The usage word comes first and becomes an enum value, and the path follows. The
             // next row leaves out the usage word and stops; the file name is not taken as a path
             // on its own.
             EXPECT_EQ(first<D::TextureMap>(f), (D::TextureMap {Obj8TextureUsage::MaterialGloss, "m.png"}));
         }},
        {"TEXTURE_MAP m.png", STOPS},
        {"TEXTURE_FOO x", STOPS},
        {"PARTICLE_SYSTEM smoke.pss", PARSES, is<D::ParticleSystem>()},
        {"RAIN_scale 0.5", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<D::RainScale>(f).numbers[0], 0.5f); }},
        {"RAIN_SCALE 0.5", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<D::RainScale>(f).numbers[0], 0.5f); }},
        {"RAIN_scale wet", FAILS},
        {"RAIN_friction 12", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<D::RainFriction>(f).path, "12"); }},
        {"THERMAL_texture t.png", PARSES, is<D::ThermalTexture>()},
        {"THERMAL_source sim/a sim/b", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<D::ThermalSource>(f), (D::ThermalSource {"sim/a", "sim/b"})); }},
        {"THERMAL_source sim/a", STOPS},
        {"THERMAL_source2 1 0.5 sim/c", PARSES,
         [](const Obj8File& f) {
             const auto& t = first<D::ThermalSource2>(f);
             EXPECT_EQ(t.index, 1u);
             // The middle argument may be a number or a dataref, held as a float or a string. Here
             // 0.5 must land in the float alternative; in the next row "sim/b" must land in the
             // string one. std::get throws if the parser chose the other. "2abc" is accepted as
             // neither, and that row fails.
             EXPECT_EQ(std::get<float>(t.value.value), 0.5f);
             EXPECT_EQ(t.dataref, "sim/c");
         }},
        {"THERMAL_source2 1 sim/b sim/c", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(std::get<std::string>(first<D::ThermalSource2>(f).value.value), "sim/b"); }},
        {"THERMAL_source2 1 0.5", FAILS},
        {"THERMAL_source2 1 2abc sim/c", FAILS},
        {"WIPER_texture w.png", PARSES, is<D::WiperTexture>()},
        {"WIPER_param sim/w 1 2 3", PARSES, is<D::WiperParam>()},
        {"POINT_COUNTS 1 2 3 4", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<D::PointCounts>(f).counts, (std::array<std::uint64_t, 4> {1, 2, 3, 4})); }},
        {"POINT_COUNTS 1 2 3", FAILS},
        {"slung_load_weight 100", PARSES, is<D::SlungLoadWeight>()},
        {"ATTR_layer_group objects -1", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<D::AttrLayerGroup>(f), (D::AttrLayerGroup {"objects", -1})); }},
        {"ATTR_layer_group_draped roads 2", PARSES, is<D::AttrLayerGroupDraped>()},
        {"COCKPIT_REGION 0 0 1024 1024", PARSES, is<D::CockpitRegion>()},
        {"GLOBAL_luminence 3", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<D::GlobalLuminance>(f).numbers[0], 3.0f); }},
        {"GLOBAL_luminance 3", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<D::GlobalLuminance>(f).numbers[0], 3.0f); }},
        {"GLOBAL_no_blend 0.5", PARSES, is<D::GlobalNoBlend>()},
        {"GLOBAL_shadow_blend 0.5", PARSES, is<D::GlobalShadowBlend>()},
        {"GLOBAL_specular 1", PARSES, is<D::GlobalSpecular>()},
        {"GLOBAL_tint 0.1 0.2", PARSES, is<D::GlobalTint>()},
        {"GLOBAL_no_shadow", PARSES, is<D::GlobalNoShadow>()},
        {"GLOBAL_no_shadow word", STOPS},
        {"SLOPE_LIMIT 1 2 3 4", PARSES, is<D::SlopeLimit>()},
        {"TILTED", PARSES, is<D::Tilted>()},
        {"REQUIRE_WET", PARSES, is<D::RequireWet>()},
        {"REQUIRE_DRY", PARSES, is<D::RequireDry>()},
        {"ATTR_LOD_draped 5000", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<D::AttrLodDraped>(f).distance, 5000u); }},
        {"ATTR_LOD_draped 4294967296", STOPS},
        {"GLOBAL_cockpit_lit", PARSES, is<D::GlobalCockpitLit>()},
        {"NORMAL_METALNESS", PARSES, is<D::NormalMetalness>()},
        {"BLEND_GLASS", PARSES, is<D::BlendGlass>()},
        {"THERMAL_source sim/a,sim/b", STOPS},
        {"texture a.png", STOPS},
    });
}

// Attribute commands that change drawing, cockpit, light and surface state. Many are bare
// keywords, where an added word or letter stops the file, as in "ATTR_cockpit 3" and
// "ATTR_shadowx"; ATTR_cockpit_lit_only is an exception and accepts a trailing number.
TEST(Obj8Lines, State)
{
    // Similar keywords differ in what may follow. Bare "ATTR_hard" parses with no surface, but
    // bare "ATTR_hard_deck" stops and parses only once a blank follows the keyword. The optional
    // arguments of ATTR_light_level are filled by position: in "0 1 2" the 2 becomes the dataref
    // text "2", not the value.
    run_rows({
        {"ATTR_LOD 0 1000", PARSES, is<C::AttrLod>()},
        {"ATTR_LOD 0", STOPS},
        {"ATTR_ambient_rgb 1 1 1", PARSES, is<C::AttrAmbientRgb>()},
        {"ATTR_specular_rgb 1 1 1", PARSES, is<C::AttrSpecularRgb>()},
        {"ATTR_emission_rgb 1 1 1", PARSES, is<C::AttrEmissionRgb>()},
        {"ATTR_diffuse_rgb 1 1 1", PARSES, is<C::AttrDiffuseRgb>()},
        {"ATTR_emissive_rgb 1 1 1", PARSES, is<C::AttrEmissiveRgb>()},
        {"ATTR_shininess_rgb 1 1 1", PARSES, is<C::AttrShininessRgb>()},
        {"ATTR_shiny_rat 0.5", PARSES, is<C::AttrShinyRat>()},
        {"ATTR_reset", PARSES, is<C::AttrReset>()},
        {"ATTR_poly_os 2", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<C::AttrPolyOs>(f).value, 2u); }},
        {"ATTR_poly_os x", FAILS},
        {"ATTR_cockpit", PARSES, is<C::AttrCockpit>()},
        {"ATTR_cockpit 3", STOPS},
        {"ATTR_cockpit_lit_only", PARSES, is<C::AttrCockpitLitOnly>()},
        {"ATTR_cockpit_lit_only 3", PARSES, is<C::AttrCockpitLitOnly>()},
        {"ATTR_cockpit_region 2", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrCockpitRegion>(f).region, 2u); }},
        {"ATTR_cockpit_region", STOPS},
        {"ATTR_cockpit_region x", FAILS},
        {"ATTR_cockpit_device GNS430_1 0 -1 1", PARSES,
         [](const Obj8File& f) {
             // The -1 in "GNS430_1 0 -1 1" means no lighting channel and becomes nullopt, and the
             // final 1 becomes true. The rows below show that only -1 has this meaning, since -2
             // and -10 fail, that GNS430_12 is not accepted as GNS430_1 plus a rest, and that the
             // last flag cannot be 2.
             EXPECT_EQ(first<C::AttrCockpitDevice>(f), (C::AttrCockpitDevice {"GNS430_1", 0, std::nullopt, true}));
         }},
        {"ATTR_cockpit_device G1000_MFD 2 5 0", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrCockpitDevice>(f).lighting_channel, 5u); }},
        {"ATTR_cockpit_device GNS430_1 0 -10 0", FAILS},
        {"ATTR_cockpit_device GNS430_1 0 -2 0", FAILS},
        {"ATTR_cockpit_device GNS430_12 0 -1 0", FAILS},
        {"ATTR_cockpit_device FOO 0 -1 0", FAILS},
        {"ATTR_cockpit_device GNS430_1 0 -1 2", FAILS},
        {"ATTR_no_cockpit", PARSES, is<C::AttrNoCockpit>()},
        {"ATTR_hud_glass", PARSES, is<C::AttrHudGlass>()},
        {"ATTR_hud_reset", PARSES, is<C::AttrHudReset>()},
        {"ATTR_light_level 0 1", PARSES,
         [](const Obj8File& f) {
             // Both members are optional, so these lines test that no value is present, not that
             // the value is zero.
             EXPECT_FALSE(first<C::AttrLightLevel>(f).dataref);
             EXPECT_FALSE(first<C::AttrLightLevel>(f).value);
         }},
        {"ATTR_light_level 0 1 sim/l", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrLightLevel>(f).dataref, "sim/l"); }},
        {"ATTR_light_level 0 1 sim/l 2", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrLightLevel>(f).value, 2.0f); }},
        {"ATTR_light_level 0 1 2", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrLightLevel>(f).dataref, "2"); }},
        {"ATTR_light_level_reset", PARSES, is<C::AttrLightLevelReset>()},
        {"ATTR_shadow_blend 0.5", PARSES, is<C::AttrShadowBlend>()},
        {"ATTR_draped", PARSES, is<C::AttrDraped>()},
        {"ATTR_no_draped", PARSES, is<C::AttrNoDraped>()},
        {"ATTR_hard", PARSES, [](const Obj8File& f) { EXPECT_FALSE(first<C::AttrHard>(f).surface); }},
        {"ATTR_hard concrete", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrHard>(f).surface, Obj8Surface::Concrete); }},
        {"ATTR_hard # a comment", PARSES},
        {"ATTR_hard_deck asphalt", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrHardDeck>(f).surface, Obj8Surface::Asphalt); }},
        {"ATTR_hard_deck \n", PARSES, [](const Obj8File& f) { EXPECT_FALSE(first<C::AttrHardDeck>(f).surface); }},
        {"ATTR_hard_deck wood", STOPS},
        {"ATTR_hard_deck", STOPS},
        {"ATTR_no_hard", PARSES, is<C::AttrNoHard>()},
        {"ATTR_no_cull", PARSES, is<C::AttrNoCull>()},
        {"ATTR_cull", PARSES, is<C::AttrCull>()},
        {"ATTR_no_blend", PARSES, is<C::AttrNoBlend>()},
        {"ATTR_no_blend 0.5", STOPS},
        {"ATTR_blend", PARSES, is<C::AttrBlend>()},
        {"ATTR_shadow", PARSES, is<C::AttrShadow>()},
        {"ATTR_shadowx", STOPS},
        {"ATTR_no_shadow", PARSES, is<C::AttrNoShadow>()},
        {"ATTR_solid_camera", PARSES, is<C::AttrSolidCamera>()},
        {"ATTR_no_solid_camera", PARSES, is<C::AttrNoSolidCamera>()},
        {"ATTR_draw_enable", PARSES, is<C::AttrDrawEnable>()},
        {"ATTR_draw_disable", PARSES, is<C::AttrDrawDisable>()},
    });
}

// Rotations, translations, show and hide, and nested ANIM_begin blocks. Key and loop lines belong
// to keyframe tables, so ANIM_rotate_key, ANIM_keyframe_loop and a lone ANIM_end stop when they
// stand at the top level.
TEST(Obj8Lines, Animation)
{
    // The word "none" is treated differently by command: ANIM_trans leaves its dataref unset,
    // while ANIM_rotate and ANIM_show keep it as text. Only the whole word counts, because
    // none_of_these/x survives intact. ANIM_trans may omit everything after its six numbers, but
    // ANIM_show and ANIM_hide need the dataref.
    run_rows({
        {"ANIM_rotate 0 1 0 0 90", PARSES,
         [](const Obj8File& f) {
             const auto& r = first<C::AnimRotate>(f);
             // With only the five leading numbers present, all three optional members must be
             // unset; the combined condition fails as soon as one of them holds a value.
             EXPECT_FALSE(r.first_value || r.last_value || r.dataref);
         }},
        {"ANIM_rotate 0 1 0 0 90 0 1 sim/knob", PARSES,
         [](const Obj8File& f) {
             // The first five numbers fill the array, then 0 and 1 become the first and last
             // value, and the remaining word is the dataref. The following rows show that the two
             // values may be left out before sim/knob, and that "42" in the last place is kept as
             // text.
             EXPECT_EQ(first<C::AnimRotate>(f), (C::AnimRotate {{0, 1, 0, 0, 90}, 0.0f, 1.0f, "sim/knob"}));
         }},
        {"ANIM_rotate 0 1 0 0 90 sim/knob", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AnimRotate>(f).dataref, "sim/knob"); }},
        {"ANIM_rotate 0 1 0 0 90 0 1 sim/knob 7", PARSES},
        {"ANIM_rotate 0 1 0 0 90 0 1 42", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AnimRotate>(f).dataref, "42"); }},
        {"ANIM_rotate 0 1 0 0 90 0 1 none", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AnimRotate>(f).dataref, "none"); }},
        {"ANIM_rotate 0 1 0 0 90 nanny/knob", STOPS},
        {"ANIM_rotate 0 1 0 0", FAILS},
        {"ANIM_trans 0 0 0 1 1 1 0 1 none", PARSES,
         [](const Obj8File& f) { EXPECT_FALSE(first<C::AnimTrans>(f).dataref); }},
        {"ANIM_trans 0 0 0 1 1 1 0 1 none_of_these/x", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AnimTrans>(f).dataref, "none_of_these/x"); }},
        {"ANIM_trans 0 0 0 1 1 1", PARSES},
        {"ANIM_trans 0 0 0 1 1", FAILS},
        {"ANIM_show 0 1 sim/door", PARSES, is<C::AnimShow>()},
        {"ANIM_show 0 1 none", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<C::AnimShow>(f).dataref, "none"); }},
        {"ANIM_show 0", STOPS},
        {"ANIM_show 0 1", STOPS},
        {"ANIM_hide 0 1 sim/door", PARSES, is<C::AnimHide>()},
        {"ANIM_hide 0 1", FAILS},
        {"ANIM_begin\nANIM_end", PARSES,
         [](const Obj8File& f) { EXPECT_TRUE(first<C::AnimBegin>(f).commands.empty()); }},
        {"ANIM_begin # c\n  ANIM_begin\n    TRIS 0 3\n  ANIM_end\n  IF GLOBAL_LIGHTING\n    TRIS 0 3\n  ENDIF\nANIM_end", PARSES,
         [](const Obj8File& f) {
             const auto& outer = first<C::AnimBegin>(f);
             // ASSERT is used because the next lines index into the vector. The outer block has
             // two children, the inner ANIM_begin and the IF. The comment, the ANIM_end and the
             // ENDIF add none, and each TRIS is stored one level further down.
             ASSERT_EQ(outer.commands.size(), 2u);
             EXPECT_TRUE(std::holds_alternative<C::AnimBegin>(outer.commands[0].value));
             EXPECT_TRUE(std::holds_alternative<C::If>(outer.commands[1].value));
         }},
        {"ANIM_begin TRIS 0 3\nANIM_end", PARSES},
        {"ANIM_beginx\nANIM_end", STOPS},
        {"ANIM_begin\nVT 1 2 3 4 5 6 7 8\nANIM_end", STOPS},
        {"ANIM_begin\nTRIS 0 3\n", STOPS},
        {"ANIM_begin\nTRIS 0 4\nANIM_end", FAILS},
        {"ANIM_end", STOPS},
        {"ANIM_rotate_key 0 1", STOPS},
        {"ANIM_keyframe_loop 1", STOPS},
    });
}

// Tables that open with a begin line, hold key lines and close with an end line. Blank lines and
// comments may stand between the lines of a table. The loop value may come inside the table or
// directly after its end line.
TEST(Obj8Lines, KeyframeTables)
{
    // The loop rows fix which value wins. With 2 and 3 inside and 4 after the end, the result is
    // 3: the last one inside replaces earlier ones, and the later line does not override it. With
    // none inside, the 4 after the end is used. A bad loop value is rejected differently by
    // position and table: in a rotation table it fails before any key and stops after one, while
    // in the translation rows it fails.
    run_rows({
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_key 0 0\nANIM_rotate_key 1 90\nANIM_rotate_end", PARSES,
         [](const Obj8File& f) {
             const auto& t = first<C::AnimRotateBegin>(f).table;
             EXPECT_EQ(t.dataref, "sim/r");
             // Keys are kept in file order, each as the input value followed by the angle, so
             // "ANIM_rotate_key 1 90" becomes {1, 90}.
             EXPECT_EQ(t.keys, (std::vector<Obj8RotateKeyframeTable::Key> {{0, 0}, {1, 90}}));
             EXPECT_FALSE(t.keyframe_loop);
         }},
        {"ANIM_rotate_begin 0 0 1\n# c\n\nANIM_rotate_key 0 0\nANIM_rotate_end", PARSES,
         [](const Obj8File& f) { EXPECT_FALSE(first<C::AnimRotateBegin>(f).table.dataref); }},
        {"ANIM_rotate_begin 0 0 1 5\nANIM_rotate_key 0 0\nANIM_rotate_end", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AnimRotateBegin>(f).table.dataref, "5"); }},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_keyframe_loop 2\nANIM_rotate_end", PARSES,
         [](const Obj8File& f) {
             // A loop line alone is enough to make the table valid, with an empty key list. The
             // row with neither a key nor a loop line fails.
             EXPECT_TRUE(first<C::AnimRotateBegin>(f).table.keys.empty());
             EXPECT_EQ(first<C::AnimRotateBegin>(f).table.keyframe_loop, 2.0f);
         }},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_keyframe_loop 2\nANIM_keyframe_loop 3\nANIM_rotate_end\nANIM_keyframe_loop 4",
         PARSES, [](const Obj8File& f) { EXPECT_EQ(first<C::AnimRotateBegin>(f).table.keyframe_loop, 3.0f); }},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_key 0 0\nANIM_rotate_end\nANIM_keyframe_loop 4", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AnimRotateBegin>(f).table.keyframe_loop, 4.0f); }},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_end", FAILS},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_key 0\nANIM_rotate_end", FAILS},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_keyx 0 0\nANIM_rotate_end", FAILS},
        {"ANIM_rotate_beginx", FAILS},
        {"ANIM_rotate_begin\n0 0 1", FAILS},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_keyframe_loop x\nANIM_rotate_end", FAILS},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_key 0 0\nANIM_keyframe_loop x\nANIM_rotate_end", STOPS},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_key 0 0\nANIM_rotate_end\nANIM_keyframe_loop x", STOPS},
        {"ANIM_rotate_begin 0 0 1 sim/r\nANIM_rotate_key 0 0\n", STOPS},
        {"ANIM_trans_begin sim/t\nANIM_trans_key 0 1 2 3\nANIM_trans_end", PARSES,
         [](const Obj8File& f) {
             const auto& t = first<C::AnimTransBegin>(f).table;
             EXPECT_EQ(t.dataref, "sim/t");
             // A translation key has four numbers, the input value and then three offsets. A key
             // with only three fails in a row below.
             EXPECT_EQ(t.keys, (std::vector<Obj8TranslateKeyframeTable::Key> {{0, 1, 2, 3}}));
         }},
        {"ANIM_trans_begin sim/t\nANIM_trans_key 0 1 2 3\nANIM_keyframe_loop 1\nANIM_trans_end\nANIM_keyframe_loop 2",
         PARSES, [](const Obj8File& f) { EXPECT_EQ(first<C::AnimTransBegin>(f).table.keyframe_loop, 1.0f); }},
        {"ANIM_trans_begin \n", FAILS},
        {"ANIM_trans_begin\nsim/t", STOPS},
        {"ANIM_trans_begin sim/t\nANIM_trans_key 0 1 2\nANIM_trans_end", FAILS},
        {"ANIM_trans_begin sim/t\nANIM_trans_key 0 1 2 3\nANIM_keyframe_loop x\nANIM_trans_end", FAILS},
        {"ANIM_trans_begin sim/t\nANIM_trans_key 0 1 2 3\nANIM_trans_end\nANIM_keyframe_loop x", FAILS},
    });
}

// Clickable cockpit controls. Most lines run cursor, numbers, one or two names and then free
// tooltip text; the number and order of the parts depend on the keyword.
TEST(Obj8Lines, Manipulators)
{
    // Cursor words must match in full: "bogus" fails, and so does "handy" although it begins with
    // "hand". "ATTR_manip_wheel nan" is read as a number, and its check uses isnan because NaN is
    // not equal even to itself. ATTR_axis_detented takes no tooltip, so an extra word stops it. As
    // elsewhere, the same mistake can stop one keyword and fail another.
    run_rows({
        {"ATTR_manip_none", PARSES, is<C::AttrManipNone>()},
        {"ATTR_manip_nonex", STOPS},
        {"ATTR_manip_noop more", STOPS},
        {"ATTR_manip_noop", PARSES, is<C::AttrManipNoop>()},
        {"ATTR_manip_drag_xy hand 1 2 3 4 5 6 sim/x sim/y Drag me", PARSES,
         [](const Obj8File& f) {
             const auto& m = first<C::AttrManipDragXy>(f);
             EXPECT_EQ(m.names, (std::array<std::string, 2> {"sim/x", "sim/y"}));
             // The tooltip is all the text after the last name, inner blanks included, without the
             // blank that separates them.
             EXPECT_EQ(m.tooltip, "Drag me");
         }},
        {"ATTR_manip_drag_axis hand 1 2 3 4 5 sim/x tip", PARSES, is<C::AttrManipDragAxis>()},
        {"ATTR_manip_drag_axis_pix hand 1 2 3 4 5 sim/x tip", PARSES, is<C::AttrManipDragAxisPix>()},
        {"ATTR_manip_command button sim/cmd Press it  ", PARSES,
         [](const Obj8File& f) {
             const auto& m = first<C::AttrManipCommand>(f);
             EXPECT_EQ(m.cursor, Obj8ManipulatorCursor::Button);
             // Trailing blanks belong to the tooltip and are kept. A tooltip made only of blanks,
             // as in a push row below, comes out empty, and a # inside this text does not start a
             // comment.
             EXPECT_EQ(m.tooltip, "Press it  ");
         }},
        {"ATTR_manip_command_axis hand 0 1 0 sim/a sim/b two words", PARSES,
         [](const Obj8File& f) {
             const auto& m = first<C::AttrManipCommandAxis>(f);
             EXPECT_EQ(m.numbers, (std::array<float, 3> {0, 1, 0}));
             EXPECT_EQ(m.names, (std::array<std::string, 2> {"sim/a", "sim/b"}));
             EXPECT_EQ(m.tooltip, "two words");
         }},
        {"ATTR_manip_push hand 1 2 sim/p", PARSES, [](const Obj8File& f) { EXPECT_EQ(first<C::AttrManipPush>(f).tooltip, ""); }},
        {"ATTR_manip_push hand 1 2 sim/p   ", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrManipPush>(f).tooltip, ""); }},
        {"ATTR_manip_push hand 1 2 sim/p # not a comment", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrManipPush>(f).tooltip, "# not a comment"); }},
        {"ATTR_manip_push hand 1 2 sim/p,more text", PARSES,
         [](const Obj8File& f) {
             EXPECT_EQ(first<C::AttrManipPush>(f).names[0], "sim/p");
             // A comma ends the name without being consumed, so "sim/p,more text" gives the name
             // "sim/p" and a tooltip that still begins with the comma. A tab ends the tooltip, and
             // the "junk" behind it then stops.
             EXPECT_EQ(first<C::AttrManipPush>(f).tooltip, ",more text");
         }},
        {"ATTR_manip_push hand 1 2 sim/p tip\tjunk", STOPS},
        {"ATTR_manip_push bogus 1 2 sim/p", FAILS},
        {"ATTR_manip_push handy 1 2 sim/p", FAILS},
        {"ATTR_manip_push\nhand 1 2 sim/p", STOPS},
        {"ATTR_manip_radio hand 1 sim/r", PARSES, is<C::AttrManipRadio>()},
        {"ATTR_manip_toggle hand 1 0 sim/t", PARSES, is<C::AttrManipToggle>()},
        {"ATTR_manip_delta hand 1 2 3 4 sim/d", PARSES, is<C::AttrManipDelta>()},
        {"ATTR_manip_wrap hand 1 2 3 4 sim/w", PARSES, is<C::AttrManipWrap>()},
        {"ATTR_manip_wheel 0.1", PARSES, is<C::AttrManipWheel>()},
        {"ATTR_manip_wheel nan", PARSES,
         [](const Obj8File& f) { EXPECT_TRUE(std::isnan(first<C::AttrManipWheel>(f).numbers[0])); }},
        {"ATTR_manip_wheel x", STOPS},
        {"ATTR_manip_command_knob rotate_small_left sim/up sim/down tip", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrManipCommandKnob>(f).cursor, Obj8ManipulatorCursor::RotateSmallLeft); }},
        {"ATTR_manip_command_switch_up_down up_down sim/up sim/down", PARSES,
         [](const Obj8File& f) {
             EXPECT_EQ(first<C::AttrManipCommandSwitchUpDown>(f).cursor, Obj8ManipulatorCursor::UpDown);
         }},
        {"ATTR_manip_command_switch_left_right left_right sim/l sim/r", PARSES,
         [](const Obj8File& f) {
             EXPECT_EQ(first<C::AttrManipCommandSwitchLeftRight>(f).cursor, Obj8ManipulatorCursor::LeftRight);
         }},
        {"ATTR_manip_axis_knob hand 1 2 3 4 sim/a", PARSES, is<C::AttrManipAxisKnob>()},
        {"ATTR_manip_axis_switch_up_down hand 1 2 3 4 sim/a", PARSES, is<C::AttrManipAxisSwitchUpDown>()},
        {"ATTR_manip_axis_switch_up_down hand 1 2 3 sim/a", FAILS},
        {"ATTR_manip_axis_switch_left_right hand 1 2 3 4 sim/a", PARSES, is<C::AttrManipAxisSwitchLeftRight>()},
        {"ATTR_manip_axis_switch_left_right hand 1 2 3", STOPS},
        {"ATTR_manip_axis_switch_left_right bogus 1 2 3 4 sim/a", STOPS},
        {"ATTR_manip_keyframe   0 1", PARSES,
         [](const Obj8File& f) { EXPECT_EQ(first<C::AttrManipKeyframe>(f).numbers, (std::array<float, 2> {0, 1})); }},
        {"ATTR_manip_keyframe 0", FAILS},
        {"ATTR_manip_command_switch_left_right2 hand sim/c", PARSES, is<C::AttrManipCommandSwitchLeftRight2>()},
        {"ATTR_manip_command_switch_up_down2 hand sim/c", PARSES, is<C::AttrManipCommandSwitchUpDown2>()},
        {"ATTR_manip_command_knob2 hand sim/c tip", PARSES, is<C::AttrManipCommandKnob2>()},
        {"ATTR_axis_detented 1 2 3 4 5 sim/d", PARSES, is<C::AttrAxisDetented>()},
        {"ATTR_axis_detented 1 2 3 4 5 sim/d extra", STOPS},
        {"ATTR_axis_detented 1 2 3 4", FAILS},
        {"ATTR_axis_detent_range 1 2 3", PARSES, is<C::AttrAxisDetentRange>()},
        {"ATTR_axis_detent_range 1 2", STOPS},
        {"ATTR_manip_drag_rotate hand 1 2 3 4 5 6 7 8 9 10 11 12 13 sim/a", PARSES,
         [](const Obj8File& f) { EXPECT_FALSE(first<C::AttrManipDragRotate>(f).second_dataref); }},
        {"ATTR_manip_drag_rotate hand 1 2 3 4 5 6 7 8 9 10 11 12 13 sim/a Turn the knob", PARSES,
         [](const Obj8File& f) {
             const auto& m = first<C::AttrManipDragRotate>(f);
             // The word after the first dataref goes to second_dataref whatever it looks like, and
             // only the rest is tooltip. "Turn the knob" is therefore split into "Turn" and "the
             // knob". With nothing after the first dataref, second_dataref stays unset, as the row
             // above checks.
             EXPECT_EQ(m.second_dataref, "Turn");
             EXPECT_EQ(m.tooltip, "the knob");
         }},
        {"ATTR_manip_drag_rotate hand 1 2 3 4 5 6 7 8 9 10 11 12 sim/a", FAILS},
        {"ATTR_manip_bogus hand", STOPS},
    });
}

// IF blocks at the top level, whose parts may hold commands, point data and directives alike. Each
// part needs at least one entry: an empty IF part fails, and an empty ELSE part stops.
TEST(Obj8Lines, Conditionals)
{
    using V = ObjConditionalVariable;
    // A comment is accepted after a command inside a block but not on the IF or ELSE line itself.
    // Variable names must match in full, so GLOBAL_LIGHTINGS and NOTGLOBAL_LIGHTING fail. An error
    // in the body, such as "TRIS 0 4", still fails when wrapped in a block, and a missing ENDIF
    // stops.
    run_rows({
        {"IF NOT GLOBAL_SHADOWS\nTRIS 0 3\nENDIF", PARSES,
         [](const Obj8File& f) {
             const auto& c = first<C::If>(f).conditional;
             ASSERT_EQ(c.branches.size(), 1u);
             EXPECT_TRUE(c.branches[0].negated);
             EXPECT_EQ(c.branches[0].variable, V::GlobalShadows);
             EXPECT_EQ(c.branches[0].entries.size(), 1u);
             EXPECT_TRUE(c.else_entries.empty());
         }},
        {"IF VERSION10\nTRIS 0 3\nELSE IF GLOBAL_LIGHTING\nVT 1 2 3 4 5 6 7 8\nELSE IF NOT SCENERY_SHADOWS\n"
         "TEXTURE a.png\nELSE\nTRIS 0 6\nTRIS 6 3\nENDIF",
         PARSES,
         [](const Obj8File& f) {
             const auto& c = first<C::If>(f).conditional;
             // The IF and each ELSE IF on one line add a branch in order, which makes three here.
             // The plain ELSE adds no branch; its two TRIS lines go to else_entries. The size is
             // asserted first because the lines below index the branches.
             ASSERT_EQ(c.branches.size(), 3u);
             EXPECT_EQ(c.branches[0].variable, V::Version10);
             EXPECT_EQ(c.branches[1].variable, V::GlobalLighting);
             EXPECT_EQ(c.branches[2].variable, V::SceneryShadows);
             EXPECT_TRUE(c.branches[2].negated);
             EXPECT_EQ(c.else_entries.size(), 2u);
         }},
        {"IF GLOBAL_LIGHTING\nENDIF", FAILS},
        {"IF GLOBAL_LIGHTING\nTRIS 0 3\nELSE\nENDIF", STOPS},
        {"IF GLOBAL_LIGHTING # c\nTRIS 0 3\nENDIF", FAILS},
        {"IF GLOBAL_LIGHTING\nTRIS 0 3 # c\nENDIF", PARSES},
        {"IF GLOBAL_LIGHTING\nTRIS 0 3\nELSE # c\nTRIS 0 3\nENDIF", STOPS},
        {"IF NOTGLOBAL_LIGHTING\nTRIS 0 3\nENDIF", FAILS},
        {"IF GLOBAL_LIGHTINGS\nTRIS 0 3\nENDIF", FAILS},
        {"IF BOGUS\nTRIS 0 3\nENDIF", FAILS},
        {"IF GLOBAL_LIGHTING\nTRIS 0 3\n", STOPS},
        {"IFX", STOPS},
        // ELSE at a line end then IF on the next line: an ELSE part holding a nested block.
        {"IF GLOBAL_LIGHTING\nTRIS 0 3\nELSE\nIF VERSION10\nTRIS 0 3\nENDIF\nENDIF", PARSES,
         [](const Obj8File& f) {
             const auto& c = first<C::If>(f).conditional;
             EXPECT_EQ(c.branches.size(), 1u);
             // The inner IF with its TRIS counts as a single entry of the ELSE part, and the outer
             // block keeps one branch. This is why the block needs two ENDIF lines, where an ELSE
             // IF chain needs one.
             ASSERT_EQ(c.else_entries.size(), 1u);
         }},
        {"IF GLOBAL_LIGHTING\nTRIS 0 3\nELSE \nTRIS 0 3\nENDIF", PARSES},
        {"IF GLOBAL_LIGHTING\nTRIS 0 3\nELSE IF BOGUS\nTRIS 0 3\nENDIF", FAILS},
        {"IF GLOBAL_LIGHTING\nTRIS 0 3\nENDIFX", STOPS},
        {"IF GLOBAL_LIGHTING\nTRIS 0 4\nENDIF", FAILS},
    });
}

// Lines of one family never fall through to the next by prefix.
TEST(Obj8Lines, PrefixKeywordsReachTheirOwnRules)
{
    // Each keyword here begins with a shorter valid one, such as IDX10 with IDX or
    // ATTR_cockpit_region with ATTR_cockpit. The type check matters more than the outcome, as it
    // proves which rule took the line. ATTR_LOD_draped even changes kind: it is a directive, while
    // ATTR_LOD is a command. A new keyword that extends an existing one belongs in this table.
    run_rows({
        {"ATTR_manip_command_knob2 hand sim/c tip", PARSES, is<C::AttrManipCommandKnob2>()},
        {"ATTR_manip_command_switch_left_right2 hand sim/c", PARSES, is<C::AttrManipCommandSwitchLeftRight2>()},
        {"ATTR_LOD_draped 10", PARSES, is<D::AttrLodDraped>()},
        {"ATTR_light_level_reset", PARSES, is<C::AttrLightLevelReset>()},
        {"ATTR_cockpit_region 1", PARSES, is<C::AttrCockpitRegion>()},
        {"IDX10 0 1 2 3 4 5 6 7 8 9", PARSES, is<P::Idx10>()},
        {"THERMAL_source2 1 2 sim/c", PARSES, is<D::ThermalSource2>()},
        {"ANIM_rotate_begin 0 0 1\nANIM_rotate_key 0 0\nANIM_rotate_end", PARSES, is<C::AnimRotateBegin>()},
    });
}

} // namespace
} // namespace xplane_parse::obj
