// The exception barrier around every function the host calls.
//
// Nothing may propagate into the host: an exception that escapes a callback would end the
// simulator. Each extern "C" trampoline runs its body through `behind_barrier`, which
// catches everything, logs it at ERROR with what the callback was doing, and returns the
// callback's neutral answer:
//
//     return support::behind_barrier("command handler", 1, [&] { return h.on_phase(phase); });
//
// The same barrier keeps one step of a frame or a message from ending the others: the
// failure is logged as "Error in <what>: <reason>" and the next step runs.
#pragma once

#include "support/log.h"

#include <concepts>
#include <exception>
#include <string>
#include <type_traits>

namespace support {

// What a caught failure was: the `what()` of a standard exception, "unknown exception" for
// anything else. May throw only when memory runs out for the text.
std::string describe(const std::exception_ptr& failure);

namespace detail {
// Logs the failure in flight; must be called from inside a catch block.
void log_barrier_failure(const char* what) noexcept;
} // namespace detail

// The result type is the body's: a float body with a neutral `0` still answers a float.
template<typename N, typename F, typename R = std::remove_cvref_t<std::invoke_result_t<F&>>>
    requires(!std::is_void_v<R>) && std::convertible_to<N, R>
R behind_barrier(const char* what, N&& neutral, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        detail::log_barrier_failure(what);
    }
    return static_cast<R>(std::forward<N>(neutral));
}

template<typename F>
    requires std::is_void_v<std::invoke_result_t<F&>>
void behind_barrier(const char* what, F&& body) noexcept
{
    try {
        body();
    } catch (...) {
        detail::log_barrier_failure(what);
    }
}

} // namespace support
