// The one way the object, particle-system and sound-file scans read a file: parse its text
// in full, and when that fails, warn and fall back to the binary scan of the same bytes, so
// that a file the parser does not take (a damaged file, a newer version, a compiler's
// .obj that is not UTF-8, a Latin-1 comment) still gives its names.
//
// A text is parsed in memory, whole, so a file larger than MAX_PARSED_SIZE is not read for
// a parse at all: no real object, particle-system or sound file comes near that size, and a
// huge one (a sparse file of gigabytes named .obj) would cost its size in memory. It gets
// the same warning, and the binary scan reads it piece by piece. Reading, parsing and the
// fall-back all look at the stop token (stop.h).
#pragma once

#include "qvxscan/scan/file.h"
#include "support/regular_file.h"
#include "qvxscan/scan/stop.h"
#include "support/conversion.h"
#include "support/error.h"
#include "xplane-parse/util/parser.h"

#include <fmt/format.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qvxscan::scan {

// What a text scan found: the parser's references, or the binary scan's names.
template<typename Ref>
struct TextScan {
    struct Parsed {
        std::vector<Ref> refs;
        bool operator==(const Parsed&) const = default;
    };
    struct FellBack {
        std::vector<std::string> names;
        bool operator==(const FellBack&) const = default;
    };
    std::variant<Parsed, FellBack> outcome;
    bool operator==(const TextScan&) const = default;
};

// The largest file parsed; larger ones are scanned as binary.
inline constexpr std::size_t MAX_PARSED_SIZE = std::size_t { 256 } << 20;

// The parser's view of a stop token: asked about once a mebibyte of text.
[[nodiscard]] inline xplane_parse::util::StopCheck stop_check(const std::stop_token& stop)
{
    return { .requested = [](const void* token) { return static_cast<const std::stop_token*>(token)->stop_requested(); },
             .context = &stop };
}

// Reads `path` and parses its text with `parse` (std::string_view and a StopCheck ->
// support::Result of a list of Ref). A file larger than MAX_PARSED_SIZE, bytes that are not
// valid UTF-8, or a parse error go to `warn` with the reason (the parser's message), and
// the scan falls back. Only a file that cannot be read, or the stop, is an error. The
// caller logs the warning itself, so that the line carries its module.
template<typename Ref, typename Parse, typename Warn>
[[nodiscard]] support::Result<TextScan<Ref>> scan_text_file(const std::filesystem::path& path, Parse&& parse,
                                                           Warn&& warn, const std::stop_token& stop = {})
{
    using Scan = TextScan<Ref>;
    auto file = QVX_TRY(support::RegularFile::open(path));
    if (file.size() > MAX_PARSED_SIZE) {
        warn(fmt::format("{} bytes, more than the {} parsed at most", file.size(), MAX_PARSED_SIZE));
        file::NameScanner scanner;
        QVX_TRY_VOID(file::feed_file(file, scanner, stop));
        return Scan { typename Scan::FellBack { QVX_TRY(std::move(scanner).finish(stop)) } };
    }
    const std::string bytes = QVX_TRY(read_in_pieces(file, stop));

    std::string reason;
    if (auto valid = support::conversion::validate_utf8(bytes); !valid) {
        reason = support::invalid_utf8_error(valid.error().valid_up_to).message();
    } else {
        const xplane_parse::util::StopCheck check = stop_check(stop);
        auto refs = parse(std::string_view(bytes), &check);
        if (refs)
            return Scan { typename Scan::Parsed { std::move(*refs) } };
        if (stop.stop_requested())
            return std::unexpected(stopped_error());
        reason = refs.error().full();
    }
    warn(reason);
    return Scan { typename Scan::FellBack { QVX_TRY(file::scan_bytes_for_dataref_strings(bytes, stop)) } };
}

} // namespace qvxscan::scan
