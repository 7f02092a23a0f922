#include "support/error.h"

#include <gtest/gtest.h>

using support::Error;
using support::Result;

namespace {

struct FixedError {
    std::string_view message() const { return "X-Plane returned an invalid path"; }
};

Result<int> parse_positive(int v)
{
    if (v <= 0)
        return support::make_error("not positive");
    return v;
}

Result<int> doubled(int v)
{
    int x = QVX_TRY(parse_positive(v));
    return 2 * x;
}

} // namespace

TEST(Error, ContextIsOutermostAndFullJoinsTheChain)
{
    Error e = Error("inner").context("middle").context("outer");
    EXPECT_EQ(e.message(), "outer");
    EXPECT_EQ(e.full(), "outer: middle: inner");
    EXPECT_EQ(e.chain().back(), "inner");
}

TEST(Error, SmallErrorTypesConvertWithTheirFixedText)
{
    std::expected<int, FixedError> r = std::unexpected(FixedError {});
    auto chained = support::with_context(r, "Error opening prefs");
    ASSERT_FALSE(chained);
    EXPECT_EQ(chained.error().full(), "Error opening prefs: X-Plane returned an invalid path");
}

TEST(Error, TryPropagatesTheErrorAndYieldsTheValue)
{
    EXPECT_EQ(doubled(4).value(), 8);
    ASSERT_FALSE(doubled(-1));
    EXPECT_EQ(doubled(-1).error().message(), "not positive");
}
