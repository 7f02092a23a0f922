/*
 * Checks both outputs of the difference walk over a table of string lists, with the second input
 * wrapped in a struct so the projection is exercised too.
 */
#include "algo/sorted_set_difference.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct Line {
    std::string record;
};

TEST(SortedSetDifference, BothDifferencesInOneWalk)
{
    struct Row {
        const char* what;
        Strings first, second, only_first, only_second;
    };
    // Every input list is ascending, as the walk requires. In "first runs out first", a goes to
    // the second output, the equal b's are dropped, and the tail loop appends c and d.
    const Row rows[] = {
        { "interleaved", { "a", "c", "d" }, { "b", "c" }, { "a", "d" }, { "b" } },
        { "equal", { "a", "b" }, { "a", "b" }, {}, {} },
        { "first empty", {}, { "a", "b" }, {}, { "a", "b" } },
        { "second empty", { "a", "b" }, {}, { "a", "b" }, {} },
        { "second runs out first", { "a", "x", "y" }, { "a" }, { "x", "y" }, {} },
        { "first runs out first", { "b" }, { "a", "b", "c", "d" }, {}, { "a", "c", "d" } },
        { "disjoint", { "a", "c" }, { "b", "d" }, { "a", "c" }, { "b", "d" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Line> lines;
        for (const auto& s : row.second)
            lines.push_back(Line { s });
        // The template arguments are spelled out because a span's element type cannot be deduced
        // from a vector.
        const auto diff = algo::sorted_set_difference<std::string, Line>(
            row.first, lines, [](const Line& line) { return line.record; },
            [](const std::string& a, const std::string& b) { return a <=> b; });
        // Vector equality also checks the order.
        EXPECT_EQ(diff.only_in_first, row.only_first);
        EXPECT_EQ(diff.only_in_second, row.only_second);
    }
}

} // namespace
