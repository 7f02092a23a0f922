#include "support/log.h"

#include <atomic>
#include <mutex>

namespace support::log {
namespace {

std::atomic<int> MAX_LEVEL { static_cast<int>(Level::Off) };

// Written once under the mutex, then only read: records from any thread reach it without a
// lock of their own.
std::atomic<Logger*> LOGGER { nullptr };
std::mutex LOGGER_INSTALL_MUTEX;

} // namespace

std::string_view level_name(Level level)
{
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN";
    case Level::Info:
        return "INFO";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    case Level::Off:
        break;
    }
    return "OFF";
}

std::expected<void, SetLoggerError> set_logger(std::unique_ptr<Logger> logger)
{
    std::lock_guard lock(LOGGER_INSTALL_MUTEX);
    if (LOGGER.load(std::memory_order_acquire))
        return std::unexpected(SetLoggerError {});
    // Owned by the facade until the end of the process (a logger may be used by a thread
    // that outlives any owner we could name).
    LOGGER.store(logger.release(), std::memory_order_release);
    return {};
}

void release_logger()
{
    std::lock_guard lock(LOGGER_INSTALL_MUTEX);
    MAX_LEVEL.store(static_cast<int>(Level::Off), std::memory_order_relaxed);
    delete LOGGER.exchange(nullptr, std::memory_order_acq_rel);
}

void set_max_level(Level level) { MAX_LEVEL.store(static_cast<int>(level), std::memory_order_relaxed); }

Level max_level() { return static_cast<Level>(MAX_LEVEL.load(std::memory_order_relaxed)); }

std::string target_from_file(std::string_view file)
{
    // Builds pass -fmacro-prefix-map so __FILE__ is relative to the project root; an
    // absolute path keeps only what follows the last known top-level folder.
    if (auto slash = file.rfind('.'); slash != std::string_view::npos && slash > file.rfind('/'))
        file = file.substr(0, slash);
    while (file.starts_with("./"))
        file.remove_prefix(2);
    std::string out;
    out.reserve(file.size() + 8);
    for (char c : file) {
        if (c == '/')
            out += "::";
        else if (c == '-')
            out += '_';
        else
            out += c;
    }
    return out;
}

void dispatch(Level level, std::string_view target, std::string_view message)
{
    Logger* logger = LOGGER.load(std::memory_order_acquire);
    if (!logger)
        return;
    Metadata metadata { level, target };
    try {
        if (logger->enabled(metadata))
            logger->log(Record { metadata, message });
    } catch (...) {
        // A logger that fails must not take the caller down with it.
    }
}

} // namespace support::log
