// Plain list files: one name at the start of each line.
//
// The ignore files, X-Plane's Commands.txt and DataRefs.txt, the last-run lists and an
// aircraft's dataref.txt and cdataref.txt all share this form. A line's name is its leading
// token: everything before the first white-space character (Unicode's White_Space). A line
// that is empty or starts with white space names nothing; what follows the token (a type,
// a comment) is ignored. Lines end at a line feed, a carriage return before it dropped, and
// every line must be valid UTF-8: the first one that is not fails the whole read. The
// plug-in's own last-run lists are the exception: there a bad line is skipped, so that one
// stray byte costs one name, not the list.
#pragma once

#include "support/error.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace qvxscan::scan::list {

// Unicode's White_Space property.
[[nodiscard]] bool is_white_space(char32_t c);

// The leading token of a line: a prefix of it, empty when the line starts with white
// space, the whole line when it holds none.
[[nodiscard]] std::string_view string_at_line_start(std::string_view line);

// The text without leading and trailing white space.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// Every line's leading token, in file order, duplicates kept; or the input-output error, or
// the stop (looked at before every read).
[[nodiscard]] support::Result<std::vector<std::string>> load_list_file(const std::filesystem::path& path,
                                                                      const std::stop_token& stop = {});

// The same for the plug-in's own lists: a line that is not valid UTF-8 is skipped, with one
// WARN naming the file for all of them.
[[nodiscard]] support::Result<std::vector<std::string>> load_own_list_file(const std::filesystem::path& path,
                                                                          const std::stop_token& stop = {});

// The leading tokens of only the lines that contain "DEPRECATED" (upper case, anywhere).
[[nodiscard]] support::Result<std::vector<std::string>>
load_deprecated_datarefs_txt(const std::filesystem::path& path, const std::stop_token& stop = {});

} // namespace qvxscan::scan::list
