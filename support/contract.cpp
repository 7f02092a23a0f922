/*
 * Handles a broken caller contract by one process-wide mode, which `breached` reads at each breach
 * to choose between aborting with a line on stderr and logging an error.
 */
#include "support/contract.h"

#include "support/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace support::contract {
namespace {

std::atomic<OnBreach> g_mode { OnBreach::LogError };

} // namespace

void set_on_breach(OnBreach mode)
{
    // Relaxed order is enough, as the mode guards no other data.
    g_mode.store(mode, std::memory_order_relaxed);
}

OnBreach on_breach()
{
    return g_mode.load(std::memory_order_relaxed);
}

void breached(std::string_view file, std::string_view what) noexcept
{
    if (on_breach() == OnBreach::Abort) {
        // The views need not end in a nul, so their lengths are passed.
        std::fprintf(stderr, "Contract broken at %.*s: %.*s\n", static_cast<int>(file.size()), file.data(),
                     static_cast<int>(what.size()), what.data());
        std::fflush(stderr);
        std::abort();
    }
    try {
        log::write(log::Level::Error, file, "Contract broken: {}", what);
    } catch (...) {
        // Logging failed as well; the caller still does nothing.
    }
}

} // namespace support::contract
