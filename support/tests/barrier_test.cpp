/*
 * Checks that behind_barrier hands back what a callback body returns, or the caller's neutral
 * value once the body throws, and that describe turns a stored exception into text.
 */
#include "support/barrier.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <type_traits>

TEST(Barrier, CaughtFailuresGiveTheNeutralAnswer)
{
    EXPECT_EQ(support::behind_barrier("test callback", 7, []() -> int { throw std::runtime_error("boom"); }), 7);
    EXPECT_EQ(support::behind_barrier("test callback", 7, []() -> int { throw 3; }), 7);
    EXPECT_EQ(support::behind_barrier("test callback", 7, [] { return 1; }), 1);
    bool ran = false;
    // The void form takes no neutral value; the flag shows that the body was entered before its
    // exception was stopped.
    support::behind_barrier("void callback", [&] {
        ran = true;
        throw std::runtime_error("x");
    });
    EXPECT_TRUE(ran);
}

TEST(Barrier, TheResultTypeIsTheBodys)
{
    // A neutral written as a plain `0` must not turn a float callback into an int one.
    static_assert(std::is_same_v<decltype(support::behind_barrier("x", 0, [] { return 0.5f; })), float>);
    static_assert(std::is_same_v<decltype(support::behind_barrier("x", 0, [] { return 0.5; })), double>);
    // Were the result an int like the neutral, -0.25f would be truncated to 0 and this comparison
    // would fail.
    EXPECT_EQ(support::behind_barrier("flight loop", 0, [] { return -0.25f; }), -0.25f);
    EXPECT_EQ(support::behind_barrier("flight loop", 0, []() -> float { throw std::runtime_error("x"); }), 0.0f);
}

TEST(Barrier, DescribeNamesWhatWasThrown)
{
    struct Derived : std::logic_error {
        Derived() : std::logic_error("derived text") { }
    };
    EXPECT_EQ(support::describe(std::make_exception_ptr(std::runtime_error("boom"))), "boom");
    EXPECT_EQ(support::describe(std::make_exception_ptr(Derived())), "derived text");
    EXPECT_EQ(support::describe(std::make_exception_ptr(std::bad_alloc())), "std::bad_alloc");
    // A thrown int has no what() to read, so a fixed text stands in for it.
    EXPECT_EQ(support::describe(std::make_exception_ptr(42)), "unknown exception");
}
