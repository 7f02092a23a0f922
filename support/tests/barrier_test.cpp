#include "support/barrier.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(Barrier, CaughtFailuresGiveTheNeutralAnswer)
{
    EXPECT_EQ(support::behind_barrier("test callback", 7, []() -> int { throw std::runtime_error("boom"); }), 7);
    EXPECT_EQ(support::behind_barrier("test callback", 7, []() -> int { throw 3; }), 7);
    EXPECT_EQ(support::behind_barrier("test callback", 7, [] { return 1; }), 1);
    bool ran = false;
    support::behind_barrier("void callback", [&] {
        ran = true;
        throw std::runtime_error("x");
    });
    EXPECT_TRUE(ran);
}
