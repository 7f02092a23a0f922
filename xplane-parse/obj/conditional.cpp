// Conditional blocks: IF [NOT] <variable> ... [ELSE IF [NOT] <variable> ...] [ELSE ...] ENDIF
#include "xplane-parse/obj/rules.h"

namespace xplane_parse::obj {

using namespace rules;

template<class I>
StatusOf<I> ObjConditionalVariableRule::parse(I& s, ObjConditionalVariable& out)
{
    static constexpr std::array<Word<ObjConditionalVariable>, 4> WORDS {{
        {"GLOBAL_LIGHTING", ObjConditionalVariable::GlobalLighting},
        {"GLOBAL_SHADOWS", ObjConditionalVariable::GlobalShadows},
        {"SCENERY_SHADOWS", ObjConditionalVariable::SceneryShadows},
        {"VERSION10", ObjConditionalVariable::Version10},
    }};
    return label(s, "variable", [&](I& s) { return one_of(s, WORDS, out); });
}

namespace {

// One or more entries, each with the white space and comments after it. "ELSE" and "ENDIF"
// start no entry, so they end the body.
template<class I>
StatusOf<I> body(I& s, std::vector<Obj8FileEntry>& entries)
{
    start_list(entries);
    return nested(s, [&](I& s) {
        return many1(s, [&](I& s) {
            auto status = Obj8FileEntry::parse(s, entries.emplace_back());
            if (!status.is_ok()) {
                entries.pop_back();
                return status;
            }
            space_or_comment(s);
            return status;
        });
    });
}

// [NOT] <variable> <white space> <body>: what follows "IF" and its blanks, all committed.
// Only white space may stand before the first entry: a comment there fails the block.
template<class I>
StatusOf<I> branch_after_if(I& s, ObjConditional::Branch& branch)
{
    return commit(s, [&](I& s) {
        QVX_PARSE(opt(s, branch.negated, [](I& s) { return keyword_space(s, "NOT"); }));
        QVX_PARSE(ObjConditionalVariableRule::parse(s, branch.variable));
        QVX_PARSE(multispace(s));
        return body(s, branch.entries);
    });
}

} // namespace

template<class I>
StatusOf<I> ObjConditional::parse(I& s, ObjConditional& out)
{
    out = {};
    Branch first;
    QVX_PARSE(label(s, "if", [&](I& s) {
        QVX_PARSE(keyword_space(s, "IF"));
        QVX_PARSE(branch_after_if(s, first));
        opt_multispace(s);
        return ok(s);
    }));
    start_list(out.branches);
    out.branches.push_back(std::move(first));

    // ELSE IF: "ELSE", blanks, "IF", blanks on one line, then committed like the IF branch.
    QVX_PARSE(many0(s, [&](I& s) {
        Branch branch;
        QVX_PARSE(label(s, "else if", [&](I& s) {
            QVX_PARSE(keyword_space(s, "ELSE"));
            QVX_PARSE(keyword_space(s, "IF"));
            QVX_PARSE(branch_after_if(s, branch));
            opt_multispace(s);
            return ok(s);
        }));
        out.branches.push_back(std::move(branch));
        space_or_comment(s);
        return ok(s);
    }));

    // ELSE: not committed; a body that does not parse makes the part absent.
    std::vector<Obj8FileEntry> else_entries;
    bool has_else = false;
    QVX_PARSE(opt(s, has_else, [&](I& s) {
        else_entries.clear();
        QVX_PARSE(label(s, "else", [&](I& s) {
            QVX_PARSE(keyword_multispace(s, "ELSE"));
            return body(s, else_entries);
        }));
        space_or_comment(s);
        return ok(s);
    }));
    if (has_else)
        out.else_entries = std::move(else_entries);

    QVX_PARSE(keyword(s, "ENDIF"));
    return ok(s);
}

#define QVX_CONDITIONAL(I) template StatusOf<I> ObjConditional::parse(I&, ObjConditional&)
#define QVX_VARIABLE(I) template StatusOf<I> ObjConditionalVariableRule::parse(I&, ObjConditionalVariable&)
QVX_INSTANTIATE_OBJ_RULE(QVX_CONDITIONAL);
QVX_INSTANTIATE_OBJ_RULE(QVX_VARIABLE);

} // namespace xplane_parse::obj
