// Internal to the particle-system grammar: the rules its blocks share.
#pragma once

#include "xplane-parse/pss/model.h"
#include "xplane-parse/util/lexical.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace xplane_parse::pss::rules {

using namespace xplane_parse::util;

// NAME [blanks] <the rest of the line>, then white space and comments, labelled. The name
// keeps whatever its line holds after the blanks, trailing blanks and "#" included; a line
// with nothing after "NAME" does not match.
template<class I>
StatusOf<I> name_line(I& s, std::string_view line_label, std::string& out)
{
    return label(s, line_label, [&](I& s) {
        QVX_PARSE(keyword(s, "NAME"));
        opt_blanks(s);
        std::size_t n = 0;
        while (n < s.rest.size() && s.rest[n] != '\r' && s.rest[n] != '\n')
            ++n;
        if (n == 0)
            return error(s, ErrorKind::IsNot);
        out.assign(s.rest.substr(0, n));
        s.advance(n);
        space_or_comment(s);
        return ok(s);
    });
}

// The count of a DATAREFS line against its DREF lines. A mismatch is written to standard
// error, once in every pass that reaches it, and is a Verify error at "DATAREFS".
template<class I>
StatusOf<I> check_dataref_count(const char* datarefs_keyword, std::uint64_t expected, std::size_t found)
{
    if (expected == found)
        return StatusOf<I>::ok();
    fmt::print(stderr, "Expected dataref count {} does not match found datarefs count {}\n", expected, found);
    return StatusOf<I>::error(datarefs_keyword, ErrorKind::Verify);
}

// "DREF", then, optionally, blanks and a name token; without a token the input stays right
// after "DREF". What follows the line is the caller's.
template<class I>
StatusOf<I> dref_line(I& s, std::optional<std::string_view>& name)
{
    QVX_PARSE(keyword(s, "DREF"));
    dataref_opt_param(s, name);
    return ok(s);
}

} // namespace xplane_parse::pss::rules
