// Sound spaces: a numbered sphere or box of the aircraft with an optional blend depth.
#include "xplane-parse/snd/model.h"
#include "xplane-parse/util/lexical.h"

namespace xplane_parse::snd {

using namespace util;

// BEGIN_SOUND_SPACE
//   ([white space] <item> [white space])...     (one or more)
// [white space] END_SOUND_SPACE
// Items: SOUND_INDEX <n>, BLEND_DEPTH <number>, SPHERE <4 numbers>, AABB <6 numbers>, in
// any order. Nothing commits and comments are not allowed. A block that gives its index
// or blend depth twice, two shapes, or no index is a MapRes error after its keyword.
template<class I>
StatusOf<I> SndFileSoundSpace::parse(I& s, SndFileSoundSpace& out)
{
    out = {};
    QVX_PARSE(keyword(s, "BEGIN_SOUND_SPACE"));
    const char* items = s.pos();
    bool has_index = false;
    bool broken = false;
    auto set_once = [&](auto& field, auto value, bool taken) {
        broken = broken || taken;
        field = value;
    };
    QVX_PARSE(many1(s, [&](I& s) {
        opt_multispace(s);
        QVX_PARSE(alt(
            s,
            [&](I& s) {
                std::uint64_t index = 0;
                QVX_PARSE(keyword(s, "SOUND_INDEX"));
                QVX_PARSE(usize_param(s, index));
                set_once(out.sound_index, index, has_index);
                has_index = true;
                return ok(s);
            },
            [&](I& s) {
                float depth = 0.0f;
                QVX_PARSE(keyword(s, "BLEND_DEPTH"));
                QVX_PARSE(float_param(s, depth));
                set_once(out.blend_depth, depth, out.blend_depth.has_value());
                return ok(s);
            },
            [&](I& s) {
                std::array<float, 4> sphere {};
                QVX_PARSE(keyword(s, "SPHERE"));
                QVX_PARSE(float_params(s, sphere));
                set_once(out.sphere, sphere, out.sphere || out.aabb);
                return ok(s);
            },
            [&](I& s) {
                std::array<float, 6> box {};
                QVX_PARSE(keyword(s, "AABB"));
                QVX_PARSE(float_params(s, box));
                set_once(out.aabb, box, out.sphere || out.aabb);
                return ok(s);
            }));
        opt_multispace(s);
        return ok(s);
    }));
    opt_multispace(s);
    QVX_PARSE(keyword(s, "END_SOUND_SPACE"));
    if (broken || !has_index)
        return StatusOf<I>::error(items, ErrorKind::MapRes);
    return ok(s);
}

#define QVX_SOUND_SPACE(I) template StatusOf<I> SndFileSoundSpace::parse(I&, SndFileSoundSpace&)
QVX_INSTANTIATE_RULE(QVX_SOUND_SPACE);

} // namespace xplane_parse::snd
