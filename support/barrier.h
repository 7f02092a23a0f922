// The exception barrier around every function the host calls.
//
// Nothing may propagate into the host: an exception that escapes a callback would end the
// simulator. Each extern "C" trampoline runs its body through `behind_barrier`, which
// catches everything, logs it at ERROR with what the callback was doing, and returns the
// callback's neutral answer:
//
//     return support::behind_barrier("command handler", 1, [&] { return h.on_phase(phase); });
#pragma once

#include "support/log.h"

#include <concepts>
#include <exception>
#include <type_traits>

namespace support {

namespace detail {
void log_barrier_failure(const char* what, const char* reason) noexcept;
} // namespace detail

// The result type is the body's: a float body with a neutral `0` still answers a float.
template<typename N, typename F, typename R = std::remove_cvref_t<std::invoke_result_t<F&>>>
    requires(!std::is_void_v<R>) && std::convertible_to<N, R>
R behind_barrier(const char* what, N&& neutral, F&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception& e) {
        detail::log_barrier_failure(what, e.what());
    } catch (...) {
        detail::log_barrier_failure(what, "unknown exception");
    }
    return static_cast<R>(std::forward<N>(neutral));
}

template<typename F>
    requires std::is_void_v<std::invoke_result_t<F&>>
void behind_barrier(const char* what, F&& body) noexcept
{
    try {
        body();
    } catch (const std::exception& e) {
        detail::log_barrier_failure(what, e.what());
    } catch (...) {
        detail::log_barrier_failure(what, "unknown exception");
    }
}

} // namespace support
