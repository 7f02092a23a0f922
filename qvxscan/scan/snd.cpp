/*
 * Collects the references of a sound file as pairs of attachment and name. `parse` walks the
 * directives of each attachment and cuts the array index from datarefs but not from commands; the
 * scan gives it to scan_text_file together with a callback that logs why a file fell back to the
 * binary scan.
 */
#include "qvxscan/scan/snd.h"

#include "qvxscan/scan/path_text.h"
#include "qvxscan/scan/guard.h"
#include "support/log.h"
#include "xplane-parse/obj/refs.h"

namespace qvxscan::scan::snd {
namespace {

// These four alternatives decide what counts as a command. A further directive that names a
// command has to be added here, or `parse` would trim its name like a dataref's.
bool names_a_command(const xplane_parse::snd::SndFileAttachmentDirective& directive)
{
    using D = xplane_parse::snd::SndFileAttachmentDirective;
    return std::holds_alternative<D::EventCmndDown>(directive.value) ||
        std::holds_alternative<D::EventCmndUp>(directive.value) ||
        std::holds_alternative<D::EventCmndHoldCue>(directive.value) ||
        std::holds_alternative<D::EventCmndHoldStop>(directive.value);
}

// The references in the parser's order (SndFile::get_datarefs_and_commands), walked here
// because only a condition's dataref may end in an array index that the simulator's name
// lacks: a command is taken as written, whatever it ends in.
support::Result<std::vector<SndRef>> parse(std::string_view text, const xplane_parse::util::StopCheck* stop)
{
    const auto file = QVX_TRY(xplane_parse::snd::SndFile::parse_or_error(text, stop));
    std::vector<SndRef> refs;
    for (const auto& attachment : file.attachments) {
        for (const auto& directive : attachment.directives) {
            // Directives that refer to nothing yield no value and add no pair.
            const auto name = directive.referenced_name();
            if (!name)
                continue;
            // With the name "sim/a[3]", a command directive stores "sim/a[3]" and a condition
            // stores "sim/a".
            refs.push_back({ .attachment = attachment.name.text(),
                             .name = std::string(names_a_command(directive) ? *name
                                                                            : xplane_parse::obj::dataref_trim_array(*name)) });
        }
    }
    return refs;
}

} // namespace

support::Result<SndScan> scan_snd_file_for_dataref_strings(const std::filesystem::path& path,
                                                           const std::stop_token& stop)
{
    return guarded("Scanning a SND file", [&] {
        return scan_text_file<SndRef>(
            path, parse,
            [&](std::string_view reason) {
                QVX_WARN("Failed to parse SND file {}: {}. Falling back to scanning.", path_text(path), reason);
            },
            stop);
    });
}

} // namespace qvxscan::scan::snd
