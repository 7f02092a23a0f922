// PARTICLE blocks: a name, then properties and keyframe blocks in any order and number.
#include "xplane-parse/pss/rules.h"

#include <array>

namespace xplane_parse::pss {

using namespace rules;

namespace {

// The mode words are checked, not kept.
template<std::size_t N>
using ModeWords = std::array<Word<bool>, N>;

template<class I, std::size_t N>
StatusOf<I> mode_word(I& s, const ModeWords<N>& words)
{
    bool matched = false;
    QVX_PARSE(blanks(s));
    return one_of(s, words, matched);
}

// One property or keyframe block; the values are read and dropped. The first four
// properties commit after their keyword; the others let the next alternative be tried.
template<class I>
StatusOf<I> property(I& s)
{
    static constexpr ModeWords<4> BILLBOARD_MODES {{
        {"BILLBOARD", true}, {"HEAT_BILLBOARD", true}, {"SPILL_LIGHT", true}, {"AXIAL_BILLBOARD", true},
    }};
    static constexpr ModeWords<2> BLEND_MODES {{{"BLEND", true}, {"ADD", true}}};
    static constexpr ModeWords<3> COLLISION_MODES {{{"NONE", true}, {"BOUNCE", true}, {"DIE", true}}};

    std::uint64_t integer = 0;
    float value = 0.0f;
    bool flag = false;
    auto committed = [](I& s, std::string_view kw, auto&& rest) {
        QVX_PARSE(keyword(s, kw));
        return commit(s, rest);
    };
    auto integer_property = [&](I& s, std::string_view kw) {
        QVX_PARSE(keyword(s, kw));
        return usize_param(s, integer);
    };
    return alt(
        s,
        [&](I& s) { return committed(s, "MAX_PARTICLES", [&](I& s) { return usize_param(s, integer); }); },
        [&](I& s) { return committed(s, "BILLBOARD_MODE", [&](I& s) { return mode_word(s, BILLBOARD_MODES); }); },
        [&](I& s) { return committed(s, "BLEND_MODE", [&](I& s) { return mode_word(s, BLEND_MODES); }); },
        [&](I& s) { return committed(s, "COLLISION_MODE", [&](I& s) { return mode_word(s, COLLISION_MODES); }); },
        [&](I& s) { return integer_property(s, "TEX_CELLS_X"); },
        [&](I& s) { return integer_property(s, "TEX_CELLS_Y"); },
        [&](I& s) { return integer_property(s, "ANIM_CELL_START"); },
        [&](I& s) { return integer_property(s, "ANIM_CELL_COUNT"); },
        [&](I& s) { return integer_property(s, "ANIM_CELL_REPEAT"); },
        [&](I& s) {
            QVX_PARSE(keyword_space(s, "ANIM_CELL_RANDOM"));
            return parse_bool_int_param(s, flag);
        },
        [&](I& s) { return keyword_float(s, "DIFFUSE", value); },
        [&](I& s) { return keyword_float(s, "AMBIENT", value); },
        [&](I& s) {
            PssKeyframe<PssParticleKeyFrameType> keyframe;
            return PssKeyframe<PssParticleKeyFrameType>::parse(s, keyframe);
        });
}

} // namespace

// PARTICLE <white space>
// NAME <name>
// <property or keyframe block> <white space> ...      (one or more)
// END_PARTICLE
// Commits after the first white space, up to END_PARTICLE: a missing END_PARTICLE is an
// error, which ends the file's entries there.
template<class I>
StatusOf<I> PssParticle::parse(I& s, PssParticle& out)
{
    out = {};
    return label(s, "particle", [&](I& s) {
        QVX_PARSE(keyword_multispace(s, "PARTICLE"));
        QVX_PARSE(commit(s, [&](I& s) {
            QVX_PARSE(name_line(s, "NAME", out.name));
            return many1(s, [&](I& s) {
                QVX_PARSE(property(s));
                return multispace(s);
            });
        }));
        return keyword(s, "END_PARTICLE");
    });
}

#define QVX_PARTICLE(I) template StatusOf<I> PssParticle::parse(I&, PssParticle&)
QVX_INSTANTIATE_RULE(QVX_PARTICLE);

} // namespace xplane_parse::pss
