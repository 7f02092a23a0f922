// Directives: the one-line settings of a whole object (textures, rain, thermal and wiper
// settings, point counts, layer groups, global shading, placement).
#include "xplane-parse/obj/rules.h"

namespace xplane_parse::obj {

using namespace rules;
using D = Obj8Directive;

template<class I>
StatusOf<I> Obj8TextureUsageRule::parse(I& s, Obj8TextureUsage& out)
{
    // None of the three words is a prefix of another, so "material_gloss" and "gloss" cannot be
    // mistaken for each other in either order.
    static constexpr std::array<Word<Obj8TextureUsage>, 3> WORDS {{
        {"normal", Obj8TextureUsage::Normal},
        {"material_gloss", Obj8TextureUsage::MaterialGloss},
        {"gloss", Obj8TextureUsage::Gloss},
    }};
    return one_of(s, WORDS, out);
}

namespace {

// <keyword> <blanks> <path>
template<class T, class I>
StatusOf<I> keyword_path(I& s, std::string_view kw, Obj8Directive& out, std::string_view label_text = {})
{
    // The blanks belong to the keyword step, so a longer keyword with the same beginning fails
    // right here, before a token is read. out is written only once the path has been read.
    auto rule = [&](I& s) {
        T v;
        QVX_PARSE(keyword_space(s, kw));
        QVX_PARSE(rules::token(s, v.path));
        return set(s, out, std::move(v));
    };
    // Most callers pass no label and run the rule bare; RAIN_friction is the one that names itself
    // in the report.
    return label_text.empty() ? rule(s) : label(s, label_text, rule);
}

// <keyword> <float_param>...
template<class T, class I>
StatusOf<I> keyword_numbers(I& s, std::string_view kw, Obj8Directive& out, std::string_view label_text = {})
{
    // Takes the keyword without blanks, since each number brings the blanks before it. A keyword
    // with nothing after it therefore fails at the first number.
    auto rule = [&](I& s) {
        T v;
        QVX_PARSE(keyword(s, kw));
        QVX_PARSE(float_params(s, v.numbers));
        return set(s, out, v);
    };
    return label_text.empty() ? rule(s) : label(s, label_text, rule);
}

// <keyword> <blanks> <name> <blanks> <number>
template<class T, class I>
StatusOf<I> keyword_name_number(I& s, std::string_view kw, Obj8Directive& out)
{
    // Name and number are read by rules that take no leading blanks, hence the explicit steps
    // between them. The blanks after the keyword also keep ATTR_layer_group from taking an
    // "ATTR_layer_group_draped" line: it fails at the "_", uncommitted, and the later alternative
    // reads it.
    T v;
    QVX_PARSE(keyword_space(s, kw));
    QVX_PARSE(rules::token(s, v.name));
    QVX_PARSE(blanks(s));
    QVX_PARSE(number(s, v.number));
    return set(s, out, std::move(v));
}

template<class I>
StatusOf<I> texture_group(I& s, Obj8Directive& out)
{
    return alt(
        s, [&](I& s) { return keyword_path<D::TextureLit>(s, "TEXTURE_LIT", out); },
        [&](I& s) { return keyword_path<D::TextureNormal>(s, "TEXTURE_NORMAL", out); },
        [&](I& s) {
            return label(s, "TEXTURE_MAP", [&](I& s) {
                D::TextureMap v;
                QVX_PARSE(keyword_space(s, "TEXTURE_MAP"));
                // The usage word is required and comes before the path: "TEXTURE_MAP normal a.png"
                // gives Normal and "a.png". Nothing is committed here, so an unknown usage only
                // fails this alternative.
                QVX_PARSE(Obj8TextureUsageRule::parse(s, v.usage));
                QVX_PARSE(blanks(s));
                QVX_PARSE(rules::token(s, v.path));
                return set(s, out, std::move(v));
            });
        },
        // Last of the four: "TEXTURE" is a prefix of the others.
        [&](I& s) {
            D::Texture v;
            bool has_blanks = false;
            std::optional<std::string_view> path;
            QVX_PARSE(keyword_opt_path(s, "TEXTURE", has_blanks, path));
            // A TEXTURE line without a path is valid and leaves v.path unset, which keeps it
            // distinct from a line that names one.
            if (path)
                v.path.emplace(*path);
            return set(s, out, std::move(v));
        });
}

template<class I>
StatusOf<I> thermal_source2(I& s, Obj8Directive& out)
{
    return label(s, "THERMAL_source2", [&](I& s) {
        QVX_PARSE(keyword_space(s, "THERMAL_source2"));
        // From here on the line can be nothing else, so a bad index, value or dataref ends the
        // whole parse of the entry and keeps the error at the spot where it arose. The index is
        // read without leading blanks because keyword_space has consumed them.
        return commit(s, [&](I& s) {
            D::ThermalSource2 v;
            QVX_PARSE(parse_usize(s, v.index));
            // The number must be tried before the name, since a dataref may be any token, digits
            // included. "THERMAL_source2 0 25.0 a/b" gives index 0, the float 25.0 and the dataref
            // "a/b"; in the reverse order 25.0 would be stored as a name.
            QVX_PARSE(alt(
                s,
                [&](I& s) {
                    float number = 0.0f;
                    QVX_PARSE(float_param(s, number));
                    v.value.value = number;
                    return ok(s);
                },
                [&](I& s) {
                    std::string name;
                    QVX_PARSE(rules::dataref_param(s, name));
                    v.value.value = std::move(name);
                    return ok(s);
                }));
            QVX_PARSE(rules::dataref_param(s, v.dataref));
            return set(s, out, std::move(v));
        });
    });
}

template<class I>
StatusOf<I> global_group(I& s, Obj8Directive& out)
{
    return alt(
        s,
        [&](I& s) {
            D::GlobalLuminance v;
            // Both spellings yield the same GlobalLuminance, so which one the text used is not
            // kept.
            QVX_PARSE(either_keyword(s, "GLOBAL_luminence", "GLOBAL_luminance"));
            QVX_PARSE(blanks(s));
            QVX_PARSE(number(s, v.numbers[0]));
            return set(s, out, v);
        },
        [&](I& s) { return keyword_numbers<D::GlobalNoBlend>(s, "GLOBAL_no_blend", out); },
        [&](I& s) { return keyword_numbers<D::GlobalShadowBlend>(s, "GLOBAL_shadow_blend", out); },
        [&](I& s) { return keyword_numbers<D::GlobalSpecular>(s, "GLOBAL_specular", out, "GLOBAL_specular"); },
        [&](I& s) { return keyword_numbers<D::GlobalTint>(s, "GLOBAL_tint", out); },
        [&](I& s) { return bare<D::GlobalNoShadow>(s, "GLOBAL_no_shadow", out); });
}

} // namespace

// Obj8FileEntry::parse tries this rule before commands and point data. A line of another kind must
// therefore come back as an uncommitted error, or those rules would never see it.
template<class I>
StatusOf<I> Obj8Directive::parse(I& s, Obj8Directive& out)
{
    // Holds the first letter of every keyword below, in the case it is written: "s" is for
    // slung_load_weight and "S" for SLOPE_LIMIT. A new directive with another initial needs its
    // letter added, or it is refused before its alternative runs.
    static constexpr FirstBytes DIRECTIVE_STARTS {"PTRWsACGSNB"};
    if (cannot_start(s, DIRECTIVE_STARTS))
        return error(s, ErrorKind::Tag);
    // Of the many "ATTR_" lines only "ATTR_layer_group..." and "ATTR_LOD_draped" are
    // directives.
    static constexpr FirstBytes ATTR_DIRECTIVES {"lL"};
    // The check for 'A' limits this second test to attribute lines; without it, TEXTURE and the
    // rest would be refused for lacking "ATTR_". The filter is coarse: "ATTR_light_level" passes
    // on its "l" and is then turned down by the alternatives.
    if (s.rest.starts_with('A') && cannot_start(s, "ATTR_", ATTR_DIRECTIVES))
        return error(s, ErrorKind::Tag);

    return alt(
        s, [&](I& s) { return keyword_path<ParticleSystem>(s, "PARTICLE_SYSTEM", out); },
        [&](I& s) { return texture_group(s, out); },
        [&](I& s) {
            return alt(
                s,
                [&](I& s) {
                    return label(s, "RAIN_scale", [&](I& s) {
                        QVX_PARSE(either_keyword(s, "RAIN_scale", "RAIN_SCALE"));
                        QVX_PARSE(blanks(s));
                        // Committed after either spelling and its blanks, so a bad number is
                        // reported here. RAIN_friction beside it is not committed.
                        return commit(s, [&](I& s) {
                            RainScale v;
                            QVX_PARSE(number(s, v.numbers[0]));
                            return set(s, out, v);
                        });
                    });
                },
                [&](I& s) { return keyword_path<RainFriction>(s, "RAIN_friction", out, "RAIN_friction"); });
        },
        [&](I& s) { return keyword_path<ThermalTexture>(s, "THERMAL_texture", out); },
        [&](I& s) {
            return alt(
                s,
                [&](I& s) {
                    // Comes before thermal_source2 without taking its lines: on "THERMAL_source2"
                    // the blanks required after the keyword fail at the 2.
                    return label(s, "THERMAL_source", [&](I& s) {
                        ThermalSource v;
                        QVX_PARSE(keyword_space(s, "THERMAL_source"));
                        QVX_PARSE(rules::token(s, v.first_dataref));
                        QVX_PARSE(rules::dataref_param(s, v.second_dataref));
                        return set(s, out, std::move(v));
                    });
                },
                [&](I& s) { return thermal_source2(s, out); });
        },
        [&](I& s) { return keyword_path<WiperTexture>(s, "WIPER_texture", out); },
        [&](I& s) {
            WiperParam v;
            QVX_PARSE(keyword(s, "WIPER_param"));
            QVX_PARSE(rules::dataref_param(s, v.dataref));
            QVX_PARSE(float_params(s, v.numbers));
            return set(s, out, std::move(v));
        },
        [&](I& s) {
            QVX_PARSE(keyword_space(s, "POINT_COUNTS"));
            return commit(s, [&](I& s) {
                PointCounts v;
                // The first count follows blanks already consumed, so it uses the plain integer
                // rule; the others read their own. A line with fewer counts than v.counts has
                // slots fails for good, because the commit rules out other alternatives.
                QVX_PARSE(parse_usize(s, v.counts[0]));
                for (std::size_t i = 1; i < v.counts.size(); ++i)
                    QVX_PARSE(usize_param(s, v.counts[i]));
                return set(s, out, v);
            });
        },
        [&](I& s) {
            SlungLoadWeight v;
            QVX_PARSE(keyword_space(s, "slung_load_weight"));
            QVX_PARSE(number(s, v.numbers[0]));
            return set(s, out, v);
        },
        [&](I& s) { return keyword_name_number<AttrLayerGroup>(s, "ATTR_layer_group", out); },
        [&](I& s) { return keyword_numbers<CockpitRegion>(s, "COCKPIT_REGION", out); },
        [&](I& s) { return global_group(s, out); },
        [&](I& s) { return keyword_numbers<SlopeLimit>(s, "SLOPE_LIMIT", out); },
        [&](I& s) { return bare<Tilted>(s, "TILTED", out); },
        [&](I& s) { return bare<RequireWet>(s, "REQUIRE_WET", out); },
        [&](I& s) { return bare<RequireDry>(s, "REQUIRE_DRY", out); },
        [&](I& s) { return keyword_name_number<AttrLayerGroupDraped>(s, "ATTR_layer_group_draped", out); },
        [&](I& s) {
            // The distance is a 32-bit unsigned integer, unlike the values of the ATTR_LOD
            // command, which go through float_params.
            AttrLodDraped v;
            QVX_PARSE(keyword_space(s, "ATTR_LOD_draped"));
            QVX_PARSE(parse_uint32(s, v.distance));
            return set(s, out, v);
        },
        [&](I& s) { return bare<GlobalCockpitLit>(s, "GLOBAL_cockpit_lit", out); },
        [&](I& s) { return bare<NormalMetalness>(s, "NORMAL_METALNESS", out); },
        [&](I& s) { return bare<BlendGlass>(s, "BLEND_GLASS", out); });
}

#define QVX_DIRECTIVE(I) template StatusOf<I> Obj8Directive::parse(I&, Obj8Directive&)
#define QVX_TEXTURE_USAGE(I) template StatusOf<I> Obj8TextureUsageRule::parse(I&, Obj8TextureUsage&)
// These lines emit the code that other source files link to, for the input types the macro covers.
// A further rule called from outside needs its own pair of macro and instantiation.
QVX_INSTANTIATE_OBJ_RULE(QVX_DIRECTIVE);
QVX_INSTANTIATE_OBJ_RULE(QVX_TEXTURE_USAGE);

} // namespace xplane_parse::obj
