/*
 * Collects the references of an OBJ8 object file. The scan passes `parse` and a warning callback
 * to scan_text_file, which yields either the parsed references or the fall-back names; the
 * callback receives the reason for the fall-back and adds the path to it.
 */
#include "qvxscan/scan/obj.h"

#include "qvxscan/scan/guard.h"
#include "qvxscan/scan/path_text.h"
#include "support/log.h"
#include "xplane-parse/obj/model.h"
#include "xplane-parse/parseable.h"

namespace qvxscan::scan::obj {
namespace {

support::Result<std::vector<xplane_parse::obj::Obj8RefOwned>> parse(std::string_view text,
                                                                   const xplane_parse::util::StopCheck* stop)
{
    const auto file = QVX_TRY(xplane_parse::parse_or_error<xplane_parse::obj::Obj8File>(text, stop));
    std::vector<xplane_parse::obj::Obj8RefOwned> refs;
    // The references are converted to their owned form because `file` is local and ends with this
    // function, while the vector is returned.
    for (const auto& ref : file.get_commands_and_datarefs())
        refs.push_back(ref.to_owned());
    return refs;
}

} // namespace

support::Result<ObjScan> scan_obj_file_for_dataref_strings(const std::filesystem::path& path,
                                                           const std::stop_token& stop)
{
    return guarded("Scanning an OBJ file", [&] {
        return scan_text_file<xplane_parse::obj::Obj8RefOwned>(
            path, parse,
            [&](std::string_view reason) {
                QVX_WARN("Failed to parse OBJ file {}: {}. Falling back to scanning.", path_text(path), reason);
            },
            stop);
    });
}

} // namespace qvxscan::scan::obj
