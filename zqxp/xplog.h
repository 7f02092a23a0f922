// The logger that writes every record of the plug-in as one line of the host's log through
// XPLMDebugString.
//
// A line is the logger's name, ":", the level's name, " - ", the message with its control
// characters escaped (support::log::append_escaped: a line feed as \n, a NUL as \x00) and a
// line feed; neither target nor time stamp is written. Every line of ours in Log.txt thus
// starts with the prefix. A name holding a NUL byte (the host takes a C string) makes every
// line "[xplm] Invalid debug message\n".
//
// The host's API, XPLMDebugString included, is for its main thread only, and the scanner and
// other helper threads log too. A record logged off the main thread is formatted where it is
// logged and queued; the main thread writes the queue, in order, before its own next record,
// whenever `support::log::flush()` runs (once a frame, and at stop by the entry layer) and
// never anywhere else. The queue is bounded: when it is full the oldest line goes, and the
// next write starts with one WARN line saying how many went.
#pragma once

#include "support/error.h"
#include "support/log.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zqxp::xplog {

class XPLogInternal final : public support::log::Logger {
public:
    // Lines of other threads waiting for the main thread, at most: a busy scan at TRACE
    // between two frames fits.
    static constexpr std::size_t QUEUE_CAPACITY = 4096;

    // The thread that makes the logger is the main thread (init_xplog runs in start-up).
    explicit XPLogInternal(std::string name, std::size_t queue_capacity = QUEUE_CAPACITY)
        : m_name(std::move(name))
        , m_main_thread(std::this_thread::get_id())
        , m_capacity(queue_capacity == 0 ? 1 : queue_capacity)
    {
    }
    // All filtering is the facade's maximum level.
    bool enabled(const support::log::Metadata&) const override { return true; }
    // Main thread: the queued lines, then this record's. Any other thread: queues the line.
    void log(const support::log::Record& record) override;
    // Main thread: writes the queued lines. Any other thread: nothing.
    void flush() override;

    // The line `log` writes for a record.
    [[nodiscard]] std::string format_line(const support::log::Record& record) const;

private:
    [[nodiscard]] bool on_main_thread() const { return std::this_thread::get_id() == m_main_thread; }
    void write_queued();

    std::string m_name;
    std::thread::id m_main_thread;
    std::size_t m_capacity;
    std::mutex m_queue_mutex;
    std::deque<std::string> m_queue; // guarded by m_queue_mutex, oldest first
    std::size_t m_dropped = 0;       // guarded by m_queue_mutex, since the last write
};

// Installs the logger under `name` and lets every level through. A logger already installed
// stays (a TRACE line says so); always succeeds.
[[nodiscard]] support::Result<void> init_xplog(std::string_view name);

} // namespace zqxp::xplog
