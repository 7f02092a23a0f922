#include "zqxp/xplog.h"

#include "xplm/sdk/xplm_sdk.h"

namespace zqxp::xplog {

std::string XPLogInternal::format_line(const support::log::Record& record) const
{
    std::string line;
    line.reserve(m_name.size() + record.message.size() + 12);
    line += m_name;
    line += ':';
    line += support::log::level_name(record.metadata.level);
    line += " - ";
    line += record.message;
    line += '\n';
    if (line.find('\0') != std::string::npos)
        return "[xplm] Invalid debug message\n";
    return line;
}

void XPLogInternal::log(const support::log::Record& record)
{
    // One host call per record, nothing buffered, no lock of our own.
    std::string line = format_line(record);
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
