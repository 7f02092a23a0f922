// The JSON form of window positions, rectangles and sizes: the flat object, the array form,
// their errors, and writing then reading back.
#include "qvxplugin/prefs/window_position_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using namespace qvxplugin::prefs;
using zqgeometry::geometry::RectI32;
using zqgeometry::geometry::SizeU32;
using zqxp::xplane_ui::WindowPosition;

constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t U32_MAX = std::numeric_limits<std::uint32_t>::max();

// Parses the text and hands the reader both the tree and a decoder over the same text. The view
// does not own its characters, so the caller's string must outlive the call. The result is
// returned by value, as the tree ends with this function.
template<typename Read>
auto read_text(std::string_view text, Read read)
{
    auto tree = parse_json(text);
    // Bad syntax here is a mistake in the test's own text. The error rows below are all
    // well-formed JSON that the reader itself has to refuse.
    EXPECT_TRUE(tree.has_value()) << tree.error().full();
    return read(JsonDecoder(text), *tree);
}

struct PositionCase {
    std::string name;
    std::string json;
    std::optional<WindowPosition> expected; // else an error holding `error`
    std::string error;
};

TEST(WindowPositionJson, ReadingTable)
{
    // Member order is free, and vr ignores the edges even when they are of the wrong kind.
    // Integers must be written as such, so 10.0 and 1e1 are refused and quoted as spelled. Columns
    // count from 1: in the negative width row the minus sign is character 25, and a duplicate is
    // reported at its second key. Array lengths leave out the mode, so ["vr", 400] has length 1.
    const std::vector<PositionCase> cases {
        { "vr by its size", R"({"mode": "vr", "width": 400, "height": 300})", WindowPosition::Vr { { 400, 300 } } },
        { "vr with members of another kind", R"({"left": 5, "mode": "vr", "top": "x", "width": 400, "height": 300})",
          WindowPosition::Vr { { 400, 300 } } },
        { "mode last", R"({"left": 1, "top": 2, "right": 3, "bottom": 4, "mode": "os"})",
          WindowPosition::Os { { 1, 2, 3, 4 } } },
        { "the ends of the ranges",
          R"({"mode": "simulator", "left": -2147483648, "top": 2147483647, "right": 0, "bottom": -1})",
          WindowPosition::Simulator { { I32_MIN, I32_MAX, 0, -1 } } },
        { "vr at its largest", R"({"mode": "vr", "width": 4294967295, "height": 0})",
          WindowPosition::Vr { { U32_MAX, 0 } } },
        { "the array form", R"(["os", 10, 20, 30, 40])", WindowPosition::Os { { 10, 20, 30, 40 } } },
        { "the array form of vr", R"(["vr", 400, 300])", WindowPosition::Vr { { 400, 300 } } },
        { "no mode", R"({"left": 1, "top": 2, "right": 3, "bottom": 4})", std::nullopt,
          "missing field `mode` at line 1 column 1" },
        { "simulator without bottom", R"({"mode": "simulator", "left": 1, "top": 2, "right": 3})", std::nullopt,
          "missing field `bottom`" },
        { "a negative width", R"({"mode": "vr", "width": -1, "height": 300})", std::nullopt,
          "invalid value: integer `-1`, expected an unsigned 32-bit integer at line 1 column 25" },
        { "a width past the range", R"({"mode": "vr", "width": 4294967296, "height": 300})", std::nullopt,
          "invalid value: integer `4294967296`" },
        { "an edge past the range", R"({"mode": "os", "left": -2147483649, "top": 0, "right": 0, "bottom": 0})",
          std::nullopt, "invalid value: integer `-2147483649`" },
        { "an edge with a fraction", R"({"mode": "os", "left": 10.0, "top": 0, "right": 0, "bottom": 0})",
          std::nullopt, "invalid type: floating point `10.0`, expected a signed 32-bit integer" },
        { "an edge with an exponent", R"({"mode": "os", "left": 1e1, "top": 0, "right": 0, "bottom": 0})",
          std::nullopt, "floating point `1e1`" },
        { "an edge given twice", R"({"mode": "os", "left": 1, "left": 1, "top": 0, "right": 0, "bottom": 0})",
          std::nullopt, "duplicate field `left` at line 1 column 27" },
        { "the mode given twice", R"({"mode": "os", "mode": "vr", "width": 1, "height": 1})", std::nullopt,
          "duplicate field `mode`" },
        { "an unknown mode", R"({"mode": "Simulator", "left": 1, "top": 2, "right": 3, "bottom": 4})", std::nullopt,
          "unknown variant `Simulator`, expected one of `simulator`, `os`, `vr`" },
        { "a mode that is not a string", R"({"mode": 0, "left": 1, "top": 2, "right": 3, "bottom": 4})", std::nullopt,
          "invalid type: integer `0`, expected a window mode" },
        { "an array too short", R"(["vr", 400])", std::nullopt, "invalid length 1, expected a SizeGeneric of 2 elements" },
        { "an array too long", R"(["simulator", 1, 2, 3, 4, 5])", std::nullopt,
          "invalid length 5, expected a RectGeneric of 4 elements" },
        { "an empty array", "[]", std::nullopt, "invalid length 0, expected a WindowPosition" },
        { "an array with an unknown tag", R"(["sim", 1, 2, 3, 4])", std::nullopt, "unknown variant `sim`" },
        { "neither object nor array", R"("simulator")", std::nullopt,
          "invalid type: string \"simulator\", expected a WindowPosition at line 1 column 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_text(c.json, [](const JsonDecoder& json, const JsonValue& v) {
            return read_window_position(json, v);
        });
        if (c.expected) {
            // Ends the test before the result is dereferenced; the trace above names the row that
            // failed.
            ASSERT_TRUE(read.has_value()) << read.error().full();
            EXPECT_EQ(*read, *c.expected);
        } else {
            ASSERT_FALSE(read.has_value());
            // Looks for a part of the message, so a row can give only the words that matter to it
            // and leave out the position or the list of expected names.
            EXPECT_NE(read.error().full().find(c.error), std::string::npos) << read.error().full();
        }
    }
}

TEST(WindowPositionJson, LoneRectanglesAndSizesAsObjectsOrArrays)
{
    const auto rect = [](std::string_view text) {
        return read_text(text, [](const JsonDecoder& json, const JsonValue& v) { return read_rect(json, v); });
    };
    const auto size = [](std::string_view text) {
        return read_text(text, [](const JsonDecoder& json, const JsonValue& v) { return read_size(json, v); });
    };
    // The array form is positional: left, top, right, bottom, and for sizes width, then height.
    // The object rows list their members in reverse and must give the same values.
    EXPECT_EQ(rect("[1, 2, 3, 4]").value(), (RectI32 { 1, 2, 3, 4 }));
    EXPECT_EQ(rect(R"({"bottom": 4, "right": 3, "top": 2, "left": 1})").value(), (RectI32 { 1, 2, 3, 4 }));
    EXPECT_EQ(size("[5, 6]").value(), (SizeU32 { 5, 6 }));
    EXPECT_EQ(size(R"({"height": 6, "width": 5})").value(), (SizeU32 { 5, 6 }));
    // Without a mode in front every element counts, so three numbers are reported as length 3.
    EXPECT_NE(rect("[1, 2, 3]").error().full().find("invalid length 3, expected a RectGeneric of 4 elements"),
              std::string::npos);
    EXPECT_NE(size("[1, 2, 3]").error().full().find("expected a SizeGeneric of 2 elements"), std::string::npos);
    EXPECT_NE(rect("true").error().full().find("expected a RectGeneric"), std::string::npos);
    EXPECT_NE(size("null").error().full().find("expected a SizeGeneric"), std::string::npos);
}

TEST(WindowPositionJson, WrittenFlatWithTheModeFirstAndReadBackUnchanged)
{
    JsonWriter out;
    write_window_position(out, WindowPosition::Simulator { { 100, 700, 600, 300 } });
    // The edges stand beside the mode and not in an object of their own, indented by two spaces
    // and with no newline at the end. Comparing the whole text also fixes the order of the
    // members.
    EXPECT_EQ(std::move(out).take(), "{\n"
                                     "  \"mode\": \"simulator\",\n"
                                     "  \"left\": 100,\n"
                                     "  \"top\": 700,\n"
                                     "  \"right\": 600,\n"
                                     "  \"bottom\": 300\n"
                                     "}");

    // The extremes check that no value is narrowed or changes sign on the way. Some rectangles
    // have left greater than right or top below bottom, so neither writing nor reading may reorder
    // the edges or reject them.
    const WindowPosition positions[] = {
        WindowPosition::Simulator { { 100, 700, 600, 300 } },
        WindowPosition::Simulator { { I32_MIN, I32_MIN, I32_MAX, I32_MAX } },
        WindowPosition::Os { { I32_MAX, -1, 0, I32_MIN } },
        WindowPosition::Vr { { 0, 0 } },
        WindowPosition::Vr { { U32_MAX, U32_MAX } },
    };
    for (const auto& position : positions) {
        // take() is called on an rvalue and uses the writer up, so every position gets a new one.
        JsonWriter writer;
        write_window_position(writer, position);
        // Kept in a named string because read_text only views it, and the trace below prints it
        // when the reading back fails.
        const std::string text = std::move(writer).take();
        SCOPED_TRACE(text);
        const auto read = read_text(text, [](const JsonDecoder& json, const JsonValue& v) {
            return read_window_position(json, v);
        });
        ASSERT_TRUE(read.has_value()) << read.error().full();
        EXPECT_EQ(*read, position);
    }
}

} // namespace
