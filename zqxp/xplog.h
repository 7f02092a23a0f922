// The logger that writes every record of the plug-in, from any thread, as one line of the
// host's log through XPLMDebugString.
//
// A line is the logger's name, ":", the level's name, " - ", the message and a line feed;
// neither target nor time stamp is written. A line holding a NUL byte (the host takes a
// C string) is replaced by "[xplm] Invalid debug message\n".
#pragma once

#include "support/error.h"
#include "support/log.h"

#include <string>
#include <string_view>

namespace zqxp::xplog {

class XPLogInternal final : public support::log::Logger {
public:
    explicit XPLogInternal(std::string name)
        : m_name(std::move(name))
    {
    }
    // All filtering is the facade's maximum level.
    bool enabled(const support::log::Metadata&) const override { return true; }
    void log(const support::log::Record& record) override;
    void flush() override { }

    // The line `log` writes for a record.
    [[nodiscard]] std::string format_line(const support::log::Record& record) const;

private:
    std::string m_name;
};

// Installs the logger under `name` and lets every level through. A logger already installed
// stays (a TRACE line says so); always succeeds.
[[nodiscard]] support::Result<void> init_xplog(std::string_view name);

} // namespace zqxp::xplog
