// The state family: the "ATTR_" attributes of drawing and surfaces.
#include "xplane-parse/obj/rules.h"

namespace xplane_parse::obj {

using namespace rules;
using C = Obj8Command;

// Serves as the optional last word of hard_deck and hard, which both call it inside opt, so a word
// outside the table means "no surface" there and not a failed line. No word in the table is a
// prefix of another, so their order is free; a new word that extends an existing one would make
// the order matter.
template<class I>
StatusOf<I> Obj8SurfaceRule::parse(I& s, Obj8Surface& out)
{
    static constexpr std::array<Word<Obj8Surface>, 10> WORDS {{
        {"water", Obj8Surface::Water},       {"concrete", Obj8Surface::Concrete},
        {"asphalt", Obj8Surface::Asphalt},   {"grass", Obj8Surface::Grass},
        {"dirt", Obj8Surface::Dirt},         {"gravel", Obj8Surface::Gravel},
        {"lakebed", Obj8Surface::Lakebed},   {"snow", Obj8Surface::Snow},
        {"shoulder", Obj8Surface::Shoulder}, {"blastpad", Obj8Surface::Blastpad},
    }};
    return one_of(s, WORDS, out);
}

namespace rules {
namespace {

// <keyword> <n numbers>, under a label.
template<class T, class I>
StatusOf<I> keyword_numbers(I& s, std::string_view kw, std::string_view label_text, Obj8Command& out)
{
    // The value is built in a local and handed to out as the last step, so a line that breaks off
    // in the middle of its numbers stores nothing. How many numbers are needed follows from the
    // numbers member of T.
    auto rule = [&](I& s) {
        T v;
        QVX_PARSE(keyword(s, kw));
        QVX_PARSE(float_params(s, v.numbers));
        return set(s, out, v);
    };
    // An empty label text runs the rule with no label around it, as ATTR_shadow_blend does. The
    // label is separate from the keyword because they can differ: ATTR_LOD reports as "attr_lod".
    if (label_text.empty())
        return rule(s);
    return label(s, label_text, rule);
}

// <keyword> <blanks> ▶ <unsigned integer>
template<class T, class I>
StatusOf<I> committed_integer(I& s, std::string_view kw, Obj8Command& out, std::uint64_t T::*field)
{
    // The keyword and its blanks stay outside the commit, so a line with another keyword still
    // falls through to the next alternative. Once they match, a bad integer is final:
    // "ATTR_poly_os x" fails at the x and no later alternative is tried.
    return label(s, kw, [&](I& s) {
        QVX_PARSE(keyword_space(s, kw));
        return commit(s, [&](I& s) {
            T v;
            QVX_PARSE(parse_usize(s, v.*field));
            return set(s, out, v);
        });
    });
}

template<class I>
StatusOf<I> cockpit_device(I& s, Obj8Command& out)
{
    // The search takes the first name that the input starts with. That is unambiguous while no
    // name is a prefix of another; if one ever becomes so, the longer has to stand first.
    static constexpr std::array<std::string_view, 19> DEVICES {
        "GNS430_1",     "GNS430_2",     "GNS530_1",     "GNS530_2",     "CDU739_1",
        "CDU739_2",     "G1000_PFD1",   "G1000_MFD",    "G1000_PFD2",   "CDU815_1",
        "CDU815_2",     "Primus_PFD_1", "Primus_PFD_2", "Primus_MFD_1", "Primus_MFD_2",
        "Primus_MFD_3", "Primus_RMU_1", "Primus_RMU_2", "MCDU_1",
    };
    return label(s, "ATTR_cockpit_device", [&](I& s) {
        QVX_PARSE(keyword_space(s, "ATTR_cockpit_device"));
        return commit(s, [&](I& s) {
            C::AttrCockpitDevice v;
            std::string_view device;
            for (std::string_view word : DEVICES) {
                // This compares just the length of the name and does not check where the word
                // ends. The blanks that usize_param needs do that: "MCDU_12" matches "MCDU_1" and
                // then fails at the 2.
                if (s.rest.starts_with(word)) {
                    device = word;
                    break;
                }
            }
            // No table entry is empty, so an empty device means that nothing matched. The input
            // has not moved yet, so both report entries point at the start of the name.
            if (device.empty()) {
                auto status = error(s, ErrorKind::Tag);
                status.add(s.pos(), ErrorKind::Alt);
                return status;
            }
            v.device.assign(device);
            s.advance(device.size());
            QVX_PARSE(usize_param(s, v.bus));
            QVX_PARSE(blanks(s));
            // The sign has to be tested first, because the other choice reads an unsigned integer.
            // In "G1000_PFD1 0 -1 1" the bus is 0, the channel keeps its initial state and the
            // final 1 goes to auto_adjust. "-12" is not taken for -1 followed by something else:
            // the blanks required below fail at the 2.
            if (s.rest.starts_with("-1")) {
                s.advance(2);
            } else {
                std::uint64_t channel = 0;
                // Spelled out in place of QVX_PARSE so that the failure also gets an Alt entry,
                // the integer being the second of two choices.
                if (auto status = parse_usize(s, channel); !status.is_ok()) {
                    status.add(s.pos(), ErrorKind::Alt);
                    return status;
                }
                v.lighting_channel = channel;
            }
            QVX_PARSE(blanks(s));
            QVX_PARSE(parse_bool_int_param(s, v.auto_adjust));
            return set(s, out, std::move(v));
        });
    });
}

template<class I>
StatusOf<I> light_level(I& s, Obj8Command& out)
{
    return label(s, "ATTR_light_level", [&](I& s) {
        C::AttrLightLevel v;
        QVX_PARSE(keyword(s, "ATTR_light_level"));
        QVX_PARSE(float_params(s, v.numbers));
        // Any token qualifies as the dataref, digits included; only then a number.
        dataref_opt_param(s, v.dataref);
        // Depends on the dataref step having run first. A single token after the numbers, even
        // 0.5, becomes the dataref and leaves value unset; a number reaches value only as the
        // second token.
        QVX_PARSE(float_opt_param(s, v.value));
        return set(s, out, std::move(v));
    });
}

// ATTR_hard_deck <blanks> [surface]: the blanks are required and stay consumed.
template<class I>
StatusOf<I> hard_deck(I& s, Obj8Command& out)
{
    C::AttrHardDeck v;
    QVX_PARSE(keyword_space(s, "ATTR_hard_deck"));
    // This local holds a value even when no word was read, so present, and not surface itself,
    // decides whether the command carries a surface.
    Obj8Surface surface {};
    bool present = false;
    QVX_PARSE(opt(s, present, [&](I& s) { return Obj8SurfaceRule::parse(s, surface); }));
    if (present)
        v.surface = surface;
    return set(s, out, v);
}

// ATTR_hard [<blanks> surface]: the blanks and the word together, or nothing, so a bare
// "ATTR_hard" at a line end or before a comment keeps what follows for the next entry.
template<class I>
StatusOf<I> hard(I& s, Obj8Command& out)
{
    C::AttrHard v;
    QVX_PARSE(keyword(s, "ATTR_hard"));
    Obj8Surface surface {};
    bool present = false;
    // Blanks and word share one opt so that a failing word also gives back the blanks before it.
    // Two separate steps would keep the blanks consumed, as hard_deck does.
    QVX_PARSE(opt(s, present, [&](I& s) {
        QVX_PARSE(blanks(s));
        return Obj8SurfaceRule::parse(s, surface);
    }));
    if (present)
        v.surface = surface;
    return set(s, out, v);
}

} // namespace

template<class I>
StatusOf<I> state_family(I& s, Obj8Command& out)
{
    // The letters that follow "ATTR_" in the family's keywords.
    static constexpr FirstBytes AFTER_PREFIX {"Lasedrpchlnb"};
    // A cheap test that spares unrelated lines the long chain of alternatives. A new keyword whose
    // first letter after "ATTR_" is not in the set is turned away here, however well its
    // alternative below is written, so extend both together.
    if (cannot_start(s, "ATTR_", AFTER_PREFIX))
        return error(s, ErrorKind::Tag);
    // The first alternative that succeeds wins, so order matters where one keyword begins another.
    // ATTR_cockpit stands after its longer relatives, and ATTR_shadow_blend before ATTR_shadow.
    // ATTR_light_level may precede ATTR_light_level_reset because it needs numbers: it fails at
    // "_reset" without a commit, and the next alternative gets the line.
    return alt(
        s,
        [&](I& s) { return keyword_numbers<C::AttrLod>(s, "ATTR_LOD", "attr_lod", out); },
        [&](I& s) {
            return alt(
                s,
                [&](I& s) { return keyword_numbers<C::AttrAmbientRgb>(s, "ATTR_ambient_rgb", "ATTR_ambient_rgb", out); },
                [&](I& s) { return keyword_numbers<C::AttrSpecularRgb>(s, "ATTR_specular_rgb", "ATTR_specular_rgb", out); },
                [&](I& s) { return keyword_numbers<C::AttrEmissionRgb>(s, "ATTR_emission_rgb", "ATTR_emission_rgb", out); },
                [&](I& s) { return keyword_numbers<C::AttrDiffuseRgb>(s, "ATTR_diffuse_rgb", "ATTR_diffuse_rgb", out); },
                [&](I& s) { return keyword_numbers<C::AttrEmissiveRgb>(s, "ATTR_emissive_rgb", "ATTR_emissive_rgb", out); },
                [&](I& s) {
                    return keyword_numbers<C::AttrShininessRgb>(s, "ATTR_shininess_rgb", "ATTR_shininess_rgb", out);
                });
        },
        [&](I& s) { return keyword_numbers<C::AttrShinyRat>(s, "ATTR_shiny_rat", "ATTR_shiny_rat", out); },
        [&](I& s) { return label(s, "ATTR_reset", [&](I& s) { return bare<C::AttrReset>(s, "ATTR_reset", out); }); },
        [&](I& s) { return committed_integer<C::AttrPolyOs>(s, "ATTR_poly_os", out, &C::AttrPolyOs::value); },
        // ATTR_cockpit_lit_only [<unsigned integer>]: the number is read and dropped.
        [&](I& s) {
            return label(s, "ATTR_cockpit_lit_only", [&](I& s) {
                QVX_PARSE(keyword(s, "ATTR_cockpit_lit_only"));
                std::optional<std::uint64_t> dropped;
                // The number must be consumed although the command does not carry it; left in
                // place, it would be read as the start of the next entry.
                QVX_PARSE(usize_opt_param(s, dropped));
                return set(s, out, C::AttrCockpitLitOnly {});
            });
        },
        [&](I& s) {
            return committed_integer<C::AttrCockpitRegion>(s, "ATTR_cockpit_region", out, &C::AttrCockpitRegion::region);
        },
        [&](I& s) { return cockpit_device(s, out); },
        [&](I& s) { return label(s, "ATTR_cockpit", [&](I& s) { return bare<C::AttrCockpit>(s, "ATTR_cockpit", out); }); },
        [&](I& s) {
            return label(s, "ATTR_no_cockpit", [&](I& s) { return bare<C::AttrNoCockpit>(s, "ATTR_no_cockpit", out); });
        },
        [&](I& s) {
            return label(s, "ATTR_hud_glass", [&](I& s) { return bare<C::AttrHudGlass>(s, "ATTR_hud_glass", out); });
        },
        [&](I& s) {
            return label(s, "ATTR_hud_reset", [&](I& s) { return bare<C::AttrHudReset>(s, "ATTR_hud_reset", out); });
        },
        [&](I& s) { return light_level(s, out); },
        [&](I& s) { return bare<C::AttrLightLevelReset>(s, "ATTR_light_level_reset", out); },
        [&](I& s) { return keyword_numbers<C::AttrShadowBlend>(s, "ATTR_shadow_blend", "", out); },
        [&](I& s) { return bare<C::AttrDraped>(s, "ATTR_draped", out); },
        [&](I& s) { return bare<C::AttrNoDraped>(s, "ATTR_no_draped", out); },
        [&](I& s) {
            // hard_deck has to come before hard. The surface after ATTR_hard is optional, so hard
            // would accept the front of "ATTR_hard_deck" and leave "_deck" behind.
            return alt(
                s, [&](I& s) { return hard_deck(s, out); }, [&](I& s) { return hard(s, out); },
                [&](I& s) { return bare<C::AttrNoHard>(s, "ATTR_no_hard", out); },
                [&](I& s) { return bare<C::AttrNoCull>(s, "ATTR_no_cull", out); },
                [&](I& s) { return bare<C::AttrCull>(s, "ATTR_cull", out); },
                [&](I& s) { return bare<C::AttrNoBlend>(s, "ATTR_no_blend", out); },
                [&](I& s) { return bare<C::AttrBlend>(s, "ATTR_blend", out); },
                [&](I& s) { return bare<C::AttrShadow>(s, "ATTR_shadow", out); },
                [&](I& s) { return bare<C::AttrNoShadow>(s, "ATTR_no_shadow", out); },
                [&](I& s) { return bare<C::AttrSolidCamera>(s, "ATTR_solid_camera", out); },
                [&](I& s) { return bare<C::AttrNoSolidCamera>(s, "ATTR_no_solid_camera", out); },
                [&](I& s) { return bare<C::AttrDrawEnable>(s, "ATTR_draw_enable", out); },
                [&](I& s) { return bare<C::AttrDrawDisable>(s, "ATTR_draw_disable", out); });
        });
}

// The template is defined in a source file, so callers elsewhere can link only to the input types
// instantiated here. The helpers in the unnamed namespace need no such line, being instantiated by
// their use.
#define QVX_STATE(I) template StatusOf<I> state_family(I&, Obj8Command&)
QVX_INSTANTIATE_OBJ_RULE(QVX_STATE);

} // namespace rules

// Stands outside namespace rules because an explicit instantiation must sit in a namespace that
// encloses its class, and Obj8SurfaceRule belongs to obj.
#define QVX_SURFACE(I) template StatusOf<I> Obj8SurfaceRule::parse(I&, Obj8Surface&)
QVX_INSTANTIATE_OBJ_RULE(QVX_SURFACE);

} // namespace xplane_parse::obj
