/*
 * Turns a joystick preferences file into a list of axis and button bindings. The whole text is
 * read first, then searched piece by piece with one pattern per kind; the matches wait as pairs of
 * views and become owned records only once the search is over. Those views point into the text, so
 * it has to outlive both lists. A failure at any step ends the scan with an error and no partial
 * list.
 */
#include "qvxscan/scan/joystick.h"

#include "qvxscan/scan/guard.h"
#include "qvxscan/scan/path_text.h"
#include "qvxscan/scan/pattern.h"
#include "qvxscan/scan/stop.h"

#include <fmt/format.h>

#include <charconv>

namespace qvxscan::scan::joystick {
namespace {

// "\d" takes any Unicode digit; only ASCII ones make a number.
support::Result<std::uint32_t> parse_number(std::string_view digits)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Tested first because the check below would also catch it, with the wrong message: 4294967295
    // still fits, 4294967296 ends here.
    if (error == std::errc::result_out_of_range)
        return support::make_error(fmt::format("Joystick number {} does not fit an unsigned 32-bit integer", digits));
    // Parsing stops at the first character that is not an ASCII digit, so a number that begins
    // with ASCII digits and goes on with others is caught by `end` alone.
    if (error != std::errc {} || end != digits.data() + digits.size())
        return support::make_error(fmt::format("Joystick number {} is not a decimal number", digits));
    return value;
}

// The matches' number and command texts, in text order.
support::Result<void> append_matches(const Pattern& pattern, std::string_view text,
                                     std::vector<std::pair<std::string_view, std::string_view>>& out)
{
    for (const auto& groups : QVX_TRY(pattern.find_all(text)))
        out.emplace_back(*groups[1], *groups[2]);
    return {};
}

support::Result<void> append_assignments(const std::vector<std::pair<std::string_view, std::string_view>>& matches,
                                         JoystickAssignmentKind kind, std::vector<JoystickAssignment>& out)
{
    for (const auto& [digits, command] : matches)
        out.push_back({ kind, QVX_TRY(parse_number(digits)), std::string(command) });
    return {};
}

support::Result<std::vector<JoystickAssignment>> scan(const std::filesystem::path& path, const std::stop_token& stop)
{
    const auto button = QVX_TRY(Pattern::compile(R"(^_joy_BUTN_use(\d+) (.+)$)", Pattern::Lines::Each));
    const auto axis = QVX_TRY(Pattern::compile(R"(^_joy_AXIS_cmnd(\d+) (.+)$)", Pattern::Lines::Each));
    auto text = read_text_in_pieces(path, stop);
    if (!text) {
        // A requested stop takes precedence over the read's own error, and is returned without the
        // file context so that it does not look like an unreadable file.
        if (stop.stop_requested())
            return std::unexpected(stopped_error());
        return std::unexpected(std::move(text.error()).context("Reading joystick config file " + path_text(path)));
    }

    // The patterns match within a line, so the text is searched in pieces cut after a line
    // feed, with a look at the stop token before each.
    std::vector<std::pair<std::string_view, std::string_view>> axes;
    std::vector<std::pair<std::string_view, std::string_view>> buttons;
    for (std::string_view rest = *text; !rest.empty();) {
        QVX_TRY_VOID(unless_stopped(stop));
        std::size_t end = rest.size();
        if (end > PIECE_SIZE) {
            // The search starts at PIECE_SIZE, so a cut piece is longer than that: a line feed at
            // PIECE_SIZE + 9 gives a piece of PIECE_SIZE + 10 bytes. With no line feed left, the
            // rest goes in whole, since a cut inside a line could lose or shorten a binding.
            const std::size_t lf = rest.find('\n', PIECE_SIZE);
            end = lf == std::string_view::npos ? rest.size() : lf + 1;
        }
        QVX_TRY_VOID(append_matches(axis, rest.substr(0, end), axes));
        QVX_TRY_VOID(append_matches(button, rest.substr(0, end), buttons));
        rest.remove_prefix(end);
    }

    std::vector<JoystickAssignment> assignments;
    // Keeping two lists until here puts the axes first however the lines are mixed in the file; a
    // bad axis number is also reported before a bad button number.
    QVX_TRY_VOID(append_assignments(axes, JoystickAssignmentKind::Axis, assignments));
    QVX_TRY_VOID(append_assignments(buttons, JoystickAssignmentKind::Button, assignments));
    return assignments;
}

} // namespace

support::Result<std::vector<JoystickAssignment>> scan_joystick_assignment_file(const std::filesystem::path& path,
                                                                               const std::stop_token& stop)
{
    return guarded("Scanning joystick assignments", [&] { return scan(path, stop); });
}

} // namespace qvxscan::scan::joystick
