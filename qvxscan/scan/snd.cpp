#include "qvxscan/scan/snd.h"

#include "qvxscan/scan/action.h" // path_text
#include "qvxscan/scan/guard.h"
#include "support/log.h"
#include "xplane-parse/obj/refs.h"

namespace qvxscan::scan::snd {
namespace {

// Commands are trimmed too: the pairs do not say which is which, and no command name ends
// in an array index.
support::Result<std::vector<SndRef>> parse(std::string_view text)
{
    const auto file = QVX_TRY(xplane_parse::snd::SndFile::parse_or_error(text));
    auto refs = file.get_datarefs_and_commands();
    for (auto& ref : refs)
        ref.name = std::string(xplane_parse::obj::dataref_trim_array(ref.name));
    return refs;
}

} // namespace

support::Result<SndScan> scan_snd_file_for_dataref_strings(const std::filesystem::path& path)
{
    return guarded("Scanning a SND file", [&] {
        return scan_text_file<SndRef>(path, parse, [&](std::string_view reason) {
            QVX_WARN("Failed to parse SND file {}: {}. Falling back to scanning.", path_text(path), reason);
        });
    });
}

} // namespace qvxscan::scan::snd
