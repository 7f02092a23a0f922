// The readable text of a detailed parse failure, as it reaches the host log.
//
// Entries are written in their order, numbered from 0. An entry inside a non-empty text:
//
//     <i>: at line <n>, in <kind or label>:
//     <the line>
//     <caret under the entry's column>
//
// followed by a blank line; an expected character adds "expected '<c>', found <char>" after
// the caret. An entry with no input left, in an empty text or at the very end of one, is
// one line: "<i>: in <kind or label>, got empty input" or "<i>: expected '<c>', got empty
// input".
//
// The quoted line is file text going into a log: control bytes are replaced (tabs by a
// space, so the caret stays aligned; others by "?", so a NUL cannot cut the warning short)
// and a very long line is cut to a window around the column, marked with "...".
#pragma once

#include "xplane-parse/util/parser.h"

#include <span>
#include <string>
#include <string_view>

namespace xplane_parse::util {

// The most bytes of a file line a report quotes.
inline constexpr std::size_t MAX_QUOTED_LINE = 160;

[[nodiscard]] std::string render_report(std::string_view text, std::span<const ReportEntry> entries);

} // namespace xplane_parse::util
