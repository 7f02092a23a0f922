// EFFECT blocks and the EFFECT_EMITTER blocks inside them.
#include "xplane-parse/pss/rules.h"

namespace xplane_parse::pss {

using namespace rules;

// EFFECT_EMITTER <white space>
// NAME <name>
// EMITTER_TYPE [blanks] <32-bit unsigned> [white space and comments]
// <keyframe block> [white space and comments] ...      (one or more)
// END_EFFECT_EMITTER
// Commits after the first white space, up to END_EFFECT_EMITTER.
template<class I>
StatusOf<I> PssEffectEmitter::parse(I& s, PssEffectEmitter& out)
{
    out = {};
    return label(s, "effect_emitter", [&](I& s) {
        QVX_PARSE(keyword_multispace(s, "EFFECT_EMITTER"));
        QVX_PARSE(commit(s, [&](I& s) {
            QVX_PARSE(name_line(s, "name", out.name));
            QVX_PARSE(label(s, "emitter type", [&](I& s) {
                QVX_PARSE(keyword(s, "EMITTER_TYPE"));
                opt_blanks(s);
                QVX_PARSE(parse_uint32(s, out.emitter_type));
                space_or_comment(s);
                return ok(s);
            }));
            return many1(s, [&](I& s) {
                PssKeyframe<PssEffectKeyFrameType> keyframe;
                QVX_PARSE(PssKeyframe<PssEffectKeyFrameType>::parse(s, keyframe));
                space_or_comment(s);
                out.keyframes.push_back(std::move(keyframe));
                return ok(s);
            });
        }));
        return keyword(s, "END_EFFECT_EMITTER");
    });
}

// EFFECT <white space>
// NAME <name>
// DURATION <number> <white space>
// LOOP <0|1> <white space>
// <effect emitter> <white space> ...        (zero or more)
// END_EFFECT
// Commits after the first white space, up to END_EFFECT; the three lines come in this
// order, and only the name line may be followed by comments.
template<class I>
StatusOf<I> PssEffect::parse(I& s, PssEffect& out)
{
    out = {};
    return label(s, "effect", [&](I& s) {
        QVX_PARSE(keyword_multispace(s, "EFFECT"));
        QVX_PARSE(commit(s, [&](I& s) {
            QVX_PARSE(name_line(s, "NAME", out.name));
            QVX_PARSE(label(s, "DURATION", [&](I& s) {
                QVX_PARSE(keyword(s, "DURATION"));
                QVX_PARSE(float_param(s, out.duration));
                return multispace(s);
            }));
            QVX_PARSE(label(s, "LOOP", [&](I& s) {
                QVX_PARSE(keyword(s, "LOOP"));
                QVX_PARSE(blanks(s));
                QVX_PARSE(parse_bool_int_param(s, out.loop));
                return multispace(s);
            }));
            return many0(s, [&](I& s) {
                PssEffectEmitter emitter;
                QVX_PARSE(PssEffectEmitter::parse(s, emitter));
                QVX_PARSE(multispace(s));
                out.effect_emitters.push_back(std::move(emitter));
                return ok(s);
            });
        }));
        return keyword(s, "END_EFFECT");
    });
}

#define QVX_EFFECT_EMITTER(I) template StatusOf<I> PssEffectEmitter::parse(I&, PssEffectEmitter&)
#define QVX_EFFECT(I) template StatusOf<I> PssEffect::parse(I&, PssEffect&)
QVX_INSTANTIATE_RULE(QVX_EFFECT_EMITTER);
QVX_INSTANTIATE_RULE(QVX_EFFECT);

} // namespace xplane_parse::pss
