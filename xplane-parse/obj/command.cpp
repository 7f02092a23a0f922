// Obj8Command::parse and its first two families, geometry and action.
#include "xplane-parse/obj/rules.h"

namespace xplane_parse::obj {

using namespace rules;
using C = Obj8Command;

// An ordered choice between the families. A family that merely errs hands the text to the next
// one; a failure after a commit ends the choice, so the families behind it are not tried.
template<class I>
StatusOf<I> Obj8Command::parse(I& s, Obj8Command& out)
{
    // Every command begins with one of these letters (PERF NOTES: bench/obj8_bench.cpp;
    // point-data lines are tried against every command keyword before they are read).
    static constexpr FirstBytes COMMAND_STARTS {"TLMESAI"};
    if (cannot_start(s, COMMAND_STARTS))
        return error(s, ErrorKind::Tag);

    return alt(
        s,
        [&](I& s) {
            return label(s, "geometry", [&](I& s) { return label(s, "geometry", [&](I& s) { return geometry_family(s, out); }); });
        },
        [&](I& s) {
            // Two label layers wrap this family, as they do geometry and the conditional; changing
            // either alters what a detailed failure can report.
            return label(s, "action command", [&](I& s) { return label(s, "action", [&](I& s) { return action_family(s, out); }); });
        },
        [&](I& s) { return label(s, "state command", [&](I& s) { return state_family(s, out); }); },
        [&](I& s) { return label(s, "anim command", [&](I& s) { return animation_family(s, out); }); },
        [&](I& s) { return label(s, "manip command", [&](I& s) { return manipulator_family(s, out); }); },
        [&](I& s) {
            // The quick pass gives up here without entering the labels. The detailed pass goes
            // through the rule, since it has report entries to collect. Both must reach the same
            // outcome, so this prefix has to stay one that a conditional cannot do without.
            if constexpr (IS_QUICK<I>) {
                if (!s.rest.starts_with("IF"))
                    return error(s, ErrorKind::Tag);
            }
            return label(s, "conditional", [&](I& s) {
                return label(s, "conditional", [&](I& s) {
                    // Parsed into a local block and moved into out at the end, so a conditional
                    // that fails halfway leaves no partial block there.
                    If block;
                    QVX_PARSE(ObjConditional::parse(s, block.conditional));
                    return set(s, out, std::move(block));
                });
            });
        });
}

namespace rules {

// "TRIS" or "LINES": an offset, then a count that the check must pass.
template<class I, class T>
StatusOf<I> offset_and_count(I& s, T& value, std::string_view check_label, std::uint64_t multiple)
{
    // Reads the offset without skipping blanks: both callers have already consumed them. The count
    // goes through usize_param, which takes the blanks before it.
    QVX_PARSE(parse_usize(s, value.offset));
    return label(s, check_label, [&](I& s) {
        // With a multiple of 3, a count of 12 passes (12 % 3 is 0) and 10 is refused (10 % 3 is
        // 1); a count of 0 passes too. Both callers run this inside a commit, so a refused count
        // fails the command instead of letting another rule try. The label covers the count alone,
        // not the offset.
        return verify(s, [&](I& s) { return usize_param(s, value.count); },
                      [&] { return value.count % multiple == 0; });
    });
}

template<class I>
StatusOf<I> geometry_family(I& s, Obj8Command& out)
{
    // First letters of TRIS, LINES and the LIGHT keywords, MAGNET and EMITTER. A geometry keyword
    // with another first letter needs its letter here too.
    static constexpr FirstBytes STARTS {"TLME"};
    if (cannot_start(s, STARTS))
        return error(s, ErrorKind::Tag);

    // Rules that commit (TRIS, LINES, MAGNET) turn a bad parameter into a final failure. The light
    // and emitter rules do not commit, so a bad parameter there lets the remaining alternatives
    // have their turn.
    return alt(
        s,
        // TRIS <offset> <count>: commits after the keyword's blanks, so "TRIS_break" still
        // errs on the missing blank and reaches its own rule.
        [&](I& s) {
            return label(s, "tris", [&](I& s) {
                QVX_PARSE(keyword_space(s, "TRIS"));
                return commit(s, [&](I& s) {
                    C::Tris v;
                    QVX_PARSE(offset_and_count(s, v, "TRIS count must be a multiple of 3", 3));
                    return set(s, out, v);
                });
            });
        },
        [&](I& s) { return label(s, "tris break", [&](I& s) { return bare<C::TrisBreak>(s, "TRIS_break", out); }); },
        // LINES <offset> <count>: commits right after the keyword.
        [&](I& s) {
            return label(s, "lines", [&](I& s) {
                // No other geometry keyword begins with LINES, so committing before the blanks
                // hides no later rule. A LINES without a blank after it is therefore a failure,
                // not a mere mismatch.
                QVX_PARSE(keyword(s, "LINES"));
                return commit(s, [&](I& s) {
                    C::Lines v;
                    QVX_PARSE(blanks(s));
                    QVX_PARSE(offset_and_count(s, v, "LINES count must be a multiple of 2", 2));
                    return set(s, out, v);
                });
            });
        },
        [&](I& s) {
            return label(s, "lights", [&](I& s) {
                C::Lights v;
                // A plain keyword is enough here, because usize_param takes the blanks before its
                // number. Rules that go on with token need keyword_space instead.
                QVX_PARSE(keyword(s, "LIGHTS"));
                QVX_PARSE(usize_param(s, v.offset));
                QVX_PARSE(usize_param(s, v.count));
                return set(s, out, v);
            });
        },
        [&](I& s) {
            return label(s, "light named", [&](I& s) {
                C::LightNamed v;
                QVX_PARSE(keyword_space(s, "LIGHT_NAMED"));
                QVX_PARSE(token(s, v.name));
                QVX_PARSE(float_params(s, v.numbers));
                return set(s, out, std::move(v));
            });
        },
        [&](I& s) {
            return label(s, "light_custom", [&](I& s) {
                C::LightCustom v;
                QVX_PARSE(keyword_space(s, "LIGHT_CUSTOM"));
                QVX_PARSE(token(s, v.name));
                QVX_PARSE(float_params(s, v.numbers));
                return set(s, out, std::move(v));
            });
        },
        // LIGHT_PARAM <name> <3 numbers> and the rest of the line up to a tab, dropped.
        [&](I& s) {
            return label(s, "light_param", [&](I& s) {
                C::LightParam v;
                QVX_PARSE(keyword_space(s, "LIGHT_PARAM"));
                QVX_PARSE(token(s, v.name));
                QVX_PARSE(float_params(s, v.numbers));
                std::string_view dropped;
                // The status is ignored because the text is optional. It is still consumed, so
                // that parsing goes on behind it and not in the middle of the line.
                tooltip_opt_param(s, dropped);
                return set(s, out, std::move(v));
            });
        },
        [&](I& s) {
            return label(s, "light_spill_custom", [&](I& s) {
                C::LightSpillCustom v;
                QVX_PARSE(keyword(s, "LIGHT_SPILL_CUSTOM"));
                QVX_PARSE(float_params(s, v.numbers));
                QVX_PARSE(dataref_param(s, v.dataref));
                return set(s, out, std::move(v));
            });
        },
        [&](I& s) {
            return label(s, "magnet", [&](I& s) {
                QVX_PARSE(keyword_space(s, "MAGNET"));
                return commit(s, [&](I& s) {
                    // The combined word must stay first. Were "xpad" tried before it,
                    // "xpad|flashlight" would match on its first four letters and leave
                    // "|flashlight" where the numbers are expected, and after the commit that is a
                    // final failure.
                    static constexpr std::array<Word<Obj8MagnetType>, 3> TYPES {{
                        {"xpad|flashlight", Obj8MagnetType::XpadFlashlight},
                        {"xpad", Obj8MagnetType::Xpad},
                        {"flashlight", Obj8MagnetType::Flashlight},
                    }};
                    C::Magnet v;
                    QVX_PARSE(token(s, v.name));
                    QVX_PARSE(blanks(s));
                    QVX_PARSE(one_of_three_keywords(s, TYPES, v.type));
                    QVX_PARSE(float_params(s, v.numbers));
                    return set(s, out, std::move(v));
                });
            });
        },
        [&](I& s) {
            return label(s, "emitter", [&](I& s) {
                C::Emitter v;
                QVX_PARSE(keyword_space(s, "EMITTER"));
                QVX_PARSE(token(s, v.name));
                QVX_PARSE(float_params(s, v.numbers));
                // The index may be absent, yet the status is checked, unlike that of the optional
                // text in LIGHT_PARAM: this call can still refuse the line.
                QVX_PARSE(usize_opt_param(s, v.index));
                return set(s, out, std::move(v));
            });
        });
}

template<class I>
StatusOf<I> action_family(I& s, Obj8Command& out)
{
    if constexpr (IS_QUICK<I>) {
        // Both keywords below begin with SMOKE_, so the quick pass can skip the pair on one
        // comparison. A new action keyword without that prefix would be found by the detailed pass
        // alone, and the two would disagree.
        if (!s.rest.starts_with("SMOKE_"))
            return error(s, ErrorKind::Tag);
    }
    return alt(
        s,
        [&](I& s) {
            return label(s, "smoke_white", [&](I& s) {
                C::SmokeWhite v;
                QVX_PARSE(keyword(s, "SMOKE_WHITE"));
                QVX_PARSE(float_params(s, v.numbers));
                return set(s, out, v);
            });
        },
        [&](I& s) {
            return label(s, "smoke_black", [&](I& s) {
                C::SmokeBlack v;
                QVX_PARSE(keyword(s, "SMOKE_BLACK"));
                QVX_PARSE(float_params(s, v.numbers));
                return set(s, out, v);
            });
        });
}

// The templates are defined in this source file, so other files can link against them only for the
// input types instantiated here.
#define QVX_GEOMETRY(I) template StatusOf<I> geometry_family(I&, Obj8Command&)
#define QVX_ACTION(I) template StatusOf<I> action_family(I&, Obj8Command&)
QVX_INSTANTIATE_OBJ_RULE(QVX_GEOMETRY);
QVX_INSTANTIATE_OBJ_RULE(QVX_ACTION);

} // namespace rules

// Stands outside namespace rules because Obj8Command is a member of the enclosing namespace, where
// its explicit instantiation has to be written.
#define QVX_COMMAND(I) template StatusOf<I> Obj8Command::parse(I&, Obj8Command&)
QVX_INSTANTIATE_OBJ_RULE(QVX_COMMAND);

} // namespace xplane_parse::obj
