/*
 * Runs the shared whole-file check on one text with the particle-system grammar and its rules.
 * parse_file supplies the entry result that check compares with the two passes: from
 * parse_or_error where std::expected exists, from parse_whole_result elsewhere.
 */
#include "xplane-parse/fuzz/pss_check.h"

#include "xplane-parse/fuzz/whole_file_check.h"
#include "xplane-parse/pss/model.h"

#include <version>
#if defined(__cpp_lib_expected)
#include "xplane-parse/parseable.h"
#endif

namespace xplane_parse::fuzz {

namespace {

// parse_or_error, the scanner's entry; the fuzz build has only the passes behind it.
EntryResult<pss::PssFile> parse_file(std::string_view text)
{
#if defined(__cpp_lib_expected)
    return entry_result(parse_or_error<pss::PssFile>(text));
#else
    return parse_whole_result<pss::PssFile>(text);
#endif
}

} // namespace

std::optional<std::string> check_pss(std::string_view text)
{
    // reads_to_end turns text left over after a successful parse into a fault.
    return check_whole_file<pss::PssFile>(text, {.outer_label = "pss", .reads_to_end = true}, parse_file,
                                          [](const pss::PssFile& file) { return file.get_datarefs_and_commands(); });
}

} // namespace xplane_parse::fuzz
