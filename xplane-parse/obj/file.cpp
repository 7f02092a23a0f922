// The file: header, body and entries, and the point-data lines.
#include "xplane-parse/obj/rules.h"

namespace xplane_parse::obj {

using namespace rules;
using P = Obj8PointData;

template<class I>
StatusOf<I> Obj8PointData::parse(I& s, Obj8PointData& out)
{
    static constexpr FirstBytes POINT_STARTS {"VI"};
    if (cannot_start(s, POINT_STARTS))
        return error(s, ErrorKind::Tag);

    auto numbers = [&]<class T>(I& s, std::string_view kw, T v) {
        QVX_PARSE(keyword(s, kw));
        QVX_PARSE(float_params(s, v.numbers));
        return set(s, out, v);
    };
    return alt(
        s, [&](I& s) { return numbers(s, "VT", Vt {}); }, [&](I& s) { return numbers(s, "VLINE", Vline {}); },
        [&](I& s) { return numbers(s, "VLIGHT", Vlight {}); },
        // IDX before IDX10: on "IDX10" it errs on the blanks it needs after "IDX".
        [&](I& s) {
            Idx v;
            QVX_PARSE(keyword(s, "IDX"));
            QVX_PARSE(usize_param(s, v.index));
            return set(s, out, v);
        },
        [&](I& s) {
            Idx10 v;
            QVX_PARSE(keyword(s, "IDX10"));
            for (auto& index : v.indices)
                QVX_PARSE(usize_param(s, index));
            return set(s, out, v);
        });
}

// Each alternative parses straight into the entry's storage: entries are read by the
// hundred thousand, and a temporary per alternative costs a construction and a move each
// (PERF NOTES: bench/obj8_bench.cpp).
template<class I>
StatusOf<I> Obj8FileEntry::parse(I& s, Obj8FileEntry& out)
{
    QVX_PARSE(alt(
        s,
        [&](I& s) {
            Obj8Directive directive;
            QVX_PARSE(Obj8Directive::parse(s, directive));
            out.value.template emplace<Box<Obj8Directive>>(std::move(directive));
            return ok(s);
        },
        [&](I& s) {
            // Boxed only once it parsed: most lines are no command and no directive.
            Obj8Command command;
            QVX_PARSE(Obj8Command::parse(s, command));
            out.value.template emplace<Box<Obj8Command>>(std::move(command));
            return ok(s);
        },
        [&](I& s) { return Obj8PointData::parse(s, out.value.template emplace<Obj8PointData>()); }));
    space_or_comment(s);
    return ok(s);
}

// The entries of a body are independent, and both modes read the same text to the same
// values, so a detailed pass may take each entry that parses from a quick read: only the
// entry where the body stops needs its report entries. That keeps the report of a large
// file that fails near its end from costing a detailed read of all of it.
template<class I>
StatusOf<I> Obj8FileBody::parse(I& s, Obj8FileBody& out)
{
    start_list(out.entries);
    return many0(s, [&](I& s) {
        Obj8FileEntry& entry = out.entries.emplace_back();
        if constexpr (!IS_QUICK<I>) {
            if (s.quick_first) {
                Input<Quick> quick {.rest = s.rest, .depth = s.depth, .rounding = s.rounding};
                if (Obj8FileEntry::parse(quick, entry).is_ok()) {
                    s.rest = quick.rest;
                    space_or_comment(s);
                    return ok(s);
                }
                entry = {};
            }
        }
        auto status = Obj8FileEntry::parse(s, entry);
        if (!status.is_ok()) {
            out.entries.pop_back();
            return status;
        }
        space_or_comment(s);
        return status;
    });
}

template<class I>
StatusOf<I> Obj8File::parse_header(I& s)
{
    QVX_PARSE(either_keyword(s, "A", "I"));
    QVX_PARSE(line_end(s));
    QVX_PARSE(keyword(s, "800"));
    QVX_PARSE(line_end(s));
    QVX_PARSE(keyword(s, "OBJ"));
    space_or_comment(s);
    return ok(s);
}

template<class I>
StatusOf<I> Obj8File::parse(I& s, Obj8File& out)
{
    QVX_PARSE(parse_header(s));
    return Obj8FileBody::parse(s, out.body);
}

#define QVX_POINT_DATA(I) template StatusOf<I> Obj8PointData::parse(I&, Obj8PointData&)
#define QVX_ENTRY(I) template StatusOf<I> Obj8FileEntry::parse(I&, Obj8FileEntry&)
#define QVX_BODY(I) template StatusOf<I> Obj8FileBody::parse(I&, Obj8FileBody&)
#define QVX_HEADER(I) template StatusOf<I> Obj8File::parse_header(I&)
#define QVX_FILE(I) template StatusOf<I> Obj8File::parse(I&, Obj8File&)
QVX_INSTANTIATE_OBJ_RULE(QVX_POINT_DATA);
QVX_INSTANTIATE_OBJ_RULE(QVX_ENTRY);
QVX_INSTANTIATE_OBJ_RULE(QVX_BODY);
QVX_INSTANTIATE_OBJ_RULE(QVX_HEADER);
QVX_INSTANTIATE_OBJ_RULE(QVX_FILE);

} // namespace xplane_parse::obj
