// A logger for tests of code that logs through the facade: every record at every level is
// kept as "LEVEL - message" (the host log's form without the "Quorvex:" name), with its target.
//
//     zqxp::testing::LogCapture log;    // installs itself on first use, then clears
//     font.render_string_internal("ä");
//     EXPECT_TRUE(log.contains("WARN - Character not found in atlas: U+e4"));
#pragma once

#include "support/log.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zqxp::testing {

class LogCapture {
public:
    LogCapture()
    {
        static bool installed = [] {
            return support::log::set_logger(std::make_unique<Sink>()).has_value();
        }();
        (void)installed;
        support::log::set_max_level(support::log::Level::Trace);
        clear();
    }

    // A copy: a background thread of the code under test (a scanner) may log meanwhile.
    [[nodiscard]] std::vector<std::string> all() const
    {
        const std::scoped_lock lock(mutex());
        return lines();
    }
    [[nodiscard]] bool contains(std::string_view text) const { return count(text) > 0; }
    [[nodiscard]] int count(std::string_view text) const
    {
        const std::scoped_lock lock(mutex());
        return static_cast<int>(std::count_if(lines().begin(), lines().end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    // The target of the first line holding `text`; empty when none does.
    [[nodiscard]] std::string target_of(std::string_view text) const
    {
        const std::scoped_lock lock(mutex());
        for (std::size_t i = 0; i < lines().size(); ++i)
            if (lines()[i].find(text) != std::string::npos)
                return targets()[i];
        return {};
    }
    void clear()
    {
        const std::scoped_lock lock(mutex());
        lines().clear();
        targets().clear();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }
    static std::vector<std::string>& targets()
    {
        static std::vector<std::string> captured;
        return captured;
    }
    class Sink final : public support::log::Logger {
    public:
        bool enabled(const support::log::Metadata&) const override { return true; }
        void log(const support::log::Record& record) override
        {
            const std::scoped_lock lock(mutex());
            lines().push_back(std::string(support::log::level_name(record.metadata.level)) + " - " +
                              std::string(record.message));
            targets().emplace_back(record.metadata.target);
        }
        void flush() override {}
    };
};

} // namespace zqxp::testing
