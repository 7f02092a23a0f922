#include "zqxp/xplog.h"

#include "xplm/sdk/xplm_sdk.h"

#include <fmt/format.h>

namespace zqxp::xplog {

std::string XPLogInternal::format_line(const support::log::Record& record) const
{
    std::string line;
    line.reserve(m_name.size() + record.message.size() + 12);
    line += m_name;
    line += ':';
    line += support::log::level_name(record.metadata.level);
    line += " - ";
    // Messages carry text from outside (names, file lines, pasted values): escaped, none can
    // start a line of its own without the prefix, nor end the host's C string early.
    support::log::append_escaped(line, record.message);
    line += '\n';
    if (m_name.find('\0') != std::string::npos)
        return "[xplm] Invalid debug message\n";
    return line;
}

void XPLogInternal::log(const support::log::Record& record)
{
    std::string line = format_line(record);
    if (!on_main_thread()) {
        std::lock_guard lock(m_queue_mutex);
        if (m_queue.size() >= m_capacity) {
            m_queue.pop_front();
            ++m_dropped;
        }
        m_queue.push_back(std::move(line));
        return;
    }
    write_queued();
    XPLMDebugString(line.c_str());
}

void XPLogInternal::flush()
{
    if (on_main_thread())
        write_queued();
}

void XPLogInternal::write_queued()
{
    std::size_t dropped = 0;
    std::unique_lock lock(m_queue_mutex);
    // Most frames find nothing queued; a deque allocates even when made empty.
    if (m_queue.empty() && m_dropped == 0)
        return;
    std::deque<std::string> lines;
    lines.swap(m_queue);
    std::swap(dropped, m_dropped);
    lock.unlock();
    // The dropped lines were the oldest, so the notice stands where they would have.
    if (dropped > 0) {
        std::string notice = fmt::format("{} log lines of other threads were dropped: more than {} waited for "
                                         "the main thread",
                                         dropped, m_capacity);
        XPLMDebugString(format_line({ { support::log::Level::Warn, "zqxp::xplog" }, notice }).c_str());
    }
    for (const auto& line : lines)
        XPLMDebugString(line.c_str());
}

namespace {

// The facade keeps its logger to the end of the process, but a plug-in's code and data go
// when the host unloads it (and come back on every plug-in reload). When this image's
// statics are destroyed nothing of the plug-in runs any more: release the logger then, so
// an unload does not leak one.
struct ReleaseAtUnload {
    ~ReleaseAtUnload() { support::log::release_logger(); }
};

} // namespace

support::Result<void> init_xplog(std::string_view name)
{
    auto installed = support::log::set_logger(std::make_unique<XPLogInternal>(std::string(name)));
    if (installed) {
        static ReleaseAtUnload RELEASE_AT_UNLOAD;
    }
    support::log::set_max_level(support::log::Level::Trace);
    if (!installed)
        QVX_TRACE("Failed to set logger; perhaps we already have one? Reason: {}", installed.error().message());
    return {};
}

} // namespace zqxp::xplog
