#include "support/barrier.h"

namespace support::detail {

void log_barrier_failure(const char* what, const char* reason) noexcept
{
    try {
        QVX_ERROR("Failure in {}: {}", what, reason);
    } catch (...) {
        // Nothing more can be said; the callback still returns its neutral answer.
    }
}

} // namespace support::detail
