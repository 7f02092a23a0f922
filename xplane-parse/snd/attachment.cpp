// Sound attachments: their names, locations, directives and dataref conditions.
#include "xplane-parse/snd/model.h"
#include "xplane-parse/util/lexical.h"

#include <cstdio>

namespace xplane_parse::snd {

using namespace util;

// [DELTA= | ABS_DELTA= | blanks]<dataref> [blanks] <operator> [blanks] <number>
// The operators are tried longest first, so "<=" is never read as "<".
template<class I>
StatusOf<I> SndFileCondition::parse(I& s, SndFileCondition& out)
{
    using Op = SndFileConditionOperator;
    static constexpr std::array<Word<Op>, 6> OPERATORS {{
        {"==", Op::Equal}, {"!=", Op::NotEqual}, {"<=", Op::LessOrEqual},
        {">=", Op::GreaterOrEqual}, {"<", Op::Less}, {">", Op::Greater},
    }};
    out = {};
    if (keyword(s, "DELTA=").is_ok()) {
        out.mode = SndFileConditionMode::Delta;
    } else if (keyword(s, "ABS_DELTA=").is_ok()) {
        out.mode = SndFileConditionMode::AbsDelta;
    } else {
        out.mode = SndFileConditionMode::Current;
        opt_blanks(s);
    }
    std::string_view dataref;
    QVX_PARSE(parse_dataref(s, dataref));
    out.dataref.assign(dataref);
    opt_blanks(s);
    QVX_PARSE(one_of(s, OPERATORS, out.op));
    opt_blanks(s);
    return number(s, out.value);
}

// One of the fifteen directives, tried in the order of the variant; no keyword is a prefix
// of another. The flags are their keyword alone: nothing after it is read.
template<class I>
StatusOf<I> SndFileAttachmentDirective::parse(I& s, SndFileAttachmentDirective& out)
{
    using D = SndFileAttachmentDirective;
    auto angle = [&]<class T>(I& s, std::string_view kw, T value) {
        QVX_PARSE(keyword(s, kw));
        QVX_PARSE(float_param(s, value.degrees));
        out.value = value;
        return ok(s);
    };
    auto flag = [&]<class T>(I& s, std::string_view kw, T value) {
        QVX_PARSE(keyword(s, kw));
        out.value = value;
        return ok(s);
    };
    auto condition = [&]<class T>(I& s, std::string_view kw, T value) {
        QVX_PARSE(keyword_space(s, kw));
        QVX_PARSE(SndFileCondition::parse(s, value.condition));
        out.value = std::move(value);
        return ok(s);
    };
    auto command = [&]<class T>(I& s, std::string_view kw, T value) {
        std::string_view name;
        QVX_PARSE(keyword_space(s, kw));
        QVX_PARSE(parse_command(s, name));
        value.command.assign(name);
        out.value = std::move(value);
        return ok(s);
    };
    return label(s, "attachment", [&](I& s) {
        return alt(
            s, [&](I& s) { return angle(s, "VEH_THE", D::VehThe {}); },
            [&](I& s) { return angle(s, "VEH_PSI", D::VehPsi {}); },
            [&](I& s) { return angle(s, "VEH_PHI", D::VehPhi {}); },
            [&](I& s) { return flag(s, "EVENT_ALLOWED_FOR_AI", D::EventAllowedForAi {}); },
            [&](I& s) {
                D::ParamDrefIdx value {};
                QVX_PARSE(keyword_space(s, "PARAM_DREF_IDX"));
                QVX_PARSE(parse_usize(s, value.index));
                out.value = value;
                return ok(s);
            },
            [&](I& s) { return condition(s, "EVENT_START_COND", D::EventStartCond {}); },
            [&](I& s) { return condition(s, "EVENT_END_COND", D::EventEndCond {}); },
            [&](I& s) { return flag(s, "EVENT_ALWAYS", D::EventAlways {}); },
            [&](I& s) { return condition(s, "CUE_TRIGGER_COND", D::CueTriggerCond {}); },
            [&](I& s) { return command(s, "EVENT_CMND_DOWN", D::EventCmndDown {}); },
            [&](I& s) { return command(s, "EVENT_CMND_UP", D::EventCmndUp {}); },
            [&](I& s) { return command(s, "EVENT_CMND_HOLD_CUE", D::EventCmndHoldCue {}); },
            [&](I& s) { return command(s, "EVENT_CMND_HOLD_STOP", D::EventCmndHoldStop {}); },
            [&](I& s) { return flag(s, "EVENT_AUTO_END_FROM_START_COND", D::EventAutoEndFromStartCond {}); },
            [&](I& s) { return flag(s, "EVENT_POLYPHONIC", D::EventPolyphonic {}); });
    });
}

std::optional<std::string_view> SndFileAttachmentDirective::referenced_name() const
{
    return std::visit(
        []<class T>(const T& directive) -> std::optional<std::string_view> {
            if constexpr (requires { directive.condition; })
                return directive.condition.dataref;
            else if constexpr (requires { directive.command; })
                return directive.command;
            else
                return std::nullopt;
        },
        value);
}

const std::string& SndFileAttachmentName::text() const
{
    return std::visit([](const auto& name) -> const std::string& { return name.name; }, value);
}

namespace {

// VEH_PART engine <n> | tire <n> | cockpit <n>; the cockpit's number is required and dropped.
template<class I>
StatusOf<I> veh_part(I& s, SndFileVehPart& out)
{
    auto indexed = [&]<class T>(I& s, std::string_view kw, T part) {
        QVX_PARSE(keyword_space(s, kw));
        QVX_PARSE(parse_usize(s, part.index));
        out.value = part;
        return ok(s);
    };
    QVX_PARSE(keyword_space(s, "VEH_PART"));
    return alt(
        s, [&](I& s) { return indexed(s, "engine", SndFileVehPart::Engine {}); },
        [&](I& s) { return indexed(s, "tire", SndFileVehPart::Tire {}); },
        [&](I& s) {
            std::uint64_t dropped = 0;
            QVX_PARSE(keyword_space(s, "cockpit"));
            QVX_PARSE(parse_usize(s, dropped));
            out.value = SndFileVehPart::Cockpit {};
            return ok(s);
        });
}

// A name, a location or a directive, folded into the block as it is read: a later name or
// location replaces an earlier one, directives are appended.
template<class I>
StatusOf<I> attachment_item(I& s, SndFileAttachment& out, bool& named)
{
    auto name = [&]<class T>(I& s, std::string_view kw, T value) {
        std::string_view text;
        QVX_PARSE(keyword_space(s, kw));
        QVX_PARSE(parse_event_name(s, text));
        value.name.assign(text);
        out.name.value = std::move(value);
        named = true;
        return ok(s);
    };
    return alt(
        s, [&](I& s) { return name(s, "EVENT_NAME", SndFileAttachmentName::EventName {}); },
        [&](I& s) { return name(s, "SNAPSHOT_NAME", SndFileAttachmentName::SnapshotName {}); },
        [&](I& s) {
            SndFileAttachmentLocation::VehXyz position {};
            QVX_PARSE(keyword(s, "VEH_XYZ"));
            QVX_PARSE(float_params(s, position.xyz));
            out.location = SndFileAttachmentLocation {position};
            return ok(s);
        },
        [&](I& s) {
            SndFileVehPart part {};
            QVX_PARSE(veh_part(s, part));
            out.location = SndFileAttachmentLocation {part};
            return ok(s);
        },
        [&](I& s) {
            SndFileAttachmentDirective directive;
            QVX_PARSE(SndFileAttachmentDirective::parse(s, directive));
            out.directives.push_back(std::move(directive));
            return ok(s);
        });
}

} // namespace

// BEGIN_SOUND_ATTACHMENT
//   ([white space] <item> [blanks])...     (one or more; items may share a line)
// [white space] END_SOUND_ATTACHMENT
// Nothing commits. A comment inside the block is no item and ends the items. A block
// without a name writes a line to standard error and is a MapRes error after its keyword.
template<class I>
StatusOf<I> SndFileAttachment::parse(I& s, SndFileAttachment& out)
{
    out = {};
    QVX_PARSE(keyword(s, "BEGIN_SOUND_ATTACHMENT"));
    const char* items = s.pos();
    bool named = false;
    QVX_PARSE(many1(s, [&](I& s) {
        opt_multispace(s);
        QVX_PARSE(attachment_item(s, out, named));
        opt_blanks(s);
        return ok(s);
    }));
    opt_multispace(s);
    QVX_PARSE(keyword(s, "END_SOUND_ATTACHMENT"));
    if (!named) {
        std::fputs("missing attachment name\n", stderr);
        return StatusOf<I>::error(items, ErrorKind::MapRes);
    }
    return ok(s);
}

#define QVX_CONDITION(I) template StatusOf<I> SndFileCondition::parse(I&, SndFileCondition&)
#define QVX_DIRECTIVE(I) template StatusOf<I> SndFileAttachmentDirective::parse(I&, SndFileAttachmentDirective&)
#define QVX_ATTACHMENT(I) template StatusOf<I> SndFileAttachment::parse(I&, SndFileAttachment&)
QVX_INSTANTIATE_RULE(QVX_CONDITION);
QVX_INSTANTIATE_RULE(QVX_DIRECTIVE);
QVX_INSTANTIATE_RULE(QVX_ATTACHMENT);

} // namespace xplane_parse::snd
