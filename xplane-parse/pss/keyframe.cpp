// Keyframe blocks, one grammar for the three slot-type enumerations.
#include "xplane-parse/pss/rules.h"

#include <array>

namespace xplane_parse::pss {

using namespace rules;

namespace {

// The words of each slot-type enumeration, in the order they are tried. No word of a list
// is a prefix of another, so the order decides only which error a report shows.
template<class SlotType> struct SlotWords;

template<>
struct SlotWords<PssParticleKeyFrameType> {
    using T = PssParticleKeyFrameType;
    static constexpr std::array<Word<T>, 12> WORDS {{
        {"ALPHA_CURVE", T::AlphaCurve},
        {"ANIM_CELL_KF", T::AnimCellKf},
        {"DRAG_CURVE", T::DragCurve},
        {"ELASTICITY", T::Elasticity},
        {"EMISSIVE", T::Emissive},
        {"INTENSITY_CURVE", T::IntensityCurve},
        {"GRAVITY_CURVE", T::GravityCurve},
        {"SIZE_CURVE", T::SizeCurve},
        {"SPIN_CURVE", T::SpinCurve},
        {"LENGTH_CURVE", T::LengthCurve},
        {"TURBULENCE", T::Turbulence},
        {"TINT", T::Tint},
    }};
};

template<>
struct SlotWords<PssEffectKeyFrameType> {
    using T = PssEffectKeyFrameType;
    static constexpr std::array<Word<T>, 6> WORDS {{
        {"X", T::X}, {"Y", T::Y}, {"Z", T::Z}, {"PSI", T::Psi}, {"THE", T::The}, {"LEVEL", T::Level},
    }};
};

template<>
struct SlotWords<PssEmitterKeyFrameType> {
    using T = PssEmitterKeyFrameType;
    static constexpr std::array<Word<T>, 15> WORDS {{
        {"EMIT_RATE", T::EmitRate},
        {"TIME_TO_LIVE", T::TimeToLive},
        {"DX", T::Dx},
        {"DY", T::Dy},
        {"DZ", T::Dz},
        {"DLON", T::Dlon},
        {"DLAT", T::Dlat},
        {"DRAD", T::Drad},
        {"INITIAL_SIZE", T::InitialSize},
        {"INITIAL_ROTATION", T::InitialRotation},
        {"INITIAL_ALPHA", T::InitialAlpha},
        {"INITIAL_SPEED", T::InitialSpeed},
        {"ROTATION_SPEED", T::RotationSpeed},
        {"INITIAL_HEADING", T::InitialHeading},
        {"INITIAL_PITCH", T::InitialPitch},
    }};
};

} // namespace

// [SLOT <n> <white space>]
// INTERP_MODE <CUBIC_AVG | LINEAR | CATMULL_ROM> <white space>
// <row> <white space> ...            (one or more)
// A row is <number> <number> [<number> [<number>]] on one line. A table ends where no row
// can be read: normally at the next SLOT, INTERP_MODE or END_KEYFRAME_TABLE line.
template<class I>
StatusOf<I> PssKeyframeTable::parse(I& s, PssKeyframeTable& out)
{
    static constexpr std::array<Word<PssInterpMode>, 3> MODES {{
        {"CUBIC_AVG", PssInterpMode::CubicAvg},
        {"LINEAR", PssInterpMode::Linear},
        {"CATMULL_ROM", PssInterpMode::CatmullRom},
    }};
    out = {};
    QVX_PARSE(label(s, "keyframe table", [&](I& s) {
        // A SLOT line that does not read whole counts as absent: "INTERP_MODE" is then
        // expected where it starts.
        QVX_PARSE(opt(s, [&](I& s) {
            std::uint64_t slot = 0;
            QVX_PARSE(keyword_space(s, "SLOT"));
            QVX_PARSE(parse_usize(s, slot));
            QVX_PARSE(multispace(s));
            out.slot = slot;
            return ok(s);
        }));
        QVX_PARSE(keyword_space(s, "INTERP_MODE"));
        QVX_PARSE(one_of_three_keywords(s, MODES, out.interp_mode));
        QVX_PARSE(multispace(s));
        return many1(s, [&](I& s) {
            PssKeyframeTableEntry entry;
            QVX_PARSE(label(s, "keyframe table entry", [&](I& s) {
                QVX_PARSE(number(s, entry.first));
                QVX_PARSE(float_param(s, entry.second));
                QVX_PARSE(float_opt_param(s, entry.third));
                return float_opt_param(s, entry.fourth); // absent too without a third
            }));
            QVX_PARSE(multispace(s));
            out.entries.push_back(entry);
            return ok(s);
        });
    }));
    opt_multispace(s);
    return ok(s);
}

// <slot word> <white space> <table>... END_KEYFRAME_TABLE
// Commits after the slot word's white space; a missing END_KEYFRAME_TABLE is an error.
template<class SlotType>
template<class I>
StatusOf<I> PssKeyframe<SlotType>::parse(I& s, PssKeyframe& out)
{
    out = {};
    QVX_PARSE(label(s, "keyframe", [&](I& s) {
        QVX_PARSE(one_of(s, SlotWords<SlotType>::WORDS, out.slot_type));
        QVX_PARSE(multispace(s));
        return commit(s, [&](I& s) {
            return many1(s, [&](I& s) {
                PssKeyframeTable table;
                QVX_PARSE(PssKeyframeTable::parse(s, table));
                out.tables.push_back(std::move(table));
                return ok(s);
            });
        });
    }));
    return keyword(s, "END_KEYFRAME_TABLE");
}

#define QVX_TABLE(I) template StatusOf<I> PssKeyframeTable::parse(I&, PssKeyframeTable&)
#define QVX_PARTICLE_KEYFRAME(I)                                                                \
    template StatusOf<I> PssKeyframe<PssParticleKeyFrameType>::parse(I&, PssKeyframe&)
#define QVX_EFFECT_KEYFRAME(I) template StatusOf<I> PssKeyframe<PssEffectKeyFrameType>::parse(I&, PssKeyframe&)
#define QVX_EMITTER_KEYFRAME(I)                                                                 \
    template StatusOf<I> PssKeyframe<PssEmitterKeyFrameType>::parse(I&, PssKeyframe&)
QVX_INSTANTIATE_RULE(QVX_TABLE);
QVX_INSTANTIATE_RULE(QVX_PARTICLE_KEYFRAME);
QVX_INSTANTIATE_RULE(QVX_EFFECT_KEYFRAME);
QVX_INSTANTIATE_RULE(QVX_EMITTER_KEYFRAME);

} // namespace xplane_parse::pss
