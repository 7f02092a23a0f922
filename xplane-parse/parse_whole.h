// Parsing a whole file with a readable error report: the two passes behind parse_or_error
// (parseable.h), with the error as a plain message.
//
// A `Parseable` element offers `parse` in both error modes (util/parser.h). `parse_whole`
// runs the quick pass first; a file that parses whole is read once. Only when that pass
// fails, or leaves text over, does a detailed pass run over the same text to build the
// report:
//   - it parses whole: its element is the result;
//   - text is left over: one Eof entry at the start of the leftover;
//   - it fails: the failure's entries.
// The error's message is "Error parsing file:\n" and the rendered report, or "Incompletely
// parsed file" for a grammar that ran out of input.
//
// Apart from parseable.h because it needs no std::expected, which libstdc++ 12 offers only
// to compilers with full C++20 concepts: the fuzz build (clang 14) runs this same path.
#pragma once

#include "xplane-parse/util/parser.h"
#include "xplane-parse/util/report.h"

#include <concepts>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xplane_parse {

inline constexpr std::string_view PARSE_ERROR_PREFIX = "Error parsing file:\n";
inline constexpr std::string_view INCOMPLETE_MESSAGE = "Incompletely parsed file";
inline constexpr std::string_view STOPPED_MESSAGE = "Parse stopped";

template<class T>
concept Parseable = std::default_initializable<T> &&
    requires(util::Input<util::Quick>& quick, util::Input<util::Detailed>& detailed, T& out) {
        { T::parse(quick, out) } -> std::same_as<util::Status<util::Quick>>;
        { T::parse(detailed, out) } -> std::same_as<util::Status<util::Detailed>>;
    };

// Parses the whole text into `out`: nothing when it parsed whole, else the error's message
// (and `out` holds nothing of use). Nothing thrown inside the parse leaves it. With a stop
// check, a stop asked for ends the parse with STOPPED_MESSAGE and no report.
template<Parseable T>
[[nodiscard]] std::optional<std::string> parse_whole(std::string_view text, T& out,
                                                     const util::StopCheck* stop = nullptr)
{
    try {
        {
            util::Input<util::Quick> in {.rest = text, .stop = stop};
            const auto status = T::parse(in, out);
            if (status.is_ok() && in.rest.empty())
                return std::nullopt;
        }
        if (stop != nullptr && stop->stop_requested())
            return std::string(STOPPED_MESSAGE);

        util::Input<util::Detailed> in {.rest = text, .quick_first = true, .stop = stop};
        out = T {};
        auto status = T::parse(in, out);
        if (stop != nullptr && stop->stop_requested())
            return std::string(STOPPED_MESSAGE);
        if (status.outcome() == util::Outcome::Incomplete)
            return std::string(INCOMPLETE_MESSAGE);
        std::vector<util::ReportEntry> entries;
        if (status.is_ok()) {
            if (in.rest.empty())
                return std::nullopt;
            entries.push_back({.position = in.pos(), .type = util::ReportEntry::Type::Kind,
                               .kind = util::ErrorKind::Eof});
        } else {
            entries = status.take_entries();
        }
        return std::string(PARSE_ERROR_PREFIX) + util::render_report(text, entries);
    } catch (const std::exception& e) {
        // Memory running out, or a fault of our own: the caller falls back as for any
        // other failure.
        return std::string("Error parsing file: ") + e.what();
    } catch (...) {
        // Anything else, too: an exception leaving here would end the scanner thread, and
        // with it the simulator, through std::terminate.
        return std::string("Error parsing file: unknown exception");
    }
}

} // namespace xplane_parse
