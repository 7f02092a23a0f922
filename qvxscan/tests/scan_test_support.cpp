/*
 * Writes files and FIFOs into the test's folder and records log lines in one process-wide buffer.
 * A logger installed by the first capture appends to that buffer while its active flag is set;
 * LogCapture objects just clear the buffer and switch the flag, and hold no state themselves.
 * Captures must therefore not overlap: a second one empties the first one's lines, and the end of
 * either stops the recording for both.
 */
#include "qvxscan/tests/scan_test_support.h"

#include "simhost/testing/host_test.h"

#include <fstream>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace qvxscan::testing {
namespace {

// The mutex guards both other fields, as records may be logged on several threads.
struct Captured {
    std::mutex mutex;
    bool active = false;
    std::vector<LogLine> lines;
};

// A function-local static, so it is built on first use, whichever of logger and capture comes
// first.
Captured& captured()
{
    static Captured state;
    return state;
}

class CapturingLogger final : public support::log::Logger {
public:
    bool enabled(const support::log::Metadata&) const override { return true; }
    void log(const support::log::Record& record) override
    {
        auto& state = captured();
        std::lock_guard lock(state.mutex);
        // The line stores strings of its own, so it stays valid after the log call returns.
        if (state.active)
            state.lines.push_back({ record.metadata.level, std::string(record.metadata.target),
                                    std::string(record.message) });
    }
    void flush() override { }
};

} // namespace

std::filesystem::path write_file(const std::filesystem::path& name, std::string_view bytes)
{
    const auto path = simhost::testing::test_folder() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

std::filesystem::path make_fifo(const std::filesystem::path& name)
{
    const auto path = simhost::testing::test_folder() / name;
    std::filesystem::create_directories(path.parent_path());
    // mkfifo fails on a name that exists, so a name can be used once per folder.
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

LogCapture::LogCapture()
{
    // The static runs set_logger once and keeps its result, so a failed installation is reported
    // by each later capture too.
    static const bool installed = support::log::set_logger(std::make_unique<CapturingLogger>()).has_value();
    EXPECT_TRUE(installed) << "another logger is installed in this test executable";
    support::log::set_max_level(support::log::Level::Trace);
    auto& state = captured();
    std::lock_guard lock(state.mutex);
    state.lines.clear();
    state.active = true;
}

LogCapture::~LogCapture()
{
    auto& state = captured();
    std::lock_guard lock(state.mutex);
    state.active = false;
    state.lines.clear();
}

std::vector<LogLine> LogCapture::lines() const
{
    // Returns a copy made under the lock, so logging can go on while the caller reads it.
    auto& state = captured();
    std::lock_guard lock(state.mutex);
    return state.lines;
}

std::vector<std::string> LogCapture::messages(support::log::Level level) const
{
    std::vector<std::string> out;
    for (const auto& line : lines())
        if (line.level == level)
            out.push_back(line.message);
    return out;
}

} // namespace qvxscan::testing
