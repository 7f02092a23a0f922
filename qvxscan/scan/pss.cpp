/*
 * Collects the references of a particle-system file as one plain list. `parse` gives the
 * references with their emitters and cuts the array index from the names; the scan then flattens
 * both outcomes of scan_text_file into the same vector, so the result itself does not say whether
 * the file was parsed.
 */
#include "qvxscan/scan/pss.h"

#include "qvxscan/scan/path_text.h"
#include "qvxscan/scan/guard.h"
#include "qvxscan/scan/text_scan.h"
#include "support/log.h"
#include "xplane-parse/obj/refs.h"
#include "xplane-parse/parseable.h"

namespace qvxscan::scan::pss {
namespace {

support::Result<std::vector<PssRef>> parse(std::string_view text, const xplane_parse::util::StopCheck* stop)
{
    const auto file = QVX_TRY(xplane_parse::parse_or_error<xplane_parse::pss::PssFile>(text, stop));
    auto refs = file.get_datarefs_and_commands();
    // The trimmed name is built as a new string before it replaces the old one, so it may safely
    // refer to the old text.
    for (auto& ref : refs)
        ref.name = std::string(xplane_parse::obj::dataref_trim_array(ref.name));
    return refs;
}

} // namespace

support::Result<std::vector<PssRef>> scan_pss_file_for_dataref_strings(const std::filesystem::path& path,
                                                                       const std::stop_token& stop)
{
    return guarded("Scanning a PSS file", [&]() -> support::Result<std::vector<PssRef>> {
        auto scan = QVX_TRY(scan_text_file<PssRef>(
            path, parse,
            [&](std::string_view reason) {
                QVX_WARN("Failed to parse PSS file {}: {}. Falling back to scanning.", path_text(path), reason);
            },
            stop));
        if (auto* parsed = std::get_if<TextScan<PssRef>::Parsed>(&scan.outcome))
            return std::move(parsed->refs);
        std::vector<PssRef> refs;
        // Whatever is not Parsed has to be FellBack here; std::get throws on another alternative.
        for (auto& name : std::get<TextScan<PssRef>::FellBack>(scan.outcome).names)
            refs.push_back({ .name = std::move(name), .emitter = std::nullopt });
        return refs;
    });
}

} // namespace qvxscan::scan::pss
