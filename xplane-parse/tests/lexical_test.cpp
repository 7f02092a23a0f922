/*
 * Feeds short texts to the readers for numbers, integers, tokens, blanks, parameters and keywords,
 * and checks the outcome, the value and the text left unread. Ok, Error and Failure are kept apart
 * because another alternative may recover from an Error but not from a Failure. Tables of cases go
 * through run_both or a Quick input, while the tests that look at error entries use a Detailed
 * one. The two rounding tests share the texts of number_texts. The last tests render report
 * entries built by hand and check their layout.
 */
#include "xplane-parse/util/lexical.h"
#include "xplane-parse/util/report.h"
#include "xplane-parse/tests/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <limits>
#include <optional>

namespace xplane_parse::util {
namespace {

using test::run_both;

// value and rest are compared only when outcome is Ok, so the rows for Error and Failure just fill
// them with 0 and an empty text.
struct NumberCase {
    std::string_view text;
    Outcome outcome;
    float value;
    std::string_view rest;
};

TEST(Number, ReadsTheGrammarsNumbers)
{
    const float INF = std::numeric_limits<float>::infinity();
    // A sign is taken before digits but not before inf or nan, so "INF" reads while "-inf" is an
    // Error. An e after a number starts an exponent and must be followed by digits: "2.5east" is a
    // Failure, not 2.5 with "east" left over. Values too large become infinity and values too
    // small become zero, both with Ok.
    const NumberCase cases[] = {
        {"-.5", Outcome::Ok, -0.5f, ""},
        {"5.", Outcome::Ok, 5.0f, ""},
        {"+1e3", Outcome::Ok, 1000.0f, ""},
        {"1.5.3", Outcome::Ok, 1.5f, ".3"},
        {"0.1", Outcome::Ok, 0.1f, ""},
        {"3.4028235e38", Outcome::Ok, 3.4028235e38f, ""},
        {"1e39", Outcome::Ok, INF, ""},
        {"-1e400", Outcome::Ok, -INF, ""},
        {"1e-60", Outcome::Ok, 0.0f, ""},
        {"1e99999999999999999999", Outcome::Ok, INF, ""},
        // Halfway between two floats: ties to even, as a correctly rounded conversion does.
        {"16777217", Outcome::Ok, 16777216.0f, ""},
        {"INF", Outcome::Ok, INF, ""},
        {"infinity", Outcome::Ok, INF, "inity"},
        {"12abc", Outcome::Ok, 12.0f, "abc"},
        {"-inf", Outcome::Error, 0, ""},
        {"+nan", Outcome::Error, 0, ""},
        {".", Outcome::Error, 0, ""},
        {"-", Outcome::Error, 0, ""},
        {"abc", Outcome::Error, 0, ""},
        {"", Outcome::Error, 0, ""},
        {"1e ", Outcome::Failure, 0, ""},
        {"1E+x", Outcome::Failure, 0, ""},
        {"2.5east", Outcome::Failure, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto run = run_both<float>(c.text, [](auto& s, float& v) { return number(s, v); });
        ASSERT_EQ(run.outcome, c.outcome);
        if (c.outcome == Outcome::Ok) {
            EXPECT_EQ(run.value, c.value);
            EXPECT_EQ(run.rest, c.rest);
        }
    }
    // NaN compares unequal to itself, so it cannot be a row of the table, where EXPECT_EQ would
    // reject the right answer.
    Input<Quick> nan {"NaN"};
    float v = 0;
    ASSERT_TRUE(number(nan, v).is_ok());
    EXPECT_TRUE(std::isnan(v));
}

// Numbers of every shape the fast path and the general conversion take: random decimals
// with and without exponents, and floats' halfway points written out in full.
std::vector<std::string> number_texts()
{
    // The fixed seed gives the same texts on every run, so a mismatch can be reproduced and both
    // rounding tests see the same input.
    std::mt19937_64 random(7);
    auto digits = [&](int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += static_cast<char>('0' + random() % 10);
        return out;
    };
    std::vector<std::string> texts = {"16777217", "16777219", "0.1", "3.4028235e38", "1e-45", "9007199254740993",
                                      "0.30000001192092896", "1.00000005960464477539", "4.2e22", "1e23"};
    for (int i = 0; i < 200000; ++i) {
        std::string text = digits(1 + static_cast<int>(random() % 12));
        if (random() % 2) {
            // The fraction may get no digits at all, which also yields texts such as "42.".
            text.push_back('.');
            text.append(digits(static_cast<int>(random() % 12)));
        }
        if (random() % 4 == 0) {
            text.push_back('e');
            // The exponent runs from -30 to 29, so a digit or a minus sign and digits follow the
            // e, and the text never ends in a bare exponent.
            text.append(std::to_string(static_cast<int>(random() % 60) - 30));
        }
        texts.push_back(std::move(text));
    }
    // 0x3F800000 holds the bits of 1.0f, and adding one to the bits gives the next float up, so
    // this walks 2000 neighbouring floats from 1.0 upward.
    for (std::uint32_t bits = 0x3F800000; bits < 0x3F800000 + 2000; ++bits) {
        float low = 0;
        std::memcpy(&low, &bits, sizeof low);
        // The midpoint needs one bit more than a float has, which a double holds exactly. For low
        // = 1.0f it is 1 + 2^-24, or 1.000000059604644775390625, a tie that must round to the even
        // neighbour 1.0f.
        const double half = (static_cast<double>(low) + static_cast<double>(std::nextafter(low, 2.0f))) / 2;
        char buffer[64];
        // These midpoints have at most 24 decimals, so 30 places write them out in full. With
        // fewer digits the text would no longer be an exact tie.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, half, std::chars_format::fixed, 30).ptr;
        texts.emplace_back(buffer, end);
    }
    return texts;
}

std::uint32_t bits_of(float value)
{
    // Comparing bits is stricter than comparing floats with ==, which takes 0.0f and -0.0f as
    // equal.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The reader converts most numbers without std::from_chars; the results must be the
// correctly rounded floats all the same, bit for bit, halfway cases included.
TEST(Number, AgreesWithTheCorrectlyRoundedConversion)
{
    for (const auto& text : number_texts()) {
        float expected = 0;
        // Twelve digits with e29 come to nearly 1e41, more than a float can hold. std::from_chars
        // then reports an error and leaves expected unchanged, so there is no value to compare
        // with.
        if (std::from_chars(text.data(), text.data() + text.size(), expected).ec != std::errc())
            continue; // out of range: the table above pins infinities and zeros
        const NumberScan scan = scan_number(text, Rounding::ToNearest);
        ASSERT_EQ(scan.result, NumberScan::Result::Number) << text;
        // The length is checked as well, since a scan that stops early could still round to the
        // same float.
        ASSERT_EQ(scan.length, text.size()) << text;
        ASSERT_EQ(bits_of(scan.value), bits_of(expected)) << text;
    }
}

// A plug-in may leave the thread rounding upward, where the exact fast path would round
// its results up: the input made on that thread sends every number to std::from_chars.
TEST(Number, UnderAnotherRoundingModeConvertsAsTheLibraryDoes)
{
    // The initializer of saved runs before the constructor body, so it records the mode that was
    // set before the change. The destructor puts it back even when an ASSERT leaves the test
    // early; otherwise later tests on this thread would round upward too.
    struct RoundingMode {
        int saved = std::fegetround();
        explicit RoundingMode(int mode) { std::fesetround(mode); }
        ~RoundingMode() { std::fesetround(saved); }
    };
    // The texts are built before the mode changes, so their midpoints are computed and printed
    // under the thread's usual rounding.
    const auto texts = number_texts();
    const RoundingMode upward(FE_UPWARD);
    for (const auto& text : texts) {
        float expected = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), expected).ec != std::errc())
            continue;
        // The input must be made while the upward mode is set, and expected is computed under that
        // same mode, so both sides convert under equal conditions.
        Input<Quick> s {text};
        float value = 0;
        ASSERT_TRUE(number(s, value).is_ok()) << text;
        ASSERT_EQ(bits_of(value), bits_of(expected)) << text;
    }
}

// Entries are listed from the innermost outward: the Float that did not match, then the Alt around
// it.
TEST(Number, ReportsFloatThenAltAtTheStart)
{
    Input<Detailed> s {"x"};
    float v = 0;
    auto status = number(s, v);
    const auto entries = status.take_entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, ErrorKind::Float);
    EXPECT_EQ(entries[1].kind, ErrorKind::Alt);

    // An exponent without digits is a Failure and carries a single entry, with no Alt added to it.
    Input<Detailed> fatal {"1e;"};
    auto failure = number(fatal, v);
    EXPECT_EQ(failure.outcome(), Outcome::Failure);
    EXPECT_EQ(failure.take_entries().size(), 1u);
}

TEST(UnsignedInteger, ReadsDigitsWithoutWrapping)
{
    struct Case {
        std::string_view text;
        bool ok;
        std::uint64_t value;
    };
    // 18446744073709551615 is 2^64 - 1, the largest value that fits; one more must be refused, not
    // wrapped to 0. Leading zeros are fine, but a sign is refused, even the plus that number
    // accepts.
    const Case cases[] = {
        {"007", true, 7},
        {"18446744073709551615", true, 18446744073709551615ull},
        {"18446744073709551616", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto run = run_both<std::uint64_t>(c.text, [](auto& s, std::uint64_t& v) { return parse_usize(s, v); });
        EXPECT_EQ(run.outcome == Outcome::Ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(run.value, c.value);
        }
    }
    // 4294967296 is 2^32, one past the 32-bit range; cut to 32 bits it would read as 0.
    const auto wide = run_both<std::uint32_t>("4294967296", [](auto& s, std::uint32_t& v) { return parse_uint32(s, v); });
    EXPECT_EQ(wide.outcome, Outcome::Error);
}

TEST(Token, EndsAtEveryDelimiter)
{
    for (std::string_view text : {"sim/a,b", "sim/a;b", "sim/a'b", "sim/a\"b", "sim/a b", "sim/a\tb", "sim/a\rb", "sim/a\nb"}) {
        SCOPED_TRACE(text);
        const auto run = run_both<std::string_view>(text, [](auto& s, std::string_view& v) { return token(s, v); });
        ASSERT_EQ(run.outcome, Outcome::Ok);
        EXPECT_EQ(run.value, "sim/a");
        // The two characters left are the delimiter and the b after it: token stops before the
        // delimiter and leaves it for the next reader.
        EXPECT_EQ(run.rest.size(), 2u);
    }
    // A delimiter right at the start is an Error, as a token cannot be empty.
    EXPECT_EQ(run_both<std::string_view>(",a", [](auto& s, std::string_view& v) { return token(s, v); }).outcome,
              Outcome::Error);
}

TEST(SpaceOrComment, SkipsCommentsAndWhiteSpaceOnly)
{
    struct Case {
        std::string_view text;
        std::string_view rest;
    };
    // A comment may end at the end of the text, without a line end. Comments and blank lines are
    // skipped in turn until something else comes, and a comment behind that stays unread.
    const Case cases[] = {
        {"#\nX", "X"},
        {"#\r\nX", "X"},
        {"#", ""},
        {"# text\n  \t# more\n\nX", "X"},
        {"X # not here", "X # not here"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Input<Quick> s {c.text};
        space_or_comment(s);
        EXPECT_EQ(s.rest, c.rest);
    }
}

TEST(Parameters, ReadTheirBlanksOrNothing)
{
    // tooltip: leading blanks dropped, trailing kept, ends at a tab or a line end.
    Input<Quick> tip {"  a #b  \tc"};
    // text is used for both calls and still holds "a #b  " at the second one, so the empty result
    // there shows that a missing tooltip overwrites the old value.
    std::string_view text;
    tooltip_opt_param(tip, text);
    EXPECT_EQ(text, "a #b  ");
    EXPECT_EQ(tip.rest, "\tc");

    Input<Quick> empty {"   \n"};
    tooltip_opt_param(empty, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(empty.rest, "\n");

    // optional helpers leave even the blanks when the parameter is missing.
    Input<Quick> no_float {"  x"};
    std::optional<float> f;
    ASSERT_TRUE(float_opt_param(no_float, f).is_ok());
    EXPECT_FALSE(f);
    EXPECT_EQ(no_float.rest, "  x");

    // Only a missing number counts as absent. One that starts and then breaks off, like "1e",
    // stays a Failure even in an optional place.
    Input<Quick> bad_float {" 1e"};
    EXPECT_EQ(float_opt_param(bad_float, f).outcome(), Outcome::Failure);

    // bool: prefix match, after the caller's blank.
    struct BoolCase {
        std::string_view text;
        Outcome outcome;
        bool value;
        std::string_view rest;
    };
    // "10" reads as true and leaves "0", so it is up to whatever reads next to deal with the extra
    // digit.
    for (const auto& c : {BoolCase {"1", Outcome::Ok, true, ""}, BoolCase {"0", Outcome::Ok, false, ""},
                          BoolCase {"10", Outcome::Ok, true, "0"}, BoolCase {" 1", Outcome::Error, false, ""},
                          BoolCase {"2", Outcome::Error, false, ""}}) {
        SCOPED_TRACE(c.text);
        const auto run = run_both<bool>(c.text, [](auto& s, bool& v) { return parse_bool_int_param(s, v); });
        ASSERT_EQ(run.outcome, c.outcome);
        if (c.outcome == Outcome::Ok) {
            EXPECT_EQ(run.value, c.value);
            EXPECT_EQ(run.rest, c.rest);
        }
    }
}

TEST(KeywordOptPath, TellsNoBlanksFromBlanksWithoutPath)
{
    struct Case {
        std::string_view text;
        bool blanks;
        std::optional<std::string_view> path;
        std::string_view rest;
    };
    // Each row succeeds, even "TEXTURE_LIT", because the keyword matches as a prefix and "_LIT" is
    // left over. A caller therefore has to look at blanks and rest to learn what followed the
    // keyword. In "TEXTURE \n" the blank is consumed although no path comes after it.
    const Case cases[] = {
        {"TEXTURE a.png\n", true, "a.png", "\n"},
        {"TEXTURE\n", false, std::nullopt, "\n"},
        {"TEXTURE \n", true, std::nullopt, "\n"},
        {"TEXTURE_LIT", false, std::nullopt, "_LIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Input<Quick> s {c.text};
        bool blanks = false;
        std::optional<std::string_view> path;
        ASSERT_TRUE(keyword_opt_path(s, "TEXTURE", blanks, path).is_ok());
        EXPECT_EQ(blanks, c.blanks);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(s.rest, c.rest);
    }
}

TEST(Combinators, FailuresPassThroughAndErrorsBacktrack)
{
    // alt: the last alternative's entries, then Alt at the start.
    Input<Detailed> s {"xyz"};
    auto status = alt(s, [](auto& s) { return keyword(s, "a"); }, [](auto& s) { return keyword(s, "b"); });
    EXPECT_TRUE(status.is_error());
    EXPECT_EQ(s.rest, "xyz");
    const auto entries = status.take_entries();
    // Two entries, not three: the Tag of the first alternative, "a", is dropped.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, ErrorKind::Tag);
    EXPECT_EQ(entries[1].kind, ErrorKind::Alt);

    // commit turns an error into a failure that no alternative may recover from.
    Input<Quick> q {"ab"};
    // Counts runs of the second alternative. It would match "ab", so a count of 0 shows that the
    // commit alone kept it from being tried.
    int tried = 0;
    auto committed = alt(
        q,
        [](auto& s) {
            // The "a" matches and is consumed, then "c" meets the "b" inside commit, which turns
            // that Error into a Failure.
            QVX_PARSE(keyword(s, "a"));
            return commit(s, [](auto& s) { return keyword(s, "c"); });
        },
        [&](auto& s) {
            ++tried;
            return keyword(s, "ab");
        });
    EXPECT_EQ(committed.outcome(), Outcome::Failure);
    EXPECT_EQ(tried, 0);

    // many0 stops on a success that consumed nothing instead of looping.
    Input<Quick> m {"x"};
    EXPECT_TRUE(many0(m, [](auto& s) { return ok(s); }).is_error());
}

TEST(Report, LaysOutEntriesLikeTheLog)
{
    const std::string_view text = "A\n800\nOBJ\n\nBOGUS 1\n";
    const ReportEntry entries[] = {
        {.position = text.data() + 11, .type = ReportEntry::Type::Kind, .kind = ErrorKind::Eof},
        {.position = text.data() + 17, .type = ReportEntry::Type::Label, .label = "lines"},
        {.position = text.data() + 11, .type = ReportEntry::Type::Expected, .expected = '#'},
        {.position = text.data() + text.size(), .type = ReportEntry::Type::Expected, .expected = '#'},
        {.position = text.data() + text.size(), .type = ReportEntry::Type::Label, .label = "footer"},
    };
    // At the very end of the text no line is quoted: there is nothing left to point at.
    EXPECT_EQ(render_report(text, entries),
              "0: at line 5, in Eof:\nBOGUS 1\n^\n\n"
              "1: at line 5, in lines:\nBOGUS 1\n      ^\n\n"
              "2: at line 5:\nBOGUS 1\n^\nexpected '#', found B\n\n"
              "3: expected '#', got empty input\n\n"
              "4: in footer, got empty input\n\n");

    // A null position is reported as empty input, just like a position at the end of the text.
    const ReportEntry at_start[] = {
        {.position = nullptr, .type = ReportEntry::Type::Kind, .kind = ErrorKind::Tag},
        {.position = nullptr, .type = ReportEntry::Type::Expected, .expected = '#'},
    };
    EXPECT_EQ(render_report("", at_start), "0: in Tag, got empty input\n\n1: expected '#', got empty input\n\n");
}

// A report places all its entries in one walk over the text, in offset order: whatever
// order the entries come in, each must be placed as if it were the only one.
TEST(Report, PlacesEachEntryAsIfAlone)
{
    // The text mixes both kinds of line end, blank lines, a tab, trailing blanks and a last line
    // without a line end.
    const std::string_view text = "A\r\n800\n\n\tTRIS 0 4  \nIF X\n\nlast";
    std::vector<ReportEntry> entries;
    // The bound is inclusive, so the end of the text gets an entry as well.
    for (std::size_t offset = 0; offset <= text.size(); ++offset)
        entries.push_back({.position = text.data() + offset, .type = ReportEntry::Type::Expected, .expected = '#'});
    entries.push_back({.position = nullptr, .type = ReportEntry::Type::Label, .label = "outside"});
    std::mt19937 random(3);
    std::shuffle(entries.begin(), entries.end(), random);

    std::string alone;
    for (std::size_t i = 0; i < entries.size(); ++i)
        alone += std::to_string(i) + render_report(text, std::span(&entries[i], 1)).substr(1);
    EXPECT_EQ(render_report(text, entries), alone);
}

TEST(Report, QuotesLinesSafely)
{
    // A NUL and other control bytes never reach the log; tabs keep the caret aligned.
    std::string text = "A\n\tX";
    // The NUL is appended as a single char, because a literal appended as a C string would end at
    // it.
    text += '\0';
    text += "\x1b[2J Y";
    const ReportEntry tab_entry[] = {
        {.position = text.data() + 3, .type = ReportEntry::Type::Kind, .kind = ErrorKind::Tag}};
    // The tab becomes one space, and the NUL and the escape byte one question mark each. As each
    // byte keeps a width of one, the caret for the X in column 1 still stands under it.
    EXPECT_EQ(render_report(text, tab_entry), "0: at line 2, in Tag:\n X??[2J Y\n ^\n\n");

    // A long line is cut to a window around the column.
    std::string long_line(10000, 'a');
    // The B is the only character that differs, so finding it above the caret proves that the
    // window and the caret were shifted alike.
    long_line[5000] = 'B';
    const ReportEntry far[] = {
        {.position = long_line.data() + 5000, .type = ReportEntry::Type::Kind, .kind = ErrorKind::Tag}};
    const std::string report = render_report(long_line, far);
    EXPECT_LT(report.size(), MAX_QUOTED_LINE + 200);
    // The report has a heading line, the quoted line and the caret line. The caret's distance from
    // the start of its own line is the column to look up in the quoted one.
    const std::size_t line_start = report.find('\n') + 1;
    const std::size_t caret_line = report.find('\n', line_start) + 1;
    const std::size_t caret = report.find('^', caret_line) - caret_line;
    EXPECT_EQ(report[line_start + caret], 'B');
}

} // namespace
} // namespace xplane_parse::util
