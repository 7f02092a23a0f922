// EMITTER blocks, with their sub-emitters and their dataref list.
#include "xplane-parse/pss/rules.h"

#include <variant>

namespace xplane_parse::pss {

using namespace rules;

namespace {

// One item of a SUB_EMITTER block, before it is folded into the block.
struct ParticleTypeItem {
    std::uint64_t value = 0;
};
struct HideUntilCollideItem {
    bool value = false;
};
struct RandomizeRollItem {
    bool value = false;
};
struct ThinningItem {
    float value = 0.0f;
};
using SubEmitterItem = std::variant<ParticleTypeItem, PssKeyframe<PssEmitterKeyFrameType>, HideUntilCollideItem,
                                    RandomizeRollItem, ThinningItem>;

// PARTICLE_TYPE <n> | <keyframe block> | HIDE_UNTIL_COLLIDE <0|1> | RANDOMIZE_ROLL <0|1> |
// THINNING <number>. The two options commit after their blanks, THINNING after its keyword.
template<class I>
StatusOf<I> sub_emitter_item(I& s, SubEmitterItem& out)
{
    auto option = [&]<class Item>(I& s, std::string_view kw, Item item) {
        QVX_PARSE(keyword_space(s, kw));
        QVX_PARSE(commit(s, [&](I& s) { return parse_bool_int_param(s, item.value); }));
        out = item;
        return ok(s);
    };
    return alt(
        s,
        [&](I& s) {
            ParticleTypeItem item;
            QVX_PARSE(keyword_space(s, "PARTICLE_TYPE"));
            QVX_PARSE(parse_usize(s, item.value));
            out = item;
            return ok(s);
        },
        [&](I& s) {
            PssKeyframe<PssEmitterKeyFrameType> keyframe;
            QVX_PARSE(PssKeyframe<PssEmitterKeyFrameType>::parse(s, keyframe));
            out = std::move(keyframe);
            return ok(s);
        },
        [&](I& s) { return option(s, "HIDE_UNTIL_COLLIDE", HideUntilCollideItem {}); },
        [&](I& s) { return option(s, "RANDOMIZE_ROLL", RandomizeRollItem {}); },
        [&](I& s) {
            ThinningItem item;
            QVX_PARSE(keyword(s, "THINNING"));
            QVX_PARSE(commit(s, [&](I& s) { return float_param(s, item.value); }));
            out = item;
            return ok(s);
        });
}

// DATAREFS <count> <white space>, then DREF [name] lines, each followed by white space.
// Optional and never committed: any error, a count that differs from the DREF lines
// included, leaves the emitter without a list and the input at "DATAREFS". Lines without a
// name count but give no name.
template<class I>
StatusOf<I> emitter_datarefs(I& s, std::vector<std::string>& out)
{
    const char* start = s.pos();
    std::uint64_t count = 0;
    QVX_PARSE(keyword(s, "DATAREFS"));
    QVX_PARSE(usize_param(s, count));
    QVX_PARSE(multispace(s));
    std::vector<std::string> names;
    std::size_t lines = 0;
    QVX_PARSE(many0(s, [&](I& s) {
        std::optional<std::string_view> name;
        QVX_PARSE(dref_line(s, name));
        QVX_PARSE(multispace(s));
        ++lines;
        if (name)
            names.emplace_back(*name);
        return ok(s);
    }));
    QVX_PARSE(check_dataref_count<I>(start, count, lines));
    out = std::move(names);
    return ok(s);
}

} // namespace

// SUB_EMITTER <white space> <item> <white space> ... END_SUB_EMITTER
// Commits after the first white space, up to END_SUB_EMITTER. The items fold in file
// order: exactly one PARTICLE_TYPE, keyframe blocks appended, a later option replacing an
// earlier one. A fold that fails (no PARTICLE_TYPE, or two) is a MapRes error at the block.
template<class I>
StatusOf<I> PssSubEmitter::parse(I& s, PssSubEmitter& out)
{
    out = {};
    return label(s, "subemitter", [&](I& s) {
        const char* start = s.pos();
        QVX_PARSE(keyword_multispace(s, "SUB_EMITTER"));
        unsigned particle_types = 0;
        auto fold = [&](SubEmitterItem& item) {
            std::visit(
                [&]<class Item>(Item& value) {
                    if constexpr (std::is_same_v<Item, ParticleTypeItem>) {
                        out.particle_type = value.value;
                        ++particle_types;
                    } else if constexpr (std::is_same_v<Item, HideUntilCollideItem>) {
                        out.hide_until_collide = value.value;
                    } else if constexpr (std::is_same_v<Item, RandomizeRollItem>) {
                        out.randomize_roll = value.value;
                    } else if constexpr (std::is_same_v<Item, ThinningItem>) {
                        out.thinning = value.value;
                    } else {
                        out.keyframes.push_back(std::move(value));
                    }
                },
                item);
        };
        QVX_PARSE(commit(s, [&](I& s) {
            return many1(s, [&](I& s) {
                SubEmitterItem item;
                QVX_PARSE(sub_emitter_item(s, item));
                QVX_PARSE(multispace(s));
                fold(item);
                return ok(s);
            });
        }));
        QVX_PARSE(keyword(s, "END_SUB_EMITTER"));
        if (particle_types != 1)
            return StatusOf<I>::error(start, ErrorKind::MapRes);
        return ok(s);
    });
}

// EMITTER <white space>
// NAME <name>
// EMIT_MODE <STREAM | BURST> <white space>
// <sub-emitter> <white space> ...        (one or more)
// [DATAREFS <count> <white space> (DREF [name] <white space>)...]
// END_EMITTER
// Commits after the first white space, up to END_EMITTER.
template<class I>
StatusOf<I> PssEmitter::parse(I& s, PssEmitter& out)
{
    out = {};
    return label(s, "emitter", [&](I& s) {
        QVX_PARSE(keyword_multispace(s, "EMITTER"));
        QVX_PARSE(commit(s, [&](I& s) {
            QVX_PARSE(name_line(s, "NAME", out.name.emplace()));
            QVX_PARSE(label(s, "emit mode", [&](I& s) {
                QVX_PARSE(keyword(s, "EMIT_MODE"));
                QVX_PARSE(blanks(s));
                return either_keyword(s, "STREAM", "BURST");
            }));
            QVX_PARSE(multispace(s));
            QVX_PARSE(many1(s, [&](I& s) {
                PssSubEmitter sub_emitter;
                QVX_PARSE(PssSubEmitter::parse(s, sub_emitter));
                QVX_PARSE(multispace(s));
                out.sub_emitters.push_back(std::move(sub_emitter));
                return ok(s);
            }));
            return opt(s, [&](I& s) { return emitter_datarefs(s, out.datarefs); });
        }));
        return keyword(s, "END_EMITTER");
    });
}

#define QVX_SUB_EMITTER(I) template StatusOf<I> PssSubEmitter::parse(I&, PssSubEmitter&)
#define QVX_EMITTER(I) template StatusOf<I> PssEmitter::parse(I&, PssEmitter&)
QVX_INSTANTIATE_RULE(QVX_SUB_EMITTER);
QVX_INSTANTIATE_RULE(QVX_EMITTER);

} // namespace xplane_parse::pss
