#include "xplane-parse/fuzz/snd_check.h"

#include "xplane-parse/fuzz/whole_file_check.h"
#include "xplane-parse/snd/model.h"

namespace xplane_parse::fuzz {

namespace {

// SndFile::parse_or_error, the scanner's entry; the fuzz build has only the passes behind it.
EntryResult<snd::SndFile> parse_file(std::string_view text)
{
#if defined(__cpp_lib_expected)
    return entry_result(snd::SndFile::parse_or_error(text));
#else
    return parse_whole_result<snd::SndFile>(text);
#endif
}

} // namespace

std::optional<std::string> check_snd(std::string_view text)
{
    return check_whole_file<snd::SndFile>(text, {}, parse_file,
                                          [](const snd::SndFile& file) { return file.get_datarefs_and_commands(); });
}

} // namespace xplane_parse::fuzz
