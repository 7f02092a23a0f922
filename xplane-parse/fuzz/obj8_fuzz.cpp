// libFuzzer target for the OBJ8 file parse.
//
// Beyond "no crash, no hang, no sanitizer report" it checks what the scanner relies on:
//   - the quick and the detailed pass agree on the outcome, on how far they read and on
//     the references of the model they built;
//   - a failed detailed pass carries at least one report entry, every entry points into
//     the text, and the rendered report holds no control byte but line feeds;
//   - the detailed pass that takes well-formed entries from quick reads (as parse_or_error
//     runs it) reports exactly what the full detailed pass reports.
//
// Built by the `fuzz` preset (clang, -fsanitize=fuzzer,address,undefined) and run by
// `make fuzz` on the seeds beside this file.
#include "xplane-parse/obj/model.h"
#include "xplane-parse/obj/refs.h"
#include "xplane-parse/util/report.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

using namespace xplane_parse;

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "obj8_fuzz: %s\n", what);
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    util::Input<util::Quick> quick {text};
    obj::Obj8File quick_file;
    const auto quick_status = obj::Obj8File::parse(quick, quick_file);

    util::Input<util::Detailed> detailed {text};
    obj::Obj8File detailed_file;
    auto detailed_status = obj::Obj8File::parse(detailed, detailed_file);

    require(quick_status.outcome() == detailed_status.outcome(), "the passes disagree on the outcome");
    if (quick_status.is_ok()) {
        require(quick.rest.data() == detailed.rest.data(), "the passes stopped apart");
        require(obj::get_commands_and_datarefs(quick_file) == obj::get_commands_and_datarefs(detailed_file),
                "the passes built different references");
        return 0;
    }

    const auto entries = detailed_status.take_entries();
    require(!entries.empty(), "a detailed failure without report entries");

    util::Input<util::Detailed> quick_first {text};
    quick_first.quick_first = true;
    obj::Obj8File quick_first_file;
    auto quick_first_status = obj::Obj8File::parse(quick_first, quick_first_file);
    require(quick_first_status.outcome() == detailed_status.outcome(), "quick-first detail changed the outcome");
    require(quick_first_status.take_entries() == entries, "quick-first detail changed the report");
    for (const auto& entry : entries)
        require(entry.position >= text.data() && entry.position <= text.data() + text.size(),
                "a report entry outside the text");
    const std::string report = util::render_report(text, entries);
    for (char c : report)
        require(c == '\n' || static_cast<unsigned char>(c) >= 0x20, "a control byte in the report");
    return 0;
}
