// Value text: number text and parsing (also under a comma-decimal locale), fitting to a
// width on the real embedded face, and writing typed text through the substitute host.
#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/search/value_text.h"
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/tests/search_fixture.h"
#include "zqxp/font/font.h"
#include "zqxp/font/fonts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace qvxplugin::search::testing {
namespace {

using V = DataRefValueData;
using zqxp::font::ZQXPFont;

// One character but three bytes in UTF-8. Expected texts are built from it, so a trim that counted
// bytes would show up as a mismatch.
const std::string E = "\u2026"; // the ellipsis

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The main font as the plug-in has it at font scale 1.0 and a 200 % display: the real face,
// measured without an atlas or OpenGL.
class MainFont {
public:
    // Besides keeping the font for its own measuring, this publishes it in the global MAIN_FONT.
    // RefRecord::get_display_string takes no font argument, so a test that fits text through
    // display() needs a MainFont alive first.
    MainFont()
    {
        auto font = ZQXPFont::create(14.0f, 2.0f);
        EXPECT_TRUE(font) << (font ? "" : font.error().full());
        m_font = std::make_shared<const ZQXPFont>(std::move(*font));
        zqxp::font::MAIN_FONT.set(m_font);
    }
    // Clears the global so that no later test runs with this font by accident. It clears it
    // whatever is set, so two of these must not overlap in one test.
    ~MainFont() { zqxp::font::MAIN_FONT.set(nullptr); }
    // Widths in the tests are measured on the same face as the code under test, so the limits
    // follow the font and no pixel numbers are written down.
    [[nodiscard]] float width(const std::string& text) const { return m_font->measure_string(text).width; }
    [[nodiscard]] const ZQXPFont& font() const { return *m_font; }

private:
    std::shared_ptr<const ZQXPFont> m_font;
};

// Without arguments the text comes back whole: fitting is off and the width of 0 has no effect.
// The borrow is a temporary that lasts until the end of the return statement, which is long enough
// because the string is returned by value.
std::string display(const support::Shared<RefRecord>& record, bool fit = false, float width = 0)
{
    return RefRecord::get_display_string(**record.try_borrow(), fit, width);
}

// ---- Tables that must come out the same under any C locale -------------------------

void number_text_table()
{
    struct Row {
        std::string text, expected;
    };
    // The array is deliberately not static: the conversions run while it is being built, so each
    // call converts again under the locale then in force. The expected texts never use an
    // exponent, so 1e300 is a 1 with 300 zeros and 5e-324 has 324 decimals. Negative zero keeps
    // its sign, but a NaN loses it.
    const Row rows[] = {
        { f32_to_string(1.5f), "1.5" },
        { f32_to_string(100.0f), "100" },
        { f32_to_string(1e20f), "100000000000000000000" },
        { f32_to_string(1e-7f), "0.0000001" },
        { f32_to_string(0.1f), "0.1" }, // shortest as a float, not the double's digits
        { f32_to_string(123.456f), "123.456" },
        { f32_to_string(-0.0f), "-0" },
        { f32_to_string(NaN), "NaN" },
        { f32_to_string(-NaN), "NaN" },
        { f32_to_string(INF), "inf" },
        { f32_to_string(-INF), "-inf" },
        { f64_to_string(0.1), "0.1" },
        { f64_to_string(-2.5e-3), "-0.0025" },
        { f64_to_string(1e21), "1000000000000000000000" },
        { f64_to_string(1e300), "1" + std::string(300, '0') },
        { f64_to_string(5e-324), "0." + std::string(323, '0') + "5" }, // the smallest subnormal
        { f64_to_string(1234.5), "1234.5" },
        { f64_to_string(1e15 + 0.5), "1000000000000000.5" },
        { f64_to_string(-1.25e-5), "-0.0000125" },
        { f32_to_string(16777216.0f), "16777216" },
        { i32_to_string(-42), "-42" },
        { i32_to_string(std::numeric_limits<std::int32_t>::min()), "-2147483648" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, row.expected);
}

// Returns void because the ASSERT macros inside need that. A failing ASSERT leaves only this
// function, so the remaining rows are skipped while the tables after it still run.
void parse_table()
{
    // Each row: the text and what it gives as a float, a double and an int (nothing when
    // rejected); the signs of zeros and infinities count.
    struct Row {
        const char* text;
        std::optional<float> f;
        std::optional<double> d;
        std::optional<std::int32_t> i;
    };
    const std::optional<float> nf;
    const std::optional<double> nd;
    const std::optional<std::int32_t> ni;
    // The integer column takes only an optional sign and digits, within 32 bits: 1e3 and 5. are
    // whole numbers, yet no integers here. Out-of-range floats are not errors but become infinity
    // or zero with the sign kept. The twenty-nines exponent is larger than a 64-bit integer can
    // hold and must still give infinity, not a rejection.
    const Row rows[] = {
        { "1.5", 1.5f, 1.5, ni },
        { "+5", 5.0f, 5.0, 5 },
        { "-17", -17.0f, -17.0, -17 },
        { "007", 7.0f, 7.0, 7 },
        { "1e3", 1000.0f, 1000.0, ni },
        { "1E+3", 1000.0f, 1000.0, ni },
        { "2.5e-1", 0.25f, 0.25, ni },
        { ".5", 0.5f, 0.5, ni },
        { "5.", 5.0f, 5.0, ni },
        { "2147483647", 2147483647.0f, 2147483647.0, 2147483647 },
        { "-2147483648", -2147483648.0f, -2147483648.0, std::numeric_limits<std::int32_t>::min() },
        { "2147483648", 2147483648.0f, 2147483648.0, ni },
        { "-2147483649", -2147483649.0f, -2147483649.0, ni },
        { "inf", INF, std::numeric_limits<double>::infinity(), ni },
        { "-Infinity", -INF, -std::numeric_limits<double>::infinity(), ni },
        { "+INF", INF, std::numeric_limits<double>::infinity(), ni },
        { "1e39", INF, 1e39, ni },          // beyond a float: infinity
        { "-1e39", -INF, -1e39, ni },
        { "1e-50", 0.0f, 1e-50, ni },       // below a float's smallest step: zero
        { "1e400", INF, std::numeric_limits<double>::infinity(), ni },
        { "-1e-400", -0.0f, -0.0, ni },
        { "0.0001e99999999999999999999", INF, std::numeric_limits<double>::infinity(), ni },
        { "1e-40", 1e-40f, 1e-40, ni },     // a subnormal float is still a value
        // Rejected by all three.
        { "", nf, nd, ni },
        { "-", nf, nd, ni },
        { "+", nf, nd, ni },
        { ".", nf, nd, ni },
        { " 5", nf, nd, ni },
        { "5 ", nf, nd, ni },
        { "1,5", nf, nd, ni }, // the comma-decimal form is never read as a number
        { "+-5", nf, nd, ni },
        { "--5", nf, nd, ni },
        { "1e", nf, nd, ni },
        { "e5", nf, nd, ni },
        { "1e+", nf, nd, ni },
        { "0x10", nf, nd, ni },
        { "nan(1)", nf, nd, ni },
        { "infin", nf, nd, ni },
        { "1_000", nf, nd, ni },
        { "\xd9\xa1", nf, nd, ni }, // an Arabic-Indic digit one
        { "4x", nf, nd, ni },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto f = parse_f32(row.text);
        const auto d = parse_f64(row.text);
        // Stops before the comparisons below when only one side has a value, since those
        // dereference both the parsed and the expected optional.
        ASSERT_EQ(f.has_value(), row.f.has_value());
        ASSERT_EQ(d.has_value(), row.d.has_value());
        EXPECT_EQ(parse_i32(row.text), row.i);
        if (f) {
            EXPECT_EQ(*f, *row.f);
            // Equality alone treats 0.0 and -0.0 as the same, so the row -1e-400 would pass with
            // the wrong sign without this check.
            EXPECT_EQ(std::signbit(*f), std::signbit(*row.f));
        }
        if (d) {
            EXPECT_EQ(*d, *row.d);
            EXPECT_EQ(std::signbit(*d), std::signbit(*row.d));
        }
    }
    // NaN is unequal to itself, so it cannot be a row of the table above. A rejected text turns
    // into 0 through value_or, which is not NaN, so the check fails for a rejection too.
    for (const char* nan : { "nan", "NaN", "-nAn" }) {
        SCOPED_TRACE(nan);
        EXPECT_TRUE(std::isnan(parse_f32(nan).value_or(0)));
        EXPECT_TRUE(std::isnan(parse_f64(nan).value_or(0)));
        EXPECT_FALSE(parse_i32(nan));
    }
    // Every float's text reads back to the same float.
    for (float v : { 0.1f, 123.456f, 1e20f, 1e-7f, 3.4028235e38f, 1.4e-45f, -7.25f }) {
        SCOPED_TRACE(v);
        // The values include the largest finite float and the smallest subnormal, where a digit
        // too few in the text would give another value.
        EXPECT_EQ(parse_f32(f32_to_string(v)), v);
        // Dividing by three in double precision gives values that generally need many more digits
        // than a float's text has, so the double conversion is tested on its own.
        EXPECT_EQ(parse_f64(f64_to_string(static_cast<double>(v) / 3)), static_cast<double>(v) / 3);
    }
}

void record_text_table()
{
    using Bytes = std::vector<std::uint8_t>;
    struct Row {
        const char* what;
        support::Shared<RefRecord> record;
        std::string display;
        std::size_t length;
        std::optional<std::string> edit; // element 0, or the index absent; none for an empty array
    };
    // The literal picks the type held by the value: 1.5f is a float, -0.125 a double, -42 an int.
    // Lengths count elements, so the invalid UTF-8 row has length 3, its stored bytes, although
    // the replacement character makes the text longer. Texts with zeros are given an explicit
    // size, because a string built from a plain literal would end at the first zero.
    const Row rows[] = {
        { "float", hand_dataref("a", V { 1.5f }), "1.5", 1, "1.5" },
        { "double", hand_dataref("a", V { -0.125 }), "-0.125", 1, "-0.125" },
        { "int", hand_dataref("a", V { -42 }), "-42", 1, "-42" },
        { "float array", hand_dataref("a", V { V::FloatArray { 1.0f, 2.5f, -3.0f } }), "[1,2.5,-3]", 3, "1" },
        { "int array", hand_dataref("a", V { V::IntArray { 7, -8 } }), "[7,-8]", 2, "7" },
        { "empty array", hand_dataref("a", V { V::FloatArray {} }), "[]", 0, std::nullopt },
        { "bytes with padding", hand_dataref("a", V { Bytes { 'a', 'b', 'c', 0, 0 } }),
          std::string("abc\0\0", 5), 5, std::string("abc\0\0", 5) },
        { "invalid UTF-8", hand_dataref("a", V { Bytes { 'a', 0xff, 'b' } }), "a\uFFFDb", 3, "a\uFFFDb" },
        { "withheld", hand_dataref("a", V { V::Ignored {} }), "ignored", 0, "ignored" },
        { "deprecated", hand_deprecated("a"), "deprecated", 0, "deprecated" },
        { "command", hand_command("a"), "inactive", 0, "inactive" },
        { "active command", hand_command("a", Clock::now(), true), "active", 0, "active" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const RefRecord& r = **row.record.try_borrow();
        EXPECT_EQ(RefRecord::get_display_string(r, false, 0), row.display);
        EXPECT_EQ(RefRecord::get_array_length(r), row.length);
        // The empty array has no element to edit, so its row holds no edit text and the two calls
        // are not made for it.
        if (row.edit) {
            EXPECT_EQ(RefRecord::get_array_element_edit_string(r, std::nullopt), *row.edit);
            EXPECT_EQ(RefRecord::get_array_element_edit_string(r, 0), *row.edit);
        }
    }
    // An element's own text; a scalar ignores the index.
    const auto array = hand_dataref("a", V { V::IntArray { 7, -8, 9 } });
    EXPECT_EQ(RefRecord::get_array_element_edit_string(**array.try_borrow(), 2), "9");
    const auto scalar = hand_dataref("a", V { 2.0 });
    EXPECT_EQ(RefRecord::get_array_element_edit_string(**scalar.try_borrow(), 5), "2");
}

void parseable_table()
{
    struct Row {
        const char* what;
        support::Shared<RefRecord> record;
        const char* text;
        bool parseable;
    };
    // The record's type decides the rule, and an array is judged by the type of one element. A
    // byte record takes any text here, and so does a deprecated one, but true does not promise a
    // write: set_value refuses deprecated records, as the last test shows.
    const Row rows[] = {
        { "float", hand_dataref("a", V { 0.0f }), "1e3", true },
        { "float, spaces", hand_dataref("a", V { 0.0f }), " 1 ", false },
        { "float, comma", hand_dataref("a", V { 0.0f }), "1,5", false },
        { "float array", hand_dataref("a", V { V::FloatArray { 1 } }), "-0.5", true },
        { "double", hand_dataref("a", V { 0.0 }), "1e300", true },
        { "int", hand_dataref("a", V { 0 }), "+5", true },
        { "int, too large", hand_dataref("a", V { 0 }), "2147483648", false },
        { "int, minus alone", hand_dataref("a", V { 0 }), "-", false },
        { "int, fraction", hand_dataref("a", V { 0 }), "1.0", false },
        { "int array", hand_dataref("a", V { V::IntArray { 1 } }), "4x", false },
        { "bytes", hand_dataref("a", V { V::Data { 1 } }), "any text at all", true },
        { "withheld", hand_dataref("a", V { V::Ignored {} }), "1", false },
        { "deprecated", hand_deprecated("a"), "anything", true },
        { "command", hand_command("a"), "1", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(RefRecord::check_parseable_element(**row.record.try_borrow(), row.text), row.parseable);
    }
}

// Both tests below run this same function, once under the locale as it is and once under a
// comma-decimal one. No MainFont is needed, because every display string here is asked for without
// fitting.
void value_text_tables()
{
    number_text_table();
    parse_table();
    record_text_table();
    parseable_table();
}

TEST(ValueText, Tables) { value_text_tables(); }

// Another plug-in may switch the process to a locale whose decimal separator is a comma.
class CommaDecimalLocale {
public:
    // The C locale's name is copied into a string because a later setlocale call may overwrite the
    // returned buffer. It has to be saved first: installing the classic C++ locale also sets the C
    // locale to "C". That order comes from the member declarations, so m_c_locale must stay
    // declared before m_locale. Installing the classic locale is also how the previous global one
    // is obtained.
    CommaDecimalLocale()
        : m_c_locale(std::setlocale(LC_ALL, nullptr))
        , m_locale(std::locale::global(std::locale::classic()))
    {
    }
    ~CommaDecimalLocale()
    {
        // Restoring a named C++ locale changes the C locale as well, so the C locale is put back
        // last, to exactly the name that was saved.
        std::locale::global(m_locale);
        std::setlocale(LC_ALL, m_c_locale.c_str());
    }
    [[nodiscard]] bool enter()
    {
        // A missing locale gives null and leaves the C locale unchanged.
        const char* name = std::setlocale(LC_ALL, "de_DE.UTF-8");
        if (!name)
            return false;
        // The C locale governs functions such as strtod and printf, while newly made streams take
        // the C++ global one. Both are switched, so number code that depends on either would be
        // caught.
        std::locale::global(std::locale(name));
        return true;
    }

private:
    std::string m_c_locale;
    std::locale m_locale;
};

TEST(ValueText, TablesUnderACommaDecimalLocale)
{
    // Declared before the assertions, so that a test ending early at one of them still restores
    // both locales.
    CommaDecimalLocale locale;
    ASSERT_TRUE(locale.enter()) << "the locale de_DE.UTF-8 is missing: scripts/install-deps makes it";
    // Proves that the comma is really in force; otherwise the tables could pass without having
    // tested anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    value_text_tables();
}

// ---- Fitting on the real face -------------------------------------------------------

TEST(ValueText, TrimmingShortensTwoCharactersThenOneMore)
{
    MainFont main;
    const auto trim = [&](float width) { return trim_fp_string("123.456", main.font(), width); };
    // The limit is inclusive: a text exactly as wide as the room stays whole. When it does not
    // fit, 123.456 first becomes 123.4…, two characters shorter, then 123.… and so on, one less
    // each time, down to the ellipsis alone.
    EXPECT_EQ(trim(main.width("123.456")), "123.456");
    EXPECT_EQ(trim(main.width("123.4" + E)), "123.4" + E);
    EXPECT_EQ(trim(main.width("123." + E)), "123." + E);
    EXPECT_EQ(trim(main.width("1" + E)), "1" + E);
    // The ellipsis is the least that is ever returned, even where it does not fit. A NaN width
    // must end there too, although every ordering comparison with it is false.
    EXPECT_EQ(trim(0), E);
    EXPECT_EQ(trim(-5), E);
    EXPECT_EQ(trim(NaN), E);

    // The width of five of its characters holds 123 and the ellipsis: 123.… is wider.
    const float five = main.width("123.4");
    // Checks the premise of the next lines on the real face. If 123.… fitted into the width of
    // five characters, the expected text would be that one and not 123….
    ASSERT_GT(main.width("123." + E), five);
    EXPECT_EQ(trim(five), "123" + E);
    // The same cut, this time through a record, with the font taken from MAIN_FONT. Float and
    // double must agree, as both turn into the text 123.456 before it is cut.
    EXPECT_EQ(display(hand_dataref("a", V { 123.456f }), true, five), "123" + E);
    EXPECT_EQ(display(hand_dataref("a", V { 123.456 }), true, five), "123" + E);
    EXPECT_EQ(display(hand_dataref("a", V { 123.456f }), true, 0), E);

    // Characters, not bytes: an ellipsis already in the text is one character.
    EXPECT_EQ(trim_fp_string("ab" + E + "cd", main.font(), main.width("ab" + E)), "ab" + E);
}

TEST(ValueText, OnlyFloatsAndArraysAreFitted)
{
    MainFont main;
    // Integers, bytes and the fixed words come back whole even at a width of 0 or 1, so the text
    // can be wider than the room that was asked for.
    EXPECT_EQ(display(hand_dataref("a", V { 123456789 }), true, 1), "123456789");
    EXPECT_EQ(display(hand_dataref("a", V { V::Data { 'x', 'y', 'z' } }), true, 1), "xyz");
    EXPECT_EQ(display(hand_dataref("a", V { V::Ignored {} }), true, 0), "ignored");
    EXPECT_EQ(display(hand_deprecated("a"), true, 0), "deprecated");
    EXPECT_EQ(display(hand_command("a"), true, 0), "inactive");
    EXPECT_EQ(display(hand_dataref("a", V { 1.5f }), true, 1000), "1.5");
}

TEST(ValueText, ArraysAreElidedToTheWidth)
{
    MainFont main;
    // The ending of an array that has more elements after the one that was cut. When the cut
    // element is the last, only the ellipsis and the bracket follow it.
    const std::string open = "," + E + "]";
    // 34567 of 1, 2, 34567, 4 cut to its first character: the room left after [1,2,…,…] holds
    // 3… but not 34…. (On this face 345 would already fit into what [1,2,…,…] and 3… need.)
    const float after_two = main.width("[1,2," + E + open);
    // The extra half unit keeps rounding in the sum of separately measured widths from pushing 3…
    // just over the limit.
    const float cut_to_one = after_two + main.width("3" + E) + 0.5f;
    // These three checks tie the limit to the face: 34… must not fit into the remaining room, the
    // third element must not fit whole, and the first two must. With another font they fail here
    // rather than as a puzzling wrong text below.
    ASSERT_GT(main.width("34" + E), cut_to_one - after_two);
    ASSERT_GT(main.width("[1,2,34567" + open), cut_to_one);
    ASSERT_LE(main.width("[1,2" + open), cut_to_one);
    // The last element 34567 of 1, 2, 34567 cut away: less room than 3… needs.
    const float cut_away = after_two + main.width("3" + E) / 2;
    ASSERT_GT(main.width("[1,2,34567]"), cut_away);
    ASSERT_LE(main.width("[1,2" + open), cut_away);

    std::string seven_thousand = "[7";
    for (int k = 1; k < 1000; ++k)
        seven_thousand += ",7";
    seven_thousand += "]";

    struct Row {
        const char* what;
        V value;
        float width;
        std::string expected;
    };
    // A fitted empty array gives […] even with plenty of room, while record_text_table expects []
    // without fitting. With no room the shortest forms remain: […] for one element and […,…] for
    // several. A NaN width acts like no room, an infinite one like no limit.
    const Row rows[] = {
        // Exactly wide enough: [1,2,…] on the way there is wider, yet the whole text fits.
        { "all fit", V { V::FloatArray { 1, 2, 3 } }, main.width("[1,2,3]"), "[1,2,3]" },
        { "all fit, ints", V { V::IntArray { 1, 2, 3 } }, main.width("[1,2,3]"), "[1,2,3]" },
        { "no limit", V { V::IntArray(1000, 7) }, INF, seven_thousand },
        { "one cut to one character", V { V::FloatArray { 1, 2, 34567, 4 } }, cut_to_one, "[1,2,3" + E + open },
        { "ints, cut to one character", V { V::IntArray { 1, 2, 34567, 4 } }, cut_to_one, "[1,2,3" + E + open },
        { "last cut away", V { V::FloatArray { 1, 2, 34567 } }, cut_away, "[1,2," + E + "]" },
        { "empty", V { V::FloatArray {} }, 1000, "[" + E + "]" },
        { "empty, no room", V { V::IntArray {} }, 0, "[" + E + "]" },
        { "no room", V { V::FloatArray { 1, 2, 3 } }, 0, "[" + E + open },
        { "no room, one element", V { V::FloatArray { 1 } }, 0, "[" + E + "]" },
        { "NaN width", V { V::IntArray { 1, 2 } }, NaN, "[" + E + open },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(display(hand_dataref("a", row.value), true, row.width), row.expected);
    }
}

// ---- Writing typed text through the host --------------------------------------------

// A writable dataref of one type that records what the host hands its write accessors.
struct Written {
    std::vector<std::string> calls; // "i 42", "vi 3 42", "b 0 hello\0", …
};

class WritableDataref {
public:
    // The accessors capture shared pointers and not this, so they do not depend on the object's
    // address. All of them are supplied whatever the type; types tells the host which ones apply.
    // Registration has to come before the record is made, because the record is looked up by name.
    WritableDataref(const char* name, int types, V initial)
        : m_written(std::make_shared<Written>())
        , m_initial(std::make_shared<V>(std::move(initial)))
    {
        da::OwnedDataRefData data;
        auto w = m_written;
        auto v = m_initial;
        data.read_i = [v] { return std::get_if<V::Int>(&v->value) ? std::get<V::Int>(v->value) : 0; };
        data.read_f = [v] { return std::get_if<V::Float>(&v->value) ? std::get<V::Float>(v->value) : 0.0f; };
        data.read_d = [v] { return std::get_if<V::Double>(&v->value) ? std::get<V::Double>(v->value) : 0.0; };
        data.read_vf = [v](float* out, int offset, int max) { return read(v, out, offset, max); };
        data.read_vi = [v](int* out, int offset, int max) { return read(v, out, offset, max); };
        data.read_b = [v](void* out, int offset, int max) {
            return read(v, static_cast<std::uint8_t*>(out), offset, max);
        };
        // The write accessors only note the call and leave the value that the readers return
        // untouched. The rows of a test therefore do not affect each other, and an array keeps its
        // first length throughout.
        data.write_i = [w](int x) { w->calls.push_back("i " + std::to_string(x)); };
        data.write_f = [w](float x) { w->calls.push_back("f " + f32_to_string(x)); };
        data.write_d = [w](double x) { w->calls.push_back("d " + f64_to_string(x)); };
        data.write_vf = [w](const float* in, int offset, int count) {
            std::string call = "vf " + std::to_string(offset);
            for (int k = 0; k < count; ++k) {
                call += ' ';
                call += f32_to_string(in[k]);
            }
            w->calls.push_back(call);
        };
        data.write_vi = [w](const int* in, int offset, int count) {
            std::string call = "vi " + std::to_string(offset);
            for (int k = 0; k < count; ++k) {
                call += ' ';
                call += std::to_string(in[k]);
            }
            w->calls.push_back(call);
        };
        data.write_b = [w](const void* in, int offset, int count) {
            // The byte count sets the string's length, so zeros handed over by the write are kept
            // and can be compared.
            w->calls.push_back("b " + std::to_string(offset) + " "
                               + std::string(static_cast<const char*>(in), static_cast<std::size_t>(count)));
        };
        m_dataref.emplace(std::move(*da::OwnedDataRef::register_data_accessor(name, types, true, std::move(data))));
        m_record.emplace(*RefRecord::make_dataref_from_name(name, RefSource::XplaneNotification {}));
    }
    [[nodiscard]] const RefRecord& record() const { return *m_record; }
    [[nodiscard]] std::vector<std::string> take()
    {
        // A moved-from vector has no guaranteed content, so it is cleared explicitly. Each take()
        // then returns only the calls made since the one before.
        auto calls = std::move(m_written->calls);
        m_written->calls.clear();
        return calls;
    }

private:
    // The element type selects the list: int the integer array, float the float array, anything
    // else the bytes. A value of another kind reads as empty.
    template<typename T>
    static int read(const std::shared_ptr<V>& v, T* out, int offset, int max)
    {
        using List = std::conditional_t<std::is_same_v<T, int>, V::IntArray,
                                        std::conditional_t<std::is_same_v<T, float>, V::FloatArray, V::Data>>;
        const auto* list = std::get_if<List>(&v->value);
        if (!list)
            return 0;
        // A null buffer asks for the length alone, which lets the caller size its buffer before
        // the real read.
        if (!out)
            return static_cast<int>(list->size());
        // Copies no more than is left after the offset or than the buffer takes: five elements
        // with offset 3 and max 10 give 2, with max 1 they give 1. The limit max must not be
        // negative, as clamp needs its low end below or equal to its high end.
        const int n = std::clamp(static_cast<int>(list->size()) - offset, 0, max);
        std::copy_n(list->begin() + offset, n, out);
        return n;
    }

    std::shared_ptr<Written> m_written;
    std::shared_ptr<V> m_initial;
    // Members are destroyed in reverse order, so the record goes before the dataref it was made
    // from.
    std::optional<da::OwnedDataRef> m_dataref;
    std::optional<RefRecord> m_record;
};

class ValueTextWrite : public SearchHostTest { };

TEST_F(ValueTextWrite, TypedTextIsWrittenByTheValuesType)
{
    using Calls = std::vector<std::string>;
    // The sizes matter for the rows below: five ints, two floats and eight bytes set which index
    // is past the end and where byte text is cut.
    WritableDataref i("qvx_test/int", da::TYPE_INT, V { 1 });
    WritableDataref f("qvx_test/float", da::TYPE_FLOAT, V { 1.0f });
    WritableDataref d("qvx_test/double", da::TYPE_DOUBLE, V { 1.0 });
    WritableDataref vi("qvx_test/ints", da::TYPE_INT_ARRAY, V { V::IntArray { 1, 2, 3, 4, 5 } });
    WritableDataref vf("qvx_test/floats", da::TYPE_FLOAT_ARRAY, V { V::FloatArray { 1, 2 } });
    WritableDataref b("qvx_test/bytes", da::TYPE_DATA, V { V::Data { 'o', 'l', 'd', 0, 0, 0, 0, 0 } });

    struct Row {
        const char* what;
        // A reference, so that several rows share one registered dataref and its list of calls.
        WritableDataref& dataref;
        std::string text;
        std::optional<std::size_t> index;
        bool written;
        Calls calls;
    };
    // An array needs an index, the int scalar refuses one, and bytes accept none or 0. Bytes are
    // written from offset 0 with one closing zero if there is room: hello takes 6 bytes, 1234567
    // exactly 8, and 0123456789 is cut to 8 with no zero.
    const Row rows[] = {
        { "int", i, "42", {}, true, { "i 42" } },
        { "int, plus sign", i, "+7", {}, true, { "i 7" } },
        { "int, not a number", i, "4x", {}, false, {} },
        { "int, with an index", i, "42", 0, false, {} },
        { "float", f, "1.5", {}, true, { "f 1.5" } },
        { "float, comma", f, "1,5", {}, false, {} },
        { "double", d, "-2.25e2", {}, true, { "d -225" } },
        { "int array element 3", vi, "42", 3, true, { "vi 3 42" } },
        { "int array, not a number", vi, "4x", 3, false, {} },
        { "int array without an index", vi, "42", {}, false, {} },
        { "float array element 1", vf, "0.5", 1, true, { "vf 1 0.5" } },
        { "float array, not a number", vf, "4x", 1, false, {} },
        { "bytes", b, "hello", {}, true, { std::string("b 0 hello\0", 10) } },
        { "bytes through element 0", b, "hi", 0, true, { std::string("b 0 hi\0", 7) } },
        { "bytes, empty", b, "", {}, true, { std::string("b 0 \0", 5) } },
        // The edit text of zero-padded bytes holds the padding: what is before it is written.
        { "bytes with a NUL", b, std::string("new\0\0\0", 6), {}, true, { std::string("b 0 new\0", 8) } },
        // Never more than the dataref's 8 bytes: the zero goes when the text fills them.
        { "bytes filling the data with the zero", b, "1234567", {}, true, { std::string("b 0 1234567\0", 12) } },
        { "bytes longer than the data", b, "0123456789", {}, true, { "b 0 01234567" } },
        // An element the array no longer has (a field made before it shrank).
        { "int array beyond its length", vi, "42", 5, false, {} },
        { "float array beyond its length", vf, "0.5", 2, false, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(RefRecord::set_value(row.dataref.record(), row.text, row.index), row.written);
        // Checked for refused rows too: a false result must also mean that no accessor was called.
        EXPECT_EQ(row.dataref.take(), row.calls);
    }

    EXPECT_TRUE(host->log_contains("Quorvex:ERROR - Setting int array (fail / err).\n"));
    // The 6 bytes are hello and its zero, the 4 bytes are new and its zero, so the count logged is
    // what was written and not the length of the typed text.
    EXPECT_TRUE(host->log_contains("Quorvex:TRACE - Setting data (6 bytes).\n"));
    EXPECT_TRUE(host->log_contains("Quorvex:TRACE - Setting data (4 bytes).\n"));
    const std::string log = host->log_text();
    std::size_t errors = 0;
    // Counts over the whole log, so it also shows that the successful write, the missing index and
    // the index past the end leave no such line.
    for (auto at = log.find("Setting int array"); at != std::string::npos; at = log.find("Setting int array", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << "only the int array element logs its parse failure";

    // The stored value is left for the next refresh to read.
    EXPECT_EQ(RefRecord::get_array_element_edit_string(i.record(), std::nullopt), "1");
}

TEST_F(ValueTextWrite, UnchangedByteTextWritesTheSameText)
{
    WritableDataref b("qvx_test/name", da::TYPE_DATA, V { V::Data { 'A', '3', '2', '0', 0, 0, 0, 0 } });
    const std::string edit = RefRecord::get_array_element_edit_string(b.record(), 0);
    // The edit text carries all eight bytes, padding included. Writing it back stops at the first
    // zero, so five bytes go out: A320 and one closing zero.
    EXPECT_EQ(edit, std::string("A320\0\0\0\0", 8));
    EXPECT_TRUE(RefRecord::check_parseable_element(b.record(), edit));
    ASSERT_TRUE(RefRecord::set_value(b.record(), edit, 0));
    EXPECT_EQ(b.take(), std::vector<std::string> { std::string("b 0 A320\0", 9) });
}

TEST_F(ValueTextWrite, NothingIsWrittenForWithheldDeprecatedAndCommandRecords)
{
    WritableDataref plain("qvx_test/plain", da::TYPE_INT, V { 3 });
    // The same name is registered with the host as a plain int, but the ignore-list source makes a
    // withheld record of it. The empty list of calls at the end shows that the existing dataref
    // was not reached through that record.
    auto withheld = RefRecord::make_dataref_from_name("qvx_test/plain", RefSource::IgnoreList { "/x/qvx_ignore.txt" });
    ASSERT_TRUE(withheld.has_value());
    EXPECT_FALSE(RefRecord::set_value(*withheld, "5", {}));
    EXPECT_FALSE(RefRecord::set_value(*withheld, "5", 0));
    // The text 5 would be a valid number, so the refusal comes from the kind of record and not
    // from parsing. Each is tried with and without an index, since the two may take different
    // paths.
    for (const auto& record : { hand_deprecated("sim/old"), hand_command("sim/cmd") }) {
        EXPECT_FALSE(RefRecord::set_value(**record.try_borrow(), "5", {}));
        EXPECT_FALSE(RefRecord::set_value(**record.try_borrow(), "5", 0));
    }
    EXPECT_TRUE(plain.take().empty());
}

} // namespace
} // namespace qvxplugin::search::testing
