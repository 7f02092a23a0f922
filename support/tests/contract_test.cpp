/*
 * Covers both outcomes of a broken contract: the process aborts with the text, or an error is
 * logged and the caller carries on. The breach mode is state shared by the tests, so the one that
 * changes it also puts it back.
 */
#include "support/contract.h"
#include "support/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using support::contract::OnBreach;

struct Line {
    support::log::Level level;
    std::string target, message;
};
std::vector<Line> g_lines;

class CapturingLogger final : public support::log::Logger {
public:
    bool enabled(const support::log::Metadata&) const override { return true; }
    void log(const support::log::Record& r) override
    {
        g_lines.push_back({ r.metadata.level, std::string(r.metadata.target), std::string(r.message) });
    }
    void flush() override { }
};

int checked_division(int a, int b)
{
    // When breaches are only logged, a failed requirement yields false, and this early return is
    // what keeps the division by zero from running.
    if (!QVX_REQUIRE(b != 0, "divisor of {} must not be 0", a))
        return 0;
    return a / b;
}

TEST(ContractDeathTest, TestExecutablesAbortWithTheText)
{
    EXPECT_EQ(support::contract::on_breach(), OnBreach::Abort);
    EXPECT_EQ(checked_division(6, 3), 2);
    EXPECT_DEATH(checked_division(6, 0), "Contract broken at support/tests/contract_test.cpp: divisor of 6 must not be 0");
}

TEST(Contract, ThePlugInLogsAnErrorAndCarriesOn)
{
    // Being static, the logger is installed once and the outcome remembered, so repeating the test
    // in one process does not install a second.
    static const bool installed = support::log::set_logger(std::make_unique<CapturingLogger>()).has_value();
    ASSERT_TRUE(installed);
    support::log::set_max_level(support::log::Level::Trace);
    support::contract::set_on_breach(OnBreach::LogError);
    g_lines.clear();

    EXPECT_EQ(checked_division(6, 0), 0);
    QVX_CONTRACT_BROKEN("widget {} already in use", "root");

    // Restored before the assertions, because a failing ASSERT_EQ leaves the function and later
    // tests would run in the logging mode.
    support::contract::set_on_breach(OnBreach::Abort);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0].level, support::log::Level::Error);
    EXPECT_EQ(g_lines[0].target, "support::tests::contract_test");
    EXPECT_EQ(g_lines[0].message, "Contract broken: divisor of 6 must not be 0");
    EXPECT_EQ(g_lines[1].message, "Contract broken: widget root already in use");
}

} // namespace
