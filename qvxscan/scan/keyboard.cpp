/*
 * Reads a keyboard preferences file into key, modifiers and command records. The text is split
 * into lines, the first two must identify the format, and each later line is matched on its own. A
 * wrong header fails the scan, while a line that does not match is only traced and skipped. The
 * lines are views into the text, which therefore stays alive until the records have copied what
 * they keep.
 */
#include "qvxscan/scan/keyboard.h"

#include "qvxscan/scan/guard.h"
#include "qvxscan/scan/pattern.h"
#include "qvxscan/scan/stop.h"
#include "support/log.h"

namespace qvxscan::scan::keyboard {
namespace {

// Lines split at line feeds, a carriage return before one dropped; a last line without a
// line feed counts, a line feed at the very end starts no line.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos)
            break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

bool is_header(const std::vector<std::string_view>& lines)
{
    // A third line is required, even an empty one: "I\n1005 Version\n" splits into two lines and
    // is refused, while one more line feed makes it pass.
    return lines.size() >= 3 && lines[0] == "I" && (lines[1] == "1005 Version" || lines[1] == "1005 version");
}

support::Result<std::vector<KeyboardAssignment>> scan(const std::filesystem::path& path, const std::stop_token& stop)
{
    const auto text = QVX_TRY(read_text_in_pieces(path, stop));
    const auto lines = split_lines(text);
    if (!is_header(lines))
        return support::make_error("Invalid file format");
    // At least three fields split by white space, the first at the very start of the line. "K
    // CTRL+SHIFT a/b note" gives key "K", modifiers "CTRL+SHIFT" and command "a/b"; the optional
    // tail lets "note" match but it is not used.
    const auto pattern = QVX_TRY(Pattern::compile(R"(^(\S+)\s+(\S+)\s+(\S+)(\s+(.+))?$)"));

    std::vector<KeyboardAssignment> assignments;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        QVX_TRY_VOID(unless_stopped(stop));
        const auto groups = QVX_TRY(pattern.find(lines[i]));
        if (!groups) {
            QVX_TRACE("Could not parse keyboard assignment line: {}", lines[i]);
            continue;
        }
        assignments.push_back({ .command = std::string(*(*groups)[3]),
                                .modifiers = parse_modifiers(*(*groups)[2]),
                                .key = std::string(*(*groups)[1]) });
    }
    return assignments;
}

} // namespace

// Looks for each word anywhere in the field, case-sensitively, so separators do not matter. The
// result has a fixed order without duplicates: "CTRL+SHIFT" gives Shift, then Control. Unknown
// text adds nothing.
std::vector<KeyModifier> parse_modifiers(std::string_view field)
{
    std::vector<KeyModifier> modifiers;
    if (field == "<none>")
        return modifiers;
    if (field.find("SHIFT") != std::string_view::npos)
        modifiers.push_back(KeyModifier::Shift);
    if (field.find("OPTION") != std::string_view::npos)
        modifiers.push_back(KeyModifier::Option);
    if (field.find("CTRL") != std::string_view::npos)
        modifiers.push_back(KeyModifier::Control);
    return modifiers;
}

support::Result<std::vector<KeyboardAssignment>> scan_keyboard_assignment_file(const std::filesystem::path& path,
                                                                               const std::stop_token& stop)
{
    // Errors that the scan returns pass through unchanged; only a throw gets this prefix.
    return guarded("Scanning keyboard assignments", [&] { return scan(path, stop); });
}

} // namespace qvxscan::scan::keyboard
