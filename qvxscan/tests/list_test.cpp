/*
 * Covers the reading of plain name lists, from cutting the name off one line to loading whole
 * files. The strict loaders return an error when the text is not UTF-8 or the path cannot be read,
 * while the loader for our own lists drops bad lines and warns once. The long-file test builds one
 * text in stages, and each stage's expected names rest on those of the stage before.
 */
#include "qvxscan/scan/list.h"
#include "qvxscan/tests/scan_test_support.h"

#include <gtest/gtest.h>

using namespace qvxscan::scan::list;
using qvxscan::testing::write_file;
using Names = std::vector<std::string>;

TEST(ListFile, LeadingTokens)
{
    struct Case {
        const char* name;
        std::string_view line;
        std::string_view token;
    };
    // A line that begins with a blank has an empty token, which is how indented lines drop out of
    // a list. The literals are split before "b" because b is a hex digit and would otherwise be
    // taken into the escape.
    const Case cases[] = {
        { "name, tab, type", "sim/flightmodel/position/latitude\tdouble\tn\tdegrees", "sim/flightmodel/position/latitude" },
        { "whole line", "sim/operation/quit", "sim/operation/quit" },
        { "leading blanks", "  sim/operation/quit", "" },
        { "empty", "", "" },
        { "two-byte character kept", "\xC3\xA9/x rest", "\xC3\xA9/x" },
        { "no-break space ends it", "sim/a\xC2\xA0" "b", "sim/a" },
        { "ideographic space ends it", "sim/a\xE3\x80\x80" "b", "sim/a" },
        { "line feed ends it", "sim/a\nb", "sim/a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(string_at_line_start(c.line), c.token);
    }
    // Blanks outside ASCII are trimmed at both ends, here U+2003 and U+0085, while the one inside
    // the name stays.
    EXPECT_EQ(trim_white_space("\xE2\x80\x83 sim/private/controls/disc/alpha 01\t\r\xC2\x85"),
              "sim/private/controls/disc/alpha 01");
    EXPECT_EQ(trim_white_space(" \t "), "");
}

TEST(ListFile, Reads)
{
    struct Case {
        const char* name;
        std::string_view text;
        Names all;
        Names deprecated;
    };
    // The deprecated mark is matched by case, so the line with "deprecated" in lower case is
    // listed in full but not as deprecated.
    const Case cases[] = {
        { "lines of X-Plane's list",
          "sim/a/b\tint\tn\tDEPRECATED: use sim/c\n  indented\n\nsim/c/d\tfloat\ty\tdeprecated\nsim/e/f",
          { "sim/a/b", "sim/c/d", "sim/e/f" }, { "sim/a/b" } },
        { "CR LF", "sim/a/b DEPRECATED\r\nsim/c/d\r\n", { "sim/a/b", "sim/c/d" }, { "sim/a/b" } },
        { "duplicates kept", "x/y\nx/y\n", { "x/y", "x/y" }, {} },
        { "empty", "", {}, {} },
        { "names only blank", "\n \n\t\n", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write_file("list.txt", c.text);
        EXPECT_EQ(load_list_file(path), c.all);
        EXPECT_EQ(load_deprecated_datarefs_txt(path), c.deprecated);
    }
}

// Lines are gathered across the reader's buffer; a bad byte anywhere fails the whole read.
TEST(ListFile, LongFilesAndBadText)
{
    std::string text;
    Names expected;
    // These lines come to 94,890 bytes, and the name added after them is 10,005 bytes long on its
    // own.
    for (int i = 0; i < 3000; ++i) {
        expected.push_back("sim/test/name_" + std::to_string(i));
        text += expected.back() + "\tfloat\ty\tunit\n";
    }
    text += std::string(10000, 'a') + "/long\n";
    expected.push_back(std::string(10000, 'a') + "/long");
    EXPECT_EQ(load_list_file(write_file("long.txt", text)), expected);

    text += "sim/good\nsim/\xFF/bad\nsim/after\n";
    const auto bad_file = write_file("bad.txt", text);
    const auto bad = load_list_file(bad_file);
    ASSERT_FALSE(bad);
    // The last 29 bytes were just added and the bad one is the 14th of them, which leaves 16 bytes
    // from it to the end.
    EXPECT_EQ(bad.error().message(), "Not valid UTF-8 text (at byte " + std::to_string(text.size() - 16) + ")");

    // Our own lists lose the bad lines only, with one warning for the file; one of them cut
    // by the reader's buffer.
    text += std::string(9000, 'b') + "\xC3/cut\nsim/last";
    // The two lines with bad bytes are absent, and "sim/last" counts although no line feed ends
    // it.
    expected.insert(expected.end(), { "sim/good", "sim/after", "sim/last" });
    qvxscan::testing::LogCapture log;
    EXPECT_EQ(load_own_list_file(write_file("bad.txt", text)), expected);
    // The text went to the same file name again, so bad_file still names the file in the warning.
    EXPECT_EQ(log.messages(support::log::Level::Warn),
              Names { "Skipped 2 lines of " + bad_file.string() + ": not valid UTF-8 text" });

    // An empty name appended to the folder gives the folder itself, which must fail like a path
    // that does not exist.
    for (const char* missing_or_folder : { "missing.txt", "" }) {
        SCOPED_TRACE(missing_or_folder);
        const auto path = write_file("x.txt", "").parent_path() / missing_or_folder;
        EXPECT_FALSE(load_list_file(path));
        EXPECT_FALSE(load_deprecated_datarefs_txt(path));
    }
}
