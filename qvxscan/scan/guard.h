// No exception leaves a scanner: memory running out (or any other throw) while a file is
// read becomes that scanner's error, and the scan action fails like for an unreadable file.
#pragma once

#include "support/error.h"

#include <exception>
#include <string>
#include <type_traits>

namespace qvxscan::scan {

// Runs `body` (which returns a support::Result) and turns a throw into an error
// "<what> failed: <reason>". Only building that error's text could still throw, when not
// even a few bytes are left; the scanner thread's own barrier takes that.
template<typename F, typename R = std::invoke_result_t<F&>>
[[nodiscard]] R guarded(const char* what, F&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        return std::unexpected(support::Error(std::string(what) + " failed: " + e.what()));
    } catch (...) {
        return std::unexpected(support::Error(std::string(what) + " failed: unknown exception"));
    }
}

} // namespace qvxscan::scan
