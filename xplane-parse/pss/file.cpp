// The file: header, entries (directives, particles, emitters, the file's dataref list,
// effects) and footer; and the datarefs it refers to.
#include "xplane-parse/pss/rules.h"

namespace xplane_parse::pss {

using namespace rules;

// TEXTURE [path] | TEX_CELLS_X <n> | TEX_CELLS_Y <n>
// TEXTURE never fails once its keyword matched, so a longer word that begins with it is a
// TEXTURE without a path followed by text the file's entries do not take. The cell counts
// commit after their keyword.
template<class I>
StatusOf<I> PssDirective::parse(I& s, PssDirective& out)
{
    auto cells = [&]<class T>(I& s, std::string_view kw, T value) {
        QVX_PARSE(keyword(s, kw));
        QVX_PARSE(commit(s, [&](I& s) { return usize_param(s, value.count); }));
        out.value = value;
        return ok(s);
    };
    return label(s, "directive", [&](I& s) {
        return alt(
            s,
            [&](I& s) {
                bool has_blanks = false;
                std::optional<std::string_view> path;
                QVX_PARSE(keyword_opt_path(s, "TEXTURE", has_blanks, path));
                out.value = Texture {std::string(path.value_or(""))};
                return ok(s);
            },
            [&](I& s) { return cells(s, "TEX_CELLS_X", TexCellsX {}); },
            [&](I& s) { return cells(s, "TEX_CELLS_Y", TexCellsY {}); });
    });
}

// DATAREFS <count> <white space>, then DREF [name] lines, each followed by optional white
// space. Commits after the keyword; a count that differs from the DREF lines is an error
// (the entry does not match), written to standard error.
template<class I>
StatusOf<I> PssDatarefList::parse(I& s, PssDatarefList& out)
{
    out = {};
    return label(s, "dataref list", [&](I& s) {
        const char* start = s.pos();
        std::uint64_t count = 0;
        QVX_PARSE(keyword(s, "DATAREFS"));
        QVX_PARSE(commit(s, [&](I& s) {
            QVX_PARSE(usize_param(s, count));
            QVX_PARSE(multispace(s));
            return many0(s, [&](I& s) {
                std::optional<std::string_view> name;
                QVX_PARSE(dref_line(s, name));
                opt_multispace(s);
                out.datarefs.emplace_back(name.value_or(std::string_view {}));
                return ok(s);
            });
        }));
        return check_dataref_count<I>(start, count, out.datarefs.size());
    });
}

namespace {

// One entry, added to its list in file order; a later file-level dataref list replaces an
// earlier one.
template<class I>
StatusOf<I> file_entry(I& s, PssFile& out)
{
    return alt(
        s, [&](I& s) { return append_parsed(s, out.directives); },
        [&](I& s) { return append_parsed(s, out.particles); },
        [&](I& s) { return append_parsed(s, out.emitters); },
        [&](I& s) {
            PssDatarefList list;
            QVX_PARSE(PssDatarefList::parse(s, list));
            out.datarefs = std::move(list);
            return ok(s);
        },
        [&](I& s) { return append_parsed(s, out.effects); });
}

} // namespace

// A <line end> 1200 <line end> PARTICLE_SYSTEM [white space and comments]   ("I", "1000")
// <entry> [white space] ...       (one or more)
// END_PARTICLE_SYSTEM [white space] <end of text>
// Comments stand only after the header and where a block allows them.
template<class I>
StatusOf<I> PssFile::parse(I& s, PssFile& out)
{
    out = {};
    return label(s, "pss", [&](I& s) {
        QVX_PARSE(label(s, "header", [&](I& s) {
            QVX_PARSE(either_keyword(s, "A", "I"));
            QVX_PARSE(line_end(s));
            QVX_PARSE(either_keyword(s, "1200", "1000"));
            QVX_PARSE(line_end(s));
            QVX_PARSE(keyword(s, "PARTICLE_SYSTEM"));
            space_or_comment(s);
            return ok(s);
        }));
        QVX_PARSE(many1(s, [&](I& s) {
            QVX_PARSE(file_entry(s, out));
            opt_multispace(s);
            return ok(s);
        }));
        return label(s, "footer", [&](I& s) {
            QVX_PARSE(keyword(s, "END_PARTICLE_SYSTEM"));
            opt_multispace(s);
            if (!s.empty())
                return error(s, ErrorKind::Eof);
            return ok(s);
        });
    });
}

std::vector<PssRef> PssFile::get_datarefs_and_commands() const
{
    std::vector<PssRef> refs;
    for (const PssEmitter& emitter : emitters) {
        for (const std::string& name : emitter.datarefs)
            refs.push_back({.name = name, .emitter = emitter.name});
    }
    if (datarefs) {
        for (const std::string& name : datarefs->datarefs)
            refs.push_back({.name = name, .emitter = std::nullopt});
    }
    return refs;
}

#define QVX_DIRECTIVE(I) template StatusOf<I> PssDirective::parse(I&, PssDirective&)
#define QVX_DATAREF_LIST(I) template StatusOf<I> PssDatarefList::parse(I&, PssDatarefList&)
#define QVX_FILE(I) template StatusOf<I> PssFile::parse(I&, PssFile&)
QVX_INSTANTIATE_RULE(QVX_DIRECTIVE);
QVX_INSTANTIATE_RULE(QVX_DATAREF_LIST);
QVX_INSTANTIATE_RULE(QVX_FILE);

} // namespace xplane_parse::pss
