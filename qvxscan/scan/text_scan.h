// The one way the object, particle-system and sound-file scans read a file: parse its text
// in full, and when that fails, warn and fall back to the binary scan of the same bytes, so
// that a file the parser does not take (a damaged file, a newer version, a compiler's
// .obj that is not UTF-8, a Latin-1 comment) still gives its names.
#pragma once

#include "qvxscan/scan/file.h"
#include "support/regular_file.h"
#include "support/conversion.h"
#include "support/error.h"

#include <filesystem>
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

// Reads `path` and parses its text with `parse` (std::string_view -> support::Result of a
// list of Ref). Bytes that are not valid UTF-8, or a parse error, go to `warn` with the
// reason (the parser's message), and the scan falls back. Only a file that cannot be read is
// an error. The caller logs the warning itself, so that the line carries its module.
template<typename Ref, typename Parse, typename Warn>
[[nodiscard]] support::Result<TextScan<Ref>> scan_text_file(const std::filesystem::path& path, Parse&& parse,
                                                           Warn&& warn)
{
    const std::string bytes = QVX_TRY(support::read_file(path, support::NO_SIZE_CAP));
    std::string reason;
    if (auto valid = support::conversion::validate_utf8(bytes); !valid) {
        reason = support::invalid_utf8_error(valid.error().valid_up_to).message();
    } else {
        auto refs = parse(std::string_view(bytes));
        if (refs)
            return TextScan<Ref> { typename TextScan<Ref>::Parsed { std::move(*refs) } };
        reason = refs.error().full();
    }
    warn(reason);
    return TextScan<Ref> { typename TextScan<Ref>::FellBack { file::scan_bytes_for_dataref_strings(bytes) } };
}

} // namespace qvxscan::scan
