// The preferences file: the reading rules as a table of texts, the writer against a golden
// file, and saving and loading in the test's own folder.
#include "qvxplugin/prefs/prefs.h"

#include "qvxplugin/prefs/json.h"
#include "qvxplugin/plugin.h"

#include "simhost/testing/host_test.h"
#include "support/testing/unwritable_folder.h"
#include "zqxp/tests/log_capture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qvxplugin::prefs;
using qvxplugin::search::ChangeFilterType;
using qvxplugin::search::CommandDatarefFilterType;
using zqxp::xplane_ui::WindowPosition;

// The largest finite float, about 3.4e38: the value a rate past the float range is expected to end
// at, both when read (1e39) and when infinity is written.
constexpr float FLOAT_MAX = std::numeric_limits<float>::max();

// Gives the bytes unchanged, since binary mode translates no line ends. A file that cannot be
// opened gives an empty string rather than an error, so a caller that compares contents must rule
// that out first.
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the file or replaces its whole contents. The stream is a temporary, so it is flushed and
// closed at the end of the statement and the next line of a test already finds the text on disk.
void write_text(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Lists the names of entries of every kind, so a leftover temporary or moved file shows up in a
// comparison. The folder must exist, as the iterator throws otherwise.
std::vector<std::string> folder_entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// A search window entry with the one required member.
std::string window_with(std::string_view members)
{
    // The position object is closed here but the window object stays open, so further members can
    // follow. With no members the result is {"windows": [{"position": {"mode": "vr", "width": 1,
    // "height": 2}}]}.
    std::string text = R"({"windows": [{"position": {"mode": "vr", "width": 1, "height": 2})";
    // The comma goes in only with members: a trailing one is a syntax error to the reader.
    if (!members.empty())
        text += ", " + std::string(members);
    return text + "}]}";
}

// One row of a reading table. Whether check is set decides which outcome run() demands; rows that
// expect an error pass {} for it, which makes an empty function.
struct ReadCase {
    std::string name;
    std::string json;
    std::function<void(const QVXPrefs&)> check; // when the text reads
    // Matched as substrings, so a row may leave out the position or the rest of the message where
    // that is not its point.
    std::vector<std::string> error;             // else: fragments the error holds
};

// Reads the JSON of each row and tests the outcome it asks for. An ASSERT that fails here returns
// from run() and skips the remaining rows, while one inside a check only leaves that check, so the
// next rows still run.
void run(const std::vector<ReadCase>& cases)
{
    for (const auto& c : cases) {
        // All rows fail at the same source lines, so the row's name is what tells them apart in
        // the output.
        SCOPED_TRACE(c.name);
        const auto read = QVXPrefs::from_json(c.json);
        if (c.check) {
            // Must stop here on an error, as the next line dereferences the result.
            ASSERT_TRUE(read.has_value()) << read.error().full();
            c.check(*read);
        } else {
            ASSERT_FALSE(read.has_value());
            // All the fragments have to be there, in whatever order; the full message is printed
            // when one is not.
            for (const auto& fragment : c.error)
                EXPECT_NE(read.error().full().find(fragment), std::string::npos)
                    << "\"" << fragment << "\" not in: " << read.error().full();
        }
    }
}

TEST(PrefsReading, KeysDefaultsAndOptionalRecords)
{
    // Rates are compared for exact equality, so 1.5E-1 must give the very float nearest to 0.15.
    // Out-of-range numbers are not errors: 1e39 ends at the largest float, and a negative number
    // at 0, even one whose size no double holds.
    run({
        { "an empty object turns the two switches on and leaves the rest at their defaults", "{}",
          [](const QVXPrefs& p) {
              // A default-constructed record has both switches off, yet a file that lacks the keys
              // turns them on. The two records therefore differ, and the expected one has to be
              // adjusted by hand.
              QVXPrefs expected;
              expected.auto_reload_plugins = true;
              expected.impersonate_dre = true;
              // Comparing whole records also catches a change in the default of a field the test
              // does not name.
              EXPECT_EQ(p, expected);
          } },
        { "unknown keys are skipped whatever they hold, even twice; white space around the value",
          " \n{\"zz\": {\"a\": [1, {\"b\": null}], \"c\": \"x\"}, \"debug_mode\": true, \"zz\": 5e3}\n\t ",
          [](const QVXPrefs& p) { EXPECT_TRUE(p.debug_mode); } },
        { "keys in any order", R"({"watch_list": ["b", "a"], "debug_trace": true, "auto_reload_plugins": false})",
          [](const QVXPrefs& p) {
              // The list keeps the order of the file: "b" stays before "a".
              EXPECT_EQ(p.watch_list, (std::vector<std::string> { "b", "a" }));
              EXPECT_TRUE(p.debug_trace);
              EXPECT_FALSE(p.auto_reload_plugins);
              // Not in the text, so it takes its own default although other keys are present; the
              // other switch, given as false, keeps the given value.
              EXPECT_TRUE(p.impersonate_dre);
          } },
        { "an integer rate", R"({"update_rate": 2})", [](const QVXPrefs& p) { EXPECT_EQ(p.update_rate, 2.0F); } },
        { "a rate with exponent, to the nearest float", R"({"update_rate": 1.5E-1})",
          [](const QVXPrefs& p) { EXPECT_EQ(p.update_rate, 0.15F); } },
        { "a rate past the float range is clamped to the largest finite one", R"({"update_rate": 1e39})",
          [](const QVXPrefs& p) { EXPECT_EQ(p.update_rate, FLOAT_MAX); } },
        // As when the rate is set while the plug-in runs.
        { "a negative rate means every frame", R"({"update_rate": -5})",
          [](const QVXPrefs& p) { EXPECT_EQ(p.update_rate, 0.0F); } },
        { "so does one past the double range", R"({"update_rate": -12345678901234567890e400})",
          [](const QVXPrefs& p) { EXPECT_EQ(p.update_rate, 0.0F); } },
        { "a rate below the smallest float reads as zero", R"({"update_rate": 0.000000000000001e-60})",
          [](const QVXPrefs& p) { EXPECT_EQ(p.update_rate, 0.0F); } },
        { "watch window null: absent", R"({"watch_window": null})",
          [](const QVXPrefs& p) { EXPECT_FALSE(p.watch_window.has_value()); } },
        { "watch window {}: a record without a position", R"({"watch_window": {}})",
          [](const QVXPrefs& p) { EXPECT_EQ(p.watch_window, QVXWatchWindowPrefs {}); } },
        { "watch window with a null window: the same", R"({"watch_window": {"window": null, "other": 1}})",
          [](const QVXPrefs& p) { EXPECT_EQ(p.watch_window, QVXWatchWindowPrefs {}); } },
        { "watch window with its edges", R"({"watch_window": {"window": {"bottom": 4, "left": 1, "top": 2, "right": 3}}})",
          [](const QVXPrefs& p) {
              // The text gives the edges as bottom, left, top, right, while the record takes left,
              // top, right, bottom. The result 1, 2, 3, 4 shows that they are matched by name, not
              // by place.
              EXPECT_EQ(p.watch_window, (QVXWatchWindowPrefs { QVXWatchWindowPosition { 1, 2, 3, 4 } }));
          } },
        { "command log window with its edges",
          R"({"command_log_window": {"window": {"pos_left": -5, "pos_top": 2147483647, "pos_right": 3, "pos_bottom": -2147483648}}})",
          [](const QVXPrefs& p) {
              // Two edges sit at the ends of the signed 32-bit range and must be accepted. The
              // lowest is written as -2147483647 - 1 because 2147483648 does not fit an int
              // literal.
              EXPECT_EQ(p.command_log_window, (QVXCommandLogWindowPrefs { QVXCommandLogWindowPosition {
                                                  -5, 2147483647, 3, -2147483647 - 1 } }));
          } },
        { "a search window with only its position", window_with(""),
          [](const QVXPrefs& p) {
              // Guards the index below; on a failure it leaves only this check.
              ASSERT_EQ(p.windows.size(), 1U);
              // Only the position is set on the expected entry, so its other fields must equal the
              // defaults of the type.
              EXPECT_EQ(p.windows[0], (QVXWindowPref { .position = WindowPosition::Vr { { 1, 2 } } }));
          } },
        { "a search window's filters by name and in their object form; escapes in texts",
          window_with(R"("search_term": "\u00e9\/\ud83d\ude00\n", "regex": true, "case_sensitive": true,
                         "datarefs_commands": "command", "change_filter": {"big_changes": null})"),
          [](const QVXPrefs& p) {
              ASSERT_EQ(p.windows.size(), 1U);
              EXPECT_EQ(p.windows[0].search_term, "é/😀\n");
              EXPECT_TRUE(p.windows[0].regex);
              EXPECT_TRUE(p.windows[0].case_sensitive);
              // Given as a plain string, the usual form.
              EXPECT_EQ(p.windows[0].datarefs_commands, CommandDatarefFilterType::Command);
              // Given as an object with the name as its one key and null as the value, which must
              // read the same as the plain string.
              EXPECT_EQ(p.windows[0].change_filter, ChangeFilterType::BigChanges);
          } },
        { "the colour scheme by name", R"({"color_scheme": "colorblind"})",
          [](const QVXPrefs& p) { EXPECT_EQ(p.color_scheme, ColorScheme::Colorblind); } },
    });
}

TEST(PrefsReading, TypeAndFieldErrorsNameThePlaceAndTheRecord)
{
    // Positions count from 1 and point at the start of what is wrong: in {"update_rate": null} the
    // null begins at column 17. A missing field has no place of its own, so the error points at
    // the opening brace of its record, column 14 for the search window without a position.
    run({
        { "a known key twice", "{\n  \"debug_mode\": true,\n  \"debug_mode\": false\n}", {},
          { "duplicate field `debug_mode` at line 3 column 3" } },
        { "a null rate", R"({"update_rate": null})", {}, { "invalid type: null, expected a number at line 1 column 17" } },
        { "a rate as text", R"({"update_rate": "2"})", {}, { "invalid type: string \"2\", expected a number" } },
        { "a bool as 1", R"({"debug_trace": 1})", {}, { "invalid type: integer `1`, expected a boolean" } },
        { "a bool as text", R"({"debug_trace": "true"})", {}, { "expected a boolean" } },
        { "null where nothing is optional", R"({"windows": null})", {}, { "invalid type: null, expected a list" } },
        { "a list as text", R"({"watch_list": "a"})", {}, { "expected a list of strings" } },
        { "a number in the watch list", R"({"watch_list": ["a", 3]})", {}, { "integer `3`, expected a string at line 1 column 22" } },
        { "a search window without position", R"({"windows": [{"search_term": "x"}]})", {},
          { "missing field `position` at line 1 column 14" } },
        { "a colour scheme in the wrong case", R"({"color_scheme": "Colorblind"})", {},
          { "unknown variant `Colorblind`, expected `default` or `colorblind`" } },
        { "a colour scheme as a number", R"({"color_scheme": 1})", {}, { "expected value" } },
        { "a filter name in the wrong case", window_with(R"("change_filter": "All")"), {},
          { "unknown variant `All`, expected one of `all`, `all_changes`, `big_changes`" } },
        { "a filter as null", window_with(R"("datarefs_commands": null)"), {}, { "expected value", "`dataref`" } },
        { "a filter as an array", window_with(R"("datarefs_commands": ["all"])"), {}, { "expected value" } },
        { "a filter object with a value", window_with(R"("change_filter": {"all": 1})"), {},
          { "invalid type: integer `1`" } },
        { "a filter object of two names", window_with(R"("change_filter": {"all": null, "all_changes": null})"), {},
          { "expected `}`" } },
        { "a filter object with an unknown name", window_with(R"("change_filter": {"some": null})"), {},
          { "unknown variant `some`" } },
        { "an empty filter object", window_with(R"("change_filter": {})"), {}, { "expected a variant name" } },
        { "the whole file an array", "[]", {}, { "expected a QVXPrefs object at line 1 column 1" } },
        { "a search window as a number", R"({"windows": [1]})", {}, { "expected a QVXWindowPref object" } },
        { "a watch window as a number", R"({"watch_window": 5})", {}, { "expected a QVXWatchWindowPrefs object" } },
        { "a watch window position as text", R"({"watch_window": {"window": "x"}})", {},
          { "expected a QVXWatchWindowPosition object" } },
        { "a command log window as an array", R"({"command_log_window": []})", {},
          { "expected a QVXCommandLogWindowPrefs object" } },
        { "a command log window position as a bool", R"({"command_log_window": {"window": true}})", {},
          { "expected a QVXCommandLogWindowPosition object" } },
        { "an edge with a fraction", R"({"watch_window": {"window": {"left": 10.0, "top": 0, "right": 0, "bottom": 0}}})",
          {}, { "invalid type: floating point `10.0`, expected a signed 32-bit integer" } },
        { "an edge past the range", R"({"watch_window": {"window": {"left": 2147483648, "top": 0, "right": 0, "bottom": 0}}})",
          {}, { "invalid value: integer `2147483648`" } },
        { "an edge missing", R"({"command_log_window": {"window": {"pos_left": 1, "pos_top": 0, "pos_right": 0}}})", {},
          { "missing field `pos_bottom`" } },
        { "a bad position fails the whole file", R"({"windows": [{"position": {"mode": "vr", "width": -1, "height": 2}}]})",
          {}, { "invalid value: integer `-1`, expected an unsigned 32-bit integer" } },
    });
}

TEST(PrefsReading, SyntaxErrorsNameLineAndColumn)
{
    // The brackets sit under an unknown key, so the depth limit has to hold in the code that skips
    // values as well, not just in the code that reads known ones.
    const std::string deep = "{\"a\": " + std::string(100000, '[');
    // A leading zero is reported as a missing separator: 0 is already a whole number, so the 1
    // after it stands where a comma or brace belongs. In {"é": x} the x is the seventh character
    // but the eighth byte, and column 7 is expected.
    run({
        { "an empty file", "", {}, { "EOF while parsing a value at line 1 column 1" } },
        { "anything after the value", "{}\n x", {}, { "trailing characters at line 2 column 2" } },
        { "a trailing comma", "{\"debug_mode\": true,}", {}, { "trailing comma" } },
        { "a key in single quotes", "{'debug_mode': true}", {}, { "key must be a string at line 1 column 2" } },
        { "no colon", "{\"debug_mode\" true}", {}, { "expected `:`" } },
        { "a leading zero", "{\"update_rate\": 01}", {}, { "expected `,` or `}`" } },
        { "a bare fraction point", "{\"update_rate\": 1.}", {}, { "invalid number" } },
        { "NaN", "{\"update_rate\": NaN}", {}, { "expected value at line 1 column 17" } },
        { "a raw tab in a string", "{\"watch_list\": [\"a\tb\"]}", {}, { "control character" } },
        { "a byte-order mark", "\xEF\xBB\xBF{}", {}, { "expected value at line 1 column 1" } },
        { "bytes that are not UTF-8", "{\"watch_list\": [\"a\xC3\"]}", {}, { "invalid UTF-8" } },
        { "a lone surrogate", R"({"watch_list": ["\ud800"]})", {}, { "lone leading surrogate" } },
        { "an unknown escape", R"({"watch_list": ["\q"]})", {}, { "invalid escape" } },
        { "an unterminated string", "{\"watch_list\": [\"a", {}, { "EOF while parsing a string" } },
        { "an unclosed object", "{\"debug_mode\": true", {}, { "EOF while parsing an object" } },
        { "nesting too deep is an error, not a stack overflow", deep, {}, { "recursion limit exceeded" } },
        { "columns count characters, not bytes", "{\"é\": x}", {}, { "expected value at line 1 column 7" } },
    });
}

// A record that uses every field, every variant of each enumeration and of the position, the
// ends of the integer ranges and texts that need escapes: the golden file.
QVXPrefs golden_record()
{
    QVXPrefs p;
    // The other two switches stay false. For impersonate_dre that matters: a missing key reads as
    // true, so the record only survives the round trip if the writer puts false into the file.
    p.auto_reload_plugins = true;
    p.debug_mode = true;
    // Between them the three entries cover the filter variants and the three position kinds. The
    // second has a non-ASCII letter, quotes, a backslash, a tab and a control character in its
    // text and the lowest and highest signed edges; the third has an empty text and the highest
    // unsigned width.
    p.windows = {
        { "sim/flight -engine", false, false, CommandDatarefFilterType::All, ChangeFilterType::All,
          WindowPosition::Simulator { { 100, 700, 600, 300 } } },
        { "ä \"quoted\" back\\slash\ttab\x01", true, true, CommandDatarefFilterType::Command,
          ChangeFilterType::BigChanges, WindowPosition::Os { { -2147483647 - 1, 2147483647, 0, -1 } } },
        { "", false, false, CommandDatarefFilterType::Dataref, ChangeFilterType::AllChanges,
          WindowPosition::Vr { { 4294967295U, 0 } } },
    };
    p.color_scheme = ColorScheme::Colorblind;
    p.update_rate = 2.5F;
    p.watch_list = { "sim/flightmodel/position/latitude", "sim/operation/quit" };
    // The two optional records cover different cases: this one holds a position, while the one
    // below is present without a position and must not read back as absent.
    p.watch_window = QVXWatchWindowPrefs { QVXWatchWindowPosition { 10, 400, 310, 100 } };
    p.command_log_window = QVXCommandLogWindowPrefs {};
    return p;
}

// Number text must not follow the C locale, which another plug-in may switch to one with a
// decimal comma.
class CommaLocale : public ::testing::Test {
protected:
    // Puts the whole process under a locale with a decimal comma, so a number written or read
    // through locale-dependent C functions would show a comma or stop at the point.
    void SetUp() override
    {
        // With a null locale the call only asks for the current one. The result is copied at once,
        // because the returned text may be overwritten by the next setlocale call.
        m_old = std::setlocale(LC_ALL, nullptr);
        // Null means that the locale is not installed. The test then fails instead of passing
        // under the old locale, where it would prove nothing.
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/install-deps makes de_DE.UTF-8";
    }
    // The locale belongs to the process, so it must go back before other tests run. GoogleTest
    // calls this even when SetUp failed, and m_old is already filled by then.
    void TearDown() override { std::setlocale(LC_ALL, m_old.c_str()); }

private:
    std::string m_old;
};

using PrefsWriting = CommaLocale;

// Checks both directions against the stored file: record to text, text to record, and the record
// just read to text again. A writer and reader that were wrong in the same way would still agree
// with each other, but not with the golden bytes.
TEST_F(PrefsWriting, GoldenFileReadsBackToTheSameBytes)
{
    const std::string golden = read_text(QVX_PREFS_GOLDEN);
    // An empty text here mostly means a file that could not be opened, which read_text does not
    // report.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden_record().to_json(), golden);

    const auto read = QVXPrefs::from_json(golden);
    ASSERT_TRUE(read.has_value()) << read.error().full();
    EXPECT_EQ(*read, golden_record());
    EXPECT_EQ(read->to_json(), golden);
}

TEST_F(PrefsWriting, EmptyListsAndAbsentWindows)
{
    // Fixes the layout to the byte: the order of the keys, two spaces of indent, [] for an empty
    // list, null for an absent window and no line end after the last brace. The switches are
    // written even when false, since leaving them out would turn two of them on at the next read.
    EXPECT_EQ(QVXPrefs {}.to_json(), "{\n"
                                     "  \"auto_reload_plugins\": false,\n"
                                     "  \"impersonate_dre\": false,\n"
                                     "  \"debug_mode\": false,\n"
                                     "  \"debug_trace\": false,\n"
                                     "  \"windows\": [],\n"
                                     "  \"color_scheme\": \"default\",\n"
                                     "  \"update_rate\": 0.0,\n"
                                     "  \"watch_list\": [],\n"
                                     "  \"watch_window\": null,\n"
                                     "  \"command_log_window\": null\n"
                                     "}");
}

// Each value is turned into text on its own and then sent through a whole file and back. The
// shortest text need not show the stored value: 123456789 is held as 123456792, and 123456790.0 is
// enough to find that float again.
TEST_F(PrefsWriting, RatesAreShortestTextsThatReadBack)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The expected value after reading is kept apart from the value written, because the two
    // differ for infinities, NaN and rates below zero.
    const struct {
        float value;
        const char* text;
        float reads_as;
    } cases[] = {
        { 0.0F, "0.0", 0.0F },
        { 1.0F, "1.0", 1.0F },
        { 2.0F, "2.0", 2.0F },
        { 0.1F, "0.1", 0.1F },
        { -0.0F, "-0.0", -0.0F },
        { 16777216.0F, "16777216.0", 16777216.0F },
        // Whole values keep their fraction, however large.
        { 100000.0F, "100000.0", 100000.0F },
        { 100000.5F, "100000.5", 100000.5F },
        { 123456789.0F, "123456790.0", 123456789.0F },
        { 1e30F, "1000000000000000000000000000000.0", 1e30F },
        { 1e-5F, "1e-5", 1e-5F },
        { 1e-45F, "1e-45", 1e-45F },
        { FLOAT_MAX, "340282350000000000000000000000000000000.0", FLOAT_MAX },
        // JSON has no infinity or NaN: the file must still read back.
        { inf, "340282350000000000000000000000000000000.0", FLOAT_MAX },
        // Negative rates read back as every frame.
        { -100000.0F, "-100000.0", 0.0F },
        { -inf, "-340282350000000000000000000000000000000.0", 0.0F },
        { std::numeric_limits<float>::quiet_NaN(), "0.0", 0.0F },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compared as text, so a change from plain digits to an exponent fails too: 1e30 is
        // written out in full, while 1e-5 keeps its exponent.
        EXPECT_EQ(float_text(c.value), c.text);
        QVXPrefs p;
        p.update_rate = c.value;
        const auto read = QVXPrefs::from_json(p.to_json());
        ASSERT_TRUE(read.has_value()) << read.error().full();
        EXPECT_EQ(read->update_rate, c.reads_as);
        // Negative zero equals zero, so the comparison above cannot tell them apart. The sign bit
        // shows that -0.0 keeps its sign, while -100000.0 becomes a plain 0.0.
        EXPECT_EQ(std::signbit(read->update_rate), std::signbit(c.reads_as));
    }
}

TEST_F(PrefsWriting, TextThatIsNotUtf8IsRepairedSoTheFileStillReads)
{
    QVXPrefs p;
    // FF never occurs in UTF-8 and C3 opens a two-byte sequence that does not follow, so both are
    // invalid. 7F is a control character but valid UTF-8.
    p.watch_list = { "sim/a\xFF\xC3", "\x7F ok" };
    const auto read = QVXPrefs::from_json(p.to_json());
    ASSERT_TRUE(read.has_value()) << read.error().full();
    // Each invalid byte becomes one U+FFFD, two here rather than one for the run, and the valid
    // text around them is kept.
    EXPECT_EQ(read->watch_list, (std::vector<std::string> { "sim/a\uFFFD\uFFFD", "\x7F ok" }));
}

// ---- The file.

TEST(PrefsFile, SavedRecordLoadsBackAndNothingElseIsLeft)
{
    const auto folder = simhost::testing::test_folder();
    const auto path = folder / "quorvex.json";
    // The save has to replace an existing file, not just create one; the old text is no valid
    // JSON, so whatever remained of it would show.
    write_text(path, "old");
    ASSERT_TRUE(golden_record().save(path).has_value());
    EXPECT_EQ(read_text(path), golden_record().to_json());
    // A temporary file used on the way would be listed here if it were left behind.
    EXPECT_EQ(folder_entries(folder), std::vector<std::string> { "quorvex.json" });
    const auto loaded = load_prefs(path);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
    EXPECT_EQ(*loaded, golden_record());
}

// A folder that takes no new file: the file is written in place, as a plain save would.
TEST(PrefsFile, UnwritableFolderWritesTheFileInPlace)
{
    const auto folder = simhost::testing::test_folder();
    const auto path = folder / "quorvex.json";
    write_text(path, "{\"debug_mode\": true}");
    support::testing::UnwritableFolder unwritable(folder);
    // Where the folder cannot be made to refuse new files, the in-place path would not be taken,
    // so the test is skipped with the reason.
    if (!unwritable)
        GTEST_SKIP() << unwritable.why_not();
    const auto saved = save_prefs(golden_record(), path);
    // Released before the result is checked, so that a failed ASSERT does not leave the test with
    // the folder still locked and the checks below see an ordinary folder.
    unwritable.release();
    ASSERT_TRUE(saved.has_value()) << saved.error().full();
    // The new text is compared in full, so nothing of the earlier contents may remain.
    EXPECT_EQ(read_text(path), golden_record().to_json());
    EXPECT_EQ(folder_entries(folder), std::vector<std::string> { "quorvex.json" });
}

TEST(PrefsFile, StartupWithoutAFileTakesTheFallbackRecord)
{
    const auto path = simhost::testing::test_folder() / "quorvex.json";
    const auto read = read_prefs_at_startup(path);
    // The fallback is the default-constructed record, with the two switches off. It is not what an
    // empty object reads as.
    EXPECT_EQ(read.prefs, QVXPrefs {});
    EXPECT_EQ(read.state, PrefsFileState::Missing);
    // A missing file still carries an error next to its own state, so a caller can log the reason
    // and tell it from a broken file.
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error->full(), "Unable to read file: No such file or directory");
    // Reading must not create the file.
    EXPECT_TRUE(folder_entries(simhost::testing::test_folder()).empty());
}

TEST(PrefsFile, StartupSetsAsideAFileThatDoesNotParseSoTheNextSaveCannotOverwriteIt)
{
    zqxp::testing::LogCapture log;
    const auto folder = simhost::testing::test_folder();
    const auto path = folder / "quorvex.json";
    // The broken word starts at column 16, after the brace, the quoted key, the colon and a space;
    // the error below points there and not at the brace where the word ends.
    write_text(path, "{\"debug_mode\": tru}");

    const auto read = read_prefs_at_startup(path);
    EXPECT_EQ(read.prefs, QVXPrefs {});
    EXPECT_EQ(read.state, PrefsFileState::Unparsable);
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error->full(), "expected value at line 1 column 16");
    // Moving the file is a step of its own: the read reports the state, and the caller decides on
    // the move.
    ASSERT_TRUE(keep_aside(path));
    const auto aside = folder / "quorvex.json.unreadable";
    EXPECT_TRUE(log.contains("WARN - Moved the unreadable preferences file to " + aside.string()));
    EXPECT_EQ(read_text(aside), "{\"debug_mode\": tru}");
    // Moved and not copied, so the original name is free for the save that follows.
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(QVXPrefs {}.save(path).has_value());
    EXPECT_EQ(read_text(aside), "{\"debug_mode\": tru}");

    // Unparsable again: the first copy stays, the second gets the next name.
    write_text(path, "[]");
    // An array is valid JSON but not a preferences object, and counts as unparsable all the same.
    EXPECT_EQ(read_prefs_at_startup(path).state, PrefsFileState::Unparsable);
    ASSERT_TRUE(keep_aside(path));
    EXPECT_EQ(read_text(aside), "{\"debug_mode\": tru}");
    EXPECT_EQ(read_text(folder / "quorvex.json.unreadable.2"), "[]");
}

// A file that could not be read, for whatever reason, is no sign that it is broken: it is
// reported as unreadable (start-up then leaves it alone and saves nothing over it), not
// taken for an unparsable one, and the read changes nothing in the folder. A FIFO and a link
// to /dev/zero would block or fill the memory if read as files.
TEST(PrefsFile, StartupReportsAFileThatCannotBeReadAsUnreadable)
{
    const auto folder = simhost::testing::test_folder();
    const auto path = folder / "quorvex.json";
    // Valid contents, so the cases that use them fail for the way the file is reached and not for
    // what it holds.
    const std::string good = R"({"debug_mode": true})";
    struct Case {
        const char* name;
        // Builds the obstacle at path; the loop has emptied that place before.
        std::function<void()> make;
        const char* error;
        bool out_of_descriptors = false; // the read runs with every descriptor taken
    };
    // Runs the read while open() cannot succeed, then undoes this before returning. No check is
    // made in between, since a failing one might itself need a descriptor to report.
    const auto read_without_descriptors = [&] {
        // Every descriptor taken, as a process that has too many files open.
        struct rlimit old {};
        ::getrlimit(RLIMIT_NOFILE, &old);
        struct rlimit low = old;
        // A low limit makes the loop below run out after a few dozen opens. Only the soft limit is
        // lowered; the hard one stays, so the old value can be set again without privileges.
        low.rlim_cur = 64;
        ::setrlimit(RLIMIT_NOFILE, &low);
        std::vector<int> taken;
        // Ends when open() returns -1, which is the condition the read is to meet.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
        const auto read = read_prefs_at_startup(path);
        for (const int fd : taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &old);
        return read;
    };
    const Case cases[] = {
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "Unable to read file: Not a regular file" },
        { "link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); },
          "Unable to read file: Not a regular file" },
        { "folder", [&] { std::filesystem::create_directory(path); }, "Unable to read file: Is a directory" },
        { "larger than 16 MiB",
          [&] {
              write_text(path, good);
              // One byte past the limit: 16 * 1024 * 1024 + 1 = 16777217. Growing the file fills
              // it with zero bytes, and the size alone has to be enough to refuse it.
              std::filesystem::resize_file(path, 16 * 1024 * 1024 + 1);
          },
          "Unable to read file: File too large (16777217 bytes, more than the 16777216 read here)" },
        { "too many open files", [&] { write_text(path, good); }, "Unable to read file: Too many open files",
          true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes whatever the case before left, be it a file, a folder or a FIFO. For the link it
        // takes the link itself and not its target.
        std::filesystem::remove_all(path);
        c.make();
        // symlink_status does not follow links, so the link to /dev/zero is noted as a link and
        // its replacement by another kind of file would be seen below.
        const auto status = std::filesystem::symlink_status(path).type();
        const auto read = c.out_of_descriptors ? read_without_descriptors() : read_prefs_at_startup(path);
        EXPECT_EQ(read.state, PrefsFileState::Unreadable);
        EXPECT_EQ(read.prefs, QVXPrefs {});
        ASSERT_TRUE(read.error);
        EXPECT_EQ(read.error->full(), c.error);
        EXPECT_EQ(folder_entries(folder), std::vector<std::string> { "quorvex.json" });
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), status);
    }
    // The contents that were refused under the descriptor limit now read well, which shows that
    // the state described the circumstances and not the file.
    std::filesystem::remove_all(path);
    write_text(path, good);
    EXPECT_EQ(read_prefs_at_startup(path).state, PrefsFileState::Read) << "the same file, once it can be read";
}

// Start-up's read as the plug-in makes it: both of its lines carry the plug-in's target, only
// a file that was read and does not parse is moved aside, and one that could not be read
// stays where it is and is kept from this run's saves.
TEST(PrefsFile, ThePluginsStartupReadDecidesWhatHappensToTheFile)
{
    zqxp::testing::LogCapture log;
    const auto folder = simhost::testing::test_folder();
    const auto path = folder / "quorvex.json";
    const auto aside = folder / "quorvex.json.unreadable";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string error; // the ERROR line after "Error loading prefs from <path>: "; none when empty
        // The two flags exclude each other in the table: a file is either kept from saves and left
        // in place, or moved aside so that saves may go on. A good or missing file needs neither.
        bool keep_file;
        bool set_aside;
    };
    const Case cases[] = {
        { "a good file", [&] { write_text(path, "{}"); }, "", false, false },
        { "no file", [] {}, "Unable to read file: No such file or directory", false, false },
        { "a file that does not parse", [&] { write_text(path, "{"); }, "EOF while parsing an object", false, true },
        { "a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
          "Unable to read file: Not a regular file; the file is left as it is, and this run does not save the preferences",
          true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder goes, not just the file, or the copy set aside by one case would still
        // be there for the next and upset its check.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        c.make();
        // Lines of the previous case would otherwise count, above all in the check that a good
        // file logs no error.
        log.clear();
        const auto read = qvxplugin::load_prefs_for_start(path);
        EXPECT_EQ(read.keep_file, c.keep_file);
        EXPECT_EQ(std::filesystem::exists(aside), c.set_aside);
        EXPECT_EQ(log.target_of("Plugin init: load prefs from " + path.string()), "qvxplugin::plugin");
        // A good file ends here; the checks below need an error line.
        if (c.error.empty()) {
            EXPECT_EQ(log.count("ERROR"), 0);
            continue;
        }
        EXPECT_TRUE(log.contains("ERROR - Error loading prefs from " + path.string() + ": " + c.error)) << log.all().back();
        EXPECT_EQ(log.target_of("Error loading prefs from"), "qvxplugin::plugin");
    }
}

TEST(PrefsFile, StartupReadsAGoodFileAsWritten)
{
    const auto path = simhost::testing::test_folder() / "quorvex.json";
    write_text(path, R"({"update_rate": 1e39, "debug_mode": true})");
    const auto read = read_prefs_at_startup(path);
    EXPECT_EQ(read.state, PrefsFileState::Read);
    EXPECT_FALSE(read.error);
    // The clamp also holds on the way through the file, not just for a text handed to from_json.
    EXPECT_EQ(read.prefs.update_rate, FLOAT_MAX);
    EXPECT_TRUE(read.prefs.debug_mode);
    // Not in the file, so it reads as on. A silent fall back to the default record would give
    // false here.
    EXPECT_TRUE(read.prefs.auto_reload_plugins);
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
