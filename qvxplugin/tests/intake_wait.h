// Waits in the substitute host for the plug-in to take in what it was sent, read from the
// lines its intake logs at TRACE (so the plug-in runs with debug mode and trace on).
//
//     auto scanned = wait_for_scans(*host);
//     ASSERT_TRUE(scanned) << scanned.error().full() << "\n" << host->log_text();
#pragma once

#include "simhost/host.h"

#include <string>

namespace qvxplugin_testing {

// Frames until the intake is idle: no "taking in batches" since its last "every batch is in"
// (or never busy at all).
[[nodiscard]] inline support::Result<simhost::WaitStats> wait_for_intake(simhost::Host& host)
{
    return host.run_until(
        [&] {
            const auto log = host.log_text();
            const auto busy = log.rfind("Intake: taking in batches\n");
            const auto done = log.rfind("Intake: every batch is in\n");
            return busy == std::string::npos || (done != std::string::npos && done > busy);
        },
        6000, "the intake");
}

// The start-up scans in the catalogue: the scanner has sent every batch (the aircraft scan is
// its last request), and the frames have taken in what they carried over. A frame after the
// scanner's last line sees its last batches, so from then on the intake's last mark tells.
[[nodiscard]] inline support::Result<simhost::WaitStats> wait_for_scans(simhost::Host& host)
{
    auto scanned = host.run_until(
        [&] { return host.log_contains("Worker has completed request Scan aircraft at"); }, 1200, "the aircraft scan");
    if (!scanned)
        return scanned;
    host.run_frames(1);
    return wait_for_intake(host);
}

} // namespace qvxplugin_testing
