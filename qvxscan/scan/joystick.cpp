#include "qvxscan/scan/joystick.h"

#include "qvxscan/scan/guard.h"
#include "qvxscan/scan/path_text.h"
#include "qvxscan/scan/pattern.h"
#include "support/regular_file.h"

#include <fmt/format.h>

#include <charconv>

namespace qvxscan::scan::joystick {
namespace {

// "\d" takes any Unicode digit; only ASCII ones make a number.
support::Result<std::uint32_t> parse_number(std::string_view digits)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range)
        return support::make_error(fmt::format("Joystick number {} does not fit an unsigned 32-bit integer", digits));
    if (error != std::errc {} || end != digits.data() + digits.size())
        return support::make_error(fmt::format("Joystick number {} is not a decimal number", digits));
    return value;
}

support::Result<void> append_matches(const Pattern& pattern, std::string_view text, JoystickAssignmentKind kind,
                                     std::vector<JoystickAssignment>& out)
{
    for (const auto& groups : QVX_TRY(pattern.find_all(text))) {
        const std::uint32_t number = QVX_TRY(parse_number(*groups[1]));
        out.push_back({ kind, number, std::string(*groups[2]) });
    }
    return {};
}

support::Result<std::vector<JoystickAssignment>> scan(const std::filesystem::path& path)
{
    const auto button = QVX_TRY(Pattern::compile(R"(^_joy_BUTN_use(\d+) (.+)$)", Pattern::Lines::Each));
    const auto axis = QVX_TRY(Pattern::compile(R"(^_joy_AXIS_cmnd(\d+) (.+)$)", Pattern::Lines::Each));
    auto text = support::read_text_file(path, support::NO_SIZE_CAP);
    if (!text)
        return std::unexpected(std::move(text.error()).context("Reading joystick config file " + path_text(path)));

    std::vector<JoystickAssignment> assignments;
    QVX_TRY_VOID(append_matches(axis, *text, JoystickAssignmentKind::Axis, assignments));
    QVX_TRY_VOID(append_matches(button, *text, JoystickAssignmentKind::Button, assignments));
    return assignments;
}

} // namespace

support::Result<std::vector<JoystickAssignment>> scan_joystick_assignment_file(const std::filesystem::path& path)
{
    return guarded("Scanning joystick assignments", [&] { return scan(path); });
}

} // namespace qvxscan::scan::joystick
