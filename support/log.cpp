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
    // Owned by the facade from here until release_logger, which the host-log logger's
    // installation calls when the plug-in image unloads.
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

namespace {

// The project's top-level source folders, from the build ("support|xplm|…").
constexpr std::string_view SOURCE_FOLDERS = QUORVEX_SOURCE_FOLDERS;

bool is_source_folder(std::string_view name)
{
    for (std::string_view rest = SOURCE_FOLDERS; !rest.empty();) {
        auto bar = rest.find('|');
        if (rest.substr(0, bar) == name)
            return true;
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return false;
}

// The path below the project root. Builds pass -fmacro-prefix-map, so __FILE__ is already
// relative to it; a path the map missed is absolute ("/home/user/src/quorvex/support/log.cpp")
// or, from some compiler launchers, relative to the build folder ("../../support/log.cpp").
// Such a path starts at its first top-level source folder, and a path outside them all
// keeps only its file name.
std::string_view path_below_root(std::string_view file)
{
    while (file.starts_with("./"))
        file.remove_prefix(2);
    if (!file.starts_with('/') && !file.starts_with("../"))
        return file;
    for (std::size_t start = 0; start < file.size();) {
        auto slash = file.find('/', start);
        if (slash == std::string_view::npos)
            break;
        if (is_source_folder(file.substr(start, slash - start)))
            return file.substr(start);
        start = slash + 1;
    }
    auto last_slash = file.rfind('/');
    return last_slash == std::string_view::npos ? file : file.substr(last_slash + 1);
}

} // namespace

std::string target_from_file(std::string_view file)
{
    file = path_below_root(file);
    const std::size_t name_start = file.rfind('/') + 1; // 0 without a folder (npos + 1)
    if (auto dot = file.rfind('.'); dot != std::string_view::npos && dot > name_start)
        file = file.substr(0, dot);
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

void append_escaped(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F)
            continue;
        out.append(text, plain_from, i - plain_from);
        plain_from = i + 1;
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    out.append(text, plain_from);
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

void flush() noexcept
{
    Logger* logger = LOGGER.load(std::memory_order_acquire);
    if (!logger)
        return;
    try {
        logger->flush();
    } catch (...) {
        // As in dispatch: a failing logger must not take the caller down.
    }
}

} // namespace support::log
