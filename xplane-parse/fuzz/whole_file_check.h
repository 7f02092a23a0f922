// The checks the particle-system and sound-file fuzz targets share (pss_check.h,
// snd_check.h): both grammars are read whole by the scanner through a two-pass entry, and
// what that entry promises is checked the same way for both.
#pragma once

#include "xplane-parse/parse_whole.h"
#include "xplane-parse/util/report.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <version>

#if defined(__cpp_lib_expected)
#include "support/error.h"
#endif

namespace xplane_parse::fuzz {

// What the scanner's entry gave: the file, or the error's message.
template<class T>
struct EntryResult {
    std::optional<T> file;
    std::string message; // without a file
};

// The entry's result where the compiler has std::expected (the replay in the normal test
// run)...
#if defined(__cpp_lib_expected)
template<class T>
EntryResult<T> entry_result(support::Result<T> result)
{
    if (!result)
        return {std::nullopt, result.error().message()};
    return {std::move(*result), {}};
}
#endif

// ...and the same two passes without its result type where it has not (the fuzz build,
// clang 14: parse_whole.h).
template<class T>
EntryResult<T> parse_whole_result(std::string_view text)
{
    T file;
    if (auto message = parse_whole(text, file))
        return {std::nullopt, std::move(*message)};
    return {std::move(file), {}};
}

struct FileRules {
    // The label every report of the grammar ends with; empty when it has none.
    std::string_view outer_label;
    // Whether a parse that succeeds has always read the whole text.
    bool reads_to_end = false;
};

namespace detail {

// A NaN equals nothing, so a model that holds one cannot be compared by value; only the
// word "nan" (any letter case) reads as one.
inline bool holds_nan_word(std::string_view text)
{
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        if ((text[i] | 0x20) == 'n' && (text[i + 1] | 0x20) == 'a' && (text[i + 2] | 0x20) == 'n')
            return true;
    }
    return false;
}

inline bool is_clean_report(std::string_view report)
{
    for (char c : report) {
        if (c != '\n' && static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

} // namespace detail

// The first broken promise of `T`'s grammar and entry on `text`, or nothing:
//   - the quick and the detailed pass agree on the outcome, on how far they read and on
//     the model (its references always, all of it unless the text holds a NaN);
//   - a failed detailed pass carries report entries, all pointing into the text, the last
//     one the grammar's outer label when it has one; its report holds no control byte but
//     line feeds;
//   - `entry` (the scanner's two-pass entry) gives the file exactly when the passes read
//     the whole text, with the same references; otherwise "Error parsing file:\n" and the
//     report of the detailed pass's entries, or of one Eof entry where text was left.
// `refs_of(file)` lists a model's references.
template<class T, class Entry, class Refs>
std::optional<std::string> check_whole_file(std::string_view text, const FileRules& rules, Entry&& entry,
                                            Refs&& refs_of)
{
    util::Input<util::Quick> quick {text};
    T quick_file;
    const auto quick_status = T::parse(quick, quick_file);

    util::Input<util::Detailed> detailed {text};
    T detailed_file;
    auto detailed_status = T::parse(detailed, detailed_file);

    if (quick_status.outcome() != detailed_status.outcome())
        return "the passes disagree on the outcome";
    if (quick_status.outcome() == util::Outcome::Incomplete)
        return "a pass ran out of input";

    std::vector<util::ReportEntry> entries;
    if (quick_status.is_ok()) {
        if (quick.rest.data() != detailed.rest.data())
            return "the passes stopped apart";
        if (rules.reads_to_end && !quick.rest.empty())
            return "a parse that succeeded left text over";
        if (refs_of(quick_file) != refs_of(detailed_file))
            return "the passes built different references";
        if (!detail::holds_nan_word(text) && !(quick_file == detailed_file))
            return "the passes built different models";
    } else {
        entries = detailed_status.take_entries();
        if (entries.empty())
            return "a detailed failure without report entries";
        for (const auto& report_entry : entries) {
            if (report_entry.position < text.data() || report_entry.position > text.data() + text.size())
                return "a report entry outside the text";
        }
        if (!rules.outer_label.empty() &&
            (entries.back().type != util::ReportEntry::Type::Label || entries.back().label != rules.outer_label))
            return "the report does not end with the file's label";
        if (!detail::is_clean_report(util::render_report(text, entries)))
            return "a control byte in the report";
    }

    const EntryResult<T> result = entry(text);
    const bool whole = quick_status.is_ok() && quick.rest.empty();
    if (result.file.has_value() != whole)
        return whole ? "the entry refused a file both passes read whole"
                     : "the entry accepted a file the passes did not read whole";
    if (whole) {
        if (refs_of(*result.file) != refs_of(quick_file))
            return "the entry built different references";
        return std::nullopt;
    }
    std::string expected(PARSE_ERROR_PREFIX);
    if (quick_status.is_ok()) {
        const util::ReportEntry leftover[] = {
            {.position = quick.pos(), .type = util::ReportEntry::Type::Kind, .kind = util::ErrorKind::Eof}};
        expected += util::render_report(text, leftover);
    } else {
        expected += util::render_report(text, entries);
    }
    if (result.message != expected)
        return "the entry's report differs from the passes' report";
    return std::nullopt;
}

} // namespace xplane_parse::fuzz
