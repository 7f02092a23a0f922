/*
 * Checks how errors gather context and causes into a chain that runs from the outermost text to
 * the root cause. Small error types need only a message(), and may add a cause(); Error::from and
 * with_context turn them into links of that chain. QVX_TRY is tested through two small functions,
 * one of which passes on the other's failure.
 */
#include "support/error.h"

#include <gtest/gtest.h>

#include <optional>

using support::Error;
using support::Result;

namespace {

struct FixedError {
    std::string_view message() const { return "X-Plane returned an invalid path"; }
};

// Wrappers that carry an inner error, as the host wrappers do: some kinds always have one,
// others only sometimes.
struct AlwaysCaused {
    std::string_view message() const { return "String conversion error"; }
    std::string cause() const { return "invalid utf-8 sequence of 1 bytes from index 3"; }
};

// The cause is known only at run time: a present one adds a link, while an absent one must add
// nothing, not even an empty link.
struct SometimesCaused {
    std::optional<std::string> inner;
    std::string message() const { return "Null byte in dataref name"; }
    std::optional<std::string> cause() const { return inner; }
};

Result<int> parse_positive(int v)
{
    if (v <= 0)
        return support::make_error("not positive");
    return v;
}

Result<int> doubled(int v)
{
    // On failure this leaves the function with the error, so the doubling sees only positive
    // values: 4 gives 8, while -1 returns "not positive".
    int x = QVX_TRY(parse_positive(v));
    return 2 * x;
}

} // namespace

TEST(Error, ContextIsOutermostAndFullJoinsTheChain)
{
    // Each context call goes in front of what is there: "inner" becomes "middle: inner", then
    // "outer: middle: inner".
    Error e = Error("inner").context("middle").context("outer");
    EXPECT_EQ(e.message(), "outer");
    EXPECT_EQ(e.full(), "outer: middle: inner");
    EXPECT_EQ(e.chain().back(), "inner");
}

TEST(Error, SmallErrorTypesConvertWithTheirFixedText)
{
    std::expected<int, FixedError> r = std::unexpected(FixedError {});
    // The result carries an Error in place of FixedError, which is why full() can be called on it
    // below.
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

TEST(Error, AWrapperCauseBecomesTheNextLink)
{
    struct Case {
        const char* name;
        Error error;
        std::vector<std::string> chain;
    };
    const Case cases[] = {
        { "no cause at all", Error::from(FixedError {}), { "X-Plane returned an invalid path" } },
        { "a cause always",
          Error::from(AlwaysCaused {}),
          { "String conversion error", "invalid utf-8 sequence of 1 bytes from index 3" } },
        { "an optional cause present",
          Error::from(SometimesCaused { "nul byte found in provided data at position: 4" }),
          { "Null byte in dataref name", "nul byte found in provided data at position: 4" } },
        { "an optional cause absent", Error::from(SometimesCaused {}), { "Null byte in dataref name" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole chains also catches a surplus link or a wrong order, which a check of
        // the first message would miss.
        EXPECT_EQ(c.error.chain(), c.chain);
    }

    // Both routes meet here, with no value type involved: the wrapper supplies two links and the
    // context goes ahead of them, giving three.
    std::expected<void, AlwaysCaused> failed = std::unexpected(AlwaysCaused {});
    EXPECT_EQ(support::with_context(failed, "Error reading plug-in info").error().full(),
              "Error reading plug-in info: String conversion error: invalid utf-8 sequence of 1 bytes from index 3");
}
