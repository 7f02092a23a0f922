// The file: header, file directives, sound spaces and attachments; and the names it
// refers to.
#include "xplane-parse/snd/model.h"
#include "xplane-parse/util/lexical.h"

#if defined(__cpp_lib_expected)
#include "xplane-parse/parseable.h"
#endif

namespace xplane_parse::snd {

using namespace util;

namespace {

// One or more carriage returns and line feeds.
template<class I>
StatusOf<I> line_breaks(I& s)
{
    std::size_t n = 0;
    while (n < s.rest.size() && (s.rest[n] == '\r' || s.rest[n] == '\n'))
        ++n;
    if (n == 0)
        return error(s, ErrorKind::MultiSpace);
    s.advance(n);
    return ok(s);
}

// DISABLE_LEGACY_ALERT_SOUNDS | REQUIRES_BANK <token><line breaks> | REF_POINT_ACF <x> <y>
// Only the first bank and reference point count; later ones are read and dropped.
template<class I>
StatusOf<I> file_directive(I& s, SndFile& out)
{
    return alt(
        s,
        [&](I& s) {
            QVX_PARSE(keyword(s, "DISABLE_LEGACY_ALERT_SOUNDS"));
            out.disable_legacy_alert_sounds = true;
            return ok(s);
        },
        // The token must end its line: a blank or a comment after it does not match.
        [&](I& s) {
            std::string_view bank;
            QVX_PARSE(keyword_space(s, "REQUIRES_BANK"));
            QVX_PARSE(parse_path(s, bank));
            QVX_PARSE(line_breaks(s));
            if (!out.requires_bank)
                out.requires_bank.emplace(bank);
            return ok(s);
        },
        [&](I& s) {
            std::array<float, 2> point {};
            QVX_PARSE(keyword(s, "REF_POINT_ACF"));
            QVX_PARSE(float_params(s, point));
            if (!out.ref_point_acf)
                out.ref_point_acf = point;
            return ok(s);
        });
}

} // namespace

// A <line end> 1000 <line end> ACF_SOUNDS [white space and comments]
// <file directive> [white space and comments] ...
// <sound space | attachment> [white space and comments] ...
// Only "A" and "1000" are accepted. Directives stand only before the first block.
template<class I>
StatusOf<I> SndFile::parse(I& s, SndFile& out)
{
    out = {};
    QVX_PARSE(keyword(s, "A"));
    QVX_PARSE(line_end(s));
    QVX_PARSE(keyword(s, "1000"));
    QVX_PARSE(line_end(s));
    QVX_PARSE(keyword(s, "ACF_SOUNDS"));
    space_or_comment(s);
    QVX_PARSE(many0(s, [&](I& s) {
        QVX_PARSE(file_directive(s, out));
        space_or_comment(s);
        return ok(s);
    }));
    return many0(s, [&](I& s) {
        QVX_PARSE(alt(
            s, [&](I& s) { return append_parsed(s, out.sound_spaces); },
            [&](I& s) { return append_parsed(s, out.attachments); }));
        space_or_comment(s);
        return ok(s);
    });
}

#if defined(__cpp_lib_expected)
support::Result<SndFile> SndFile::parse_or_error(std::string_view text, const util::StopCheck* stop)
{
    return xplane_parse::parse_or_error<SndFile>(text, stop);
}
#endif

void extend_with_attachment_refs(const SndFileAttachment& attachment, std::vector<SndRef>& out)
{
    for (const SndFileAttachmentDirective& directive : attachment.directives) {
        if (const auto name = directive.referenced_name())
            out.push_back({.attachment = attachment.name.text(), .name = std::string(*name)});
    }
}

std::vector<SndRef> SndFile::get_datarefs_and_commands() const
{
    std::vector<SndRef> refs;
    for (const SndFileAttachment& attachment : attachments)
        extend_with_attachment_refs(attachment, refs);
    return refs;
}

#define QVX_FILE(I) template StatusOf<I> SndFile::parse(I&, SndFile&)
QVX_INSTANTIATE_RULE(QVX_FILE);

} // namespace xplane_parse::snd
