// Broken caller contracts: a call that the callee's documentation rules out (an empty list
// where one entry is required, a widget reached while it is already in use, a divisor of 0).
//
// Such a call is a defect of the caller, never of the user's input, so tests must stop at
// once, while the plug-in must not take the simulator down with it. `QVX_REQUIRE` checks a
// condition and yields it; when it does not hold:
//   - under `OnBreach::Abort` (what every test executable installs) the text goes to the
//     standard error stream and the process aborts;
//   - under `OnBreach::LogError` (the default, and so the plug-in's) the text is logged at
//     ERROR with the caller's target, and the caller does nothing of what was asked.
//
//     if (!QVX_REQUIRE(!states.empty(), "set_states needs at least one state"))
//         return;
//
// Bad outside input (files, preferences, messages) is not a contract breach: it gets its own
// log line and a fallback.
#pragma once

#include <fmt/format.h>

#include <string_view>

namespace support::contract {

enum class OnBreach { LogError, Abort };

// Process-wide; read and written atomically.
void set_on_breach(OnBreach mode);
OnBreach on_breach();

// Reports one breach from `file` (its log target): logs it, or aborts under `Abort`.
void breached(std::string_view file, std::string_view what) noexcept;

template<typename... Args>
void breached_fmt(std::string_view file, fmt::format_string<Args...> format, Args&&... args) noexcept
{
    try {
        breached(file, fmt::format(format, std::forward<Args>(args)...));
    } catch (...) {
        breached(file, "[contract text could not be formatted]");
    }
}

} // namespace support::contract

// Yields whether `cond` holds; a false condition is reported as a broken contract.
#define QVX_REQUIRE(cond, ...)                                                                 \
    (static_cast<bool>(cond)                                                                   \
        || (::support::contract::breached_fmt(__FILE__, __VA_ARGS__), false))

// Reports a broken contract that the caller has already detected.
#define QVX_CONTRACT_BROKEN(...) ::support::contract::breached_fmt(__FILE__, __VA_ARGS__)
