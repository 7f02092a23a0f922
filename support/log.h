// The logging facade: one process-wide logger, one process-wide maximum level.
//
// Code logs with the QVX_ERROR … QVX_TRACE macros. A record carries its level, its target
// (the module path of the file that logs, "qvxscan::plan::initial" for
// qvxscan/plan/initial.cpp, derived from the file name) and a message formatted with fmt.
// Records above the maximum level are dropped before they are formatted. Until a logger is
// installed every record is dropped.
//
// Any thread may log; the level is read and written atomically.
#pragma once

#include <fmt/format.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace support::log {

// Most severe first; a record passes when its level <= the maximum level.
enum class Level : int { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE" ("OFF" for Off).
std::string_view level_name(Level level);

struct Metadata {
    Level level;
    std::string_view target;
};

struct Record {
    Metadata metadata;
    std::string_view message;
};

class Logger {
public:
    virtual ~Logger() = default;
    virtual bool enabled(const Metadata& metadata) const = 0;
    virtual void log(const Record& record) = 0;
    virtual void flush() = 0;
};

struct SetLoggerError {
    std::string_view message() const
    {
        return "attempted to set a logger after the logging system was already initialized";
    }
};

// Installs the process-wide logger, which the facade owns until `release_logger`; while one
// is installed a second call refuses and drops `logger`.
[[nodiscard]] std::expected<void, SetLoggerError> set_logger(std::unique_ptr<Logger> logger);

// Drops every record from now on and frees the installed logger. For the end of a plug-in
// image's life (the host unloads it, and may load it again): no other thread may be logging.
void release_logger();

void set_max_level(Level level);
Level max_level();

inline bool level_enabled(Level level)
{
    return level != Level::Off && static_cast<int>(level) <= static_cast<int>(max_level());
}

// The target of a source file: its path below the project root, directories joined by
// "::", hyphens made underscores, extension dropped. An absolute path, or one relative to a
// build folder ("../../support/log.cpp"), gives the same target as the path below the root.
std::string target_from_file(std::string_view file);

// Appends `text` with each control character (U+0000 to U+001F and U+007F) written as an
// escape of plain characters: \n, \r and \t for those three, \xHH (two lower-case hex
// digits) for the others. Text from outside (a pasted value, a file's line, a dataref name)
// then cannot break a log line in two or end it early. Every other byte is copied as it is.
void append_escaped(std::string& out, std::string_view text);

// Hands one record to the installed logger, if any.
void dispatch(Level level, std::string_view target, std::string_view message);

// Lets the installed logger write what it holds back. The host-log logger holds the records
// of other threads until the main thread writes them: the per-frame loop calls this once a
// frame and the entry layer at stop. Never throws.
void flush() noexcept;

// For tests and the rare caller that has its target in hand. A message that cannot be
// formatted (a formatter that throws, memory running out) is logged as a fixed text instead
// of throwing into the caller; `write` does the same.
template<typename... Args>
void write_to(Level level, std::string_view target, fmt::format_string<Args...> format,
              Args&&... args)
{
    if (!level_enabled(level))
        return;
    std::string message;
    std::string_view text = "[log message could not be formatted]";
    try {
        message = fmt::format(format, std::forward<Args>(args)...);
        text = message;
    } catch (...) {
    }
    dispatch(level, target, text);
}

template<typename... Args>
void write(Level level, std::string_view file, fmt::format_string<Args...> format, Args&&... args)
{
    if (!level_enabled(level))
        return;
    write_to(level, target_from_file(file), format, std::forward<Args>(args)...);
}

} // namespace support::log

#define QVX_LOG(level, ...) ::support::log::write((level), __FILE__, __VA_ARGS__)
#define QVX_ERROR(...) QVX_LOG(::support::log::Level::Error, __VA_ARGS__)
#define QVX_WARN(...) QVX_LOG(::support::log::Level::Warn, __VA_ARGS__)
#define QVX_INFO(...) QVX_LOG(::support::log::Level::Info, __VA_ARGS__)
#define QVX_DEBUG(...) QVX_LOG(::support::log::Level::Debug, __VA_ARGS__)
#define QVX_TRACE(...) QVX_LOG(::support::log::Level::Trace, __VA_ARGS__)
