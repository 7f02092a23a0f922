// The arc4random that plug-ins carry in place of glibc 2.36's (support/arc4random.cpp); this
// executable links it, so the calls below reach it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

TEST(PluginRuntime, Arc4randomGivesEveryBitBothWays)
{
    // Of 64 draws each of the 32 bits is set in some and clear in others, unless the bytes
    // are not random or not all of them reach the result (a chance of about 2^-58).
    std::uint32_t any_set = 0;
    std::uint32_t all_set = ~std::uint32_t { 0 };
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 64; ++i) {
        std::uint32_t value = arc4random();
        any_set |= value;
        all_set &= value;
        seen.insert(value);
    }
    EXPECT_EQ(any_set, ~std::uint32_t { 0 });
    EXPECT_EQ(all_set, 0u);
    EXPECT_GT(seen.size(), 60u);
}
