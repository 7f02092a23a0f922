// What the scan tests share: files written into the test's own folder, and the log lines
// a scan writes.
#pragma once

#include "support/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qvxscan::testing {

// Writes `bytes` to `name` in the test's own folder (folders made as needed); returns the path.
std::filesystem::path write_file(const std::filesystem::path& name, std::string_view bytes);

// A FIFO at `name` in the test's own folder, with no writer.
std::filesystem::path make_fifo(const std::filesystem::path& name);

struct LogLine {
    support::log::Level level;
    std::string target;
    std::string message;
};

// Collects every record logged, at every level, from its construction to its destruction.
// The first capture installs the process's logger; records logged outside a capture are
// dropped.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] std::vector<LogLine> lines() const;
    // The messages of the lines at `level`.
    [[nodiscard]] std::vector<std::string> messages(support::log::Level level) const;
};

} // namespace qvxscan::testing
