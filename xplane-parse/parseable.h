// Parsing a whole file with a readable error report.
//
// A `Parseable` element offers `parse` in both error modes (util/parser.h).
// `parse_or_error` runs the quick pass first; a file that parses whole is read once. Only
// when that pass fails, or leaves text over, does a detailed pass run over the same text
// to build the report:
//   - it parses whole: its element is returned;
//   - text is left over: one Eof entry at the start of the leftover;
//   - it fails: the failure's entries.
// The error's message is "Error parsing file:\n" and the rendered report, or "Incompletely
// parsed file" for a grammar that ran out of input.
#pragma once

#include "support/error.h"
#include "xplane-parse/util/parser.h"
#include "xplane-parse/util/report.h"

#include <concepts>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace xplane_parse {

inline constexpr std::string_view PARSE_ERROR_PREFIX = "Error parsing file:\n";
inline constexpr std::string_view INCOMPLETE_MESSAGE = "Incompletely parsed file";

template<class T>
concept Parseable = std::default_initializable<T> &&
    requires(util::Input<util::Quick>& quick, util::Input<util::Detailed>& detailed, T& out) {
        { T::parse(quick, out) } -> std::same_as<util::Status<util::Quick>>;
        { T::parse(detailed, out) } -> std::same_as<util::Status<util::Detailed>>;
    };

template<Parseable T>
[[nodiscard]] support::Result<T> parse_or_error(std::string_view text)
{
    try {
        {
            util::Input<util::Quick> in {text};
            T value;
            const auto status = T::parse(in, value);
            if (status.is_ok() && in.rest.empty())
                return value;
        }

        util::Input<util::Detailed> in {text};
        in.quick_first = true;
        T value;
        auto status = T::parse(in, value);
        if (status.outcome() == util::Outcome::Incomplete)
            return support::make_error(std::string(INCOMPLETE_MESSAGE));
        std::vector<util::ReportEntry> entries;
        if (status.is_ok()) {
            if (in.rest.empty())
                return value;
            entries.push_back({.position = in.pos(), .type = util::ReportEntry::Type::Kind,
                               .kind = util::ErrorKind::Eof});
        } else {
            entries = status.take_entries();
        }
        return support::make_error(std::string(PARSE_ERROR_PREFIX) + util::render_report(text, entries));
    } catch (const std::exception& e) {
        // Only memory can run out here; the caller falls back as for any other failure.
        return support::make_error(std::string("Error parsing file: ") + e.what());
    }
}

} // namespace xplane_parse
