// Parsing a whole file with a readable error report, as the scanner does: `parse_or_error`
// gives the parsed element or an error whose message is the report (the passes and the
// messages: parse_whole.h).
#pragma once

#include "support/error.h"
#include "xplane-parse/parse_whole.h"

#include <string_view>
#include <utility>

namespace xplane_parse {

template<Parseable T>
[[nodiscard]] support::Result<T> parse_or_error(std::string_view text, const util::StopCheck* stop = nullptr)
{
    T value;
    if (auto message = parse_whole(text, value, stop))
        return support::make_error(std::move(*message));
    return value;
}

} // namespace xplane_parse
