#include "support/barrier.h"

namespace support {

std::string describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

namespace detail {

void log_barrier_failure(const char* what) noexcept
{
    try {
        QVX_ERROR("Error in {}: {}", what, describe(std::current_exception()));
    } catch (...) {
        // Nothing more can be said; the callback still returns its neutral answer.
    }
}

} // namespace detail

} // namespace support
