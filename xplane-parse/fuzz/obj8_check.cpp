/*
 * Parses one text with a quick pass and a detailed pass, compares the two, and returns the first
 * disagreement as a message, or nothing when they agree. If both succeed, their stopping points
 * and references must match; if both fail, the detailed entries are checked and a third,
 * quick-first pass must reproduce them. Either way the last step runs the public entry on the same
 * text and holds its result against what the passes found.
 */
#include "xplane-parse/fuzz/obj8_check.h"

#include "xplane-parse/obj/model.h"
#include "xplane-parse/obj/refs.h"
#include "xplane-parse/parse_whole.h"

#include <version>
#if defined(__cpp_lib_expected)
#include "xplane-parse/parseable.h"
#endif
#include "xplane-parse/util/report.h"

#include <utility>
#include <vector>

namespace xplane_parse::fuzz {

namespace {

using Fault = std::optional<std::string>;

// The file or the error's message, through parse_or_error where the compiler has
// std::expected (the replay in the normal test run), else through parse_whole, all of
// parse_or_error but its result type (the fuzz build: parse_whole.h).
struct ParsedFile {
    std::optional<obj::Obj8File> file;
    std::string message; // without a file
};

ParsedFile parse_file(std::string_view text)
{
#if defined(__cpp_lib_expected)
    auto result = parse_or_error<obj::Obj8File>(text);
    if (!result)
        return {std::nullopt, result.error().message()};
    return {std::move(*result), {}};
#else
    obj::Obj8File file;
    // A message here means failure, so an empty optional leads on to the parsed file.
    if (auto message = parse_whole(text, file))
        return {std::nullopt, std::move(*message)};
    return {std::move(file), {}};
#endif
}

bool is_clean_report(std::string_view report)
{
    for (char c : report) {
        // The cast matters where char is signed: byte 0xC3 would be -61 there, below 0x20, and
        // UTF-8 text would be refused. A tab, 0x09, is refused too.
        if (c != '\n' && static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// parse_or_error against what the passes found. `quick` is the finished quick pass when it
// succeeded (it may have left text over), null when it failed; `entries` are then the
// full detailed pass's entries.
Fault check_entry_point(std::string_view text, const util::Input<util::Quick>* quick, const obj::Obj8File& quick_file,
                        const std::vector<util::ReportEntry>& entries)
{
    const ParsedFile result = parse_file(text);
    // A quick pass can succeed and still leave text over; whole is then false and the entry point
    // has to refuse the file.
    const bool whole = quick && quick->rest.empty();
    if (result.file.has_value() != whole)
        return whole ? "parse_or_error refused a file both passes read whole"
                     : "parse_or_error accepted a file the passes did not read whole";
    if (whole) {
        if (obj::get_commands_and_datarefs(*result.file) != obj::get_commands_and_datarefs(quick_file))
            return "parse_or_error built different references";
        return std::nullopt;
    }

    const std::string& message = result.message;
    // Tested before the full comparison so that a message of another kind is quoted, cut to 200
    // characters.
    if (!message.starts_with(PARSE_ERROR_PREFIX))
        return "parse_or_error gave an error that is no report: " + message.substr(0, 200);
    std::string expected(PARSE_ERROR_PREFIX);
    if (quick) {
        const util::ReportEntry leftover[] = {
            {.position = quick->pos(), .type = util::ReportEntry::Type::Kind, .kind = util::ErrorKind::Eof}};
        expected += util::render_report(text, leftover);
    } else {
        expected += util::render_report(text, entries);
    }
    if (message != expected)
        return "parse_or_error's report differs from the passes' report";
    return std::nullopt;
}

} // namespace

std::optional<std::string> check_obj8(std::string_view text)
{
    util::Input<util::Quick> quick {text};
    obj::Obj8File quick_file;
    const auto quick_status = obj::Obj8File::parse(quick, quick_file);

    util::Input<util::Detailed> detailed {text};
    obj::Obj8File detailed_file;
    auto detailed_status = obj::Obj8File::parse(detailed, detailed_file);

    // The branches below ask only quick_status, so equal outcomes must be settled first.
    if (quick_status.outcome() != detailed_status.outcome())
        return "the passes disagree on the outcome";
    if (quick_status.is_ok()) {
        // Both inputs view the same text, so equal pointers mean equally many bytes read.
        if (quick.rest.data() != detailed.rest.data())
            return "the passes stopped apart";
        if (obj::get_commands_and_datarefs(quick_file) != obj::get_commands_and_datarefs(detailed_file))
            return "the passes built different references";
        return check_entry_point(text, &quick, quick_file, {});
    }

    const auto entries = detailed_status.take_entries();
    if (entries.empty())
        return "a detailed failure without report entries";
    for (const auto& entry : entries) {
        // One past the end is allowed, for an error at the end of input: in a 10-byte text,
        // offsets 0 to 10 pass.
        if (entry.position < text.data() || entry.position > text.data() + text.size())
            return "a report entry outside the text";
    }

    // A fresh input over the whole text, since the earlier ones have been advanced by their
    // passes.
    util::Input<util::Detailed> quick_first {text};
    quick_first.quick_first = true;
    obj::Obj8File quick_first_file;
    auto quick_first_status = obj::Obj8File::parse(quick_first, quick_first_file);
    if (quick_first_status.outcome() != detailed_status.outcome())
        return "quick-first detail changed the outcome";
    if (quick_first_status.take_entries() != entries)
        return "quick-first detail changed the report";
    if (!is_clean_report(util::render_report(text, entries)))
        return "a control byte in the report";
    // The null marks the quick pass as failed, so the expected report comes from entries and
    // quick_file goes unread.
    return check_entry_point(text, nullptr, quick_file, entries);
}

} // namespace xplane_parse::fuzz
