/*
 * Turns a window position into JSON and back, working on values that are already parsed.
 * read_window_position takes the mode first, because the mode decides whether a rectangle or a
 * size must follow, then passes the same value to one of two shared templates: one picks fields by
 * name from an object, the other by place from an array. read_rect and read_size use these
 * templates for a rectangle or size without a mode. The first error ends the read and goes back to
 * the caller, so no half-filled position comes out. write_window_position produces the object form
 * alone.
 */
#include "qvxplugin/prefs/window_position_json.h"

#include "support/overloaded.h"

#include <fmt/format.h>

namespace qvxplugin::prefs {

namespace {

using zqgeometry::geometry::RectI32;
using zqgeometry::geometry::SizeU32;
using zqxp::xplane_ui::WindowPosition;

// The order matters as well as the spelling: a name's index is the slot its value is stored in,
// and the slots fill the record by position.
constexpr std::array<std::string_view, 4> RECT_FIELDS { "left", "top", "right", "bottom" };
constexpr std::array<std::string_view, 2> SIZE_FIELDS { "width", "height" };
// A name's index is the mode number used below: 0 and 1 carry a rectangle, 2 a size. Reordering
// the names means changing the tests against 0 and 2 too.
constexpr std::array<std::string_view, 3> MODES { "simulator", "os", "vr" };
constexpr std::array<std::string_view, 1> MODE_FIELD { "mode" };

// The fields of a rectangle or a size from the members of `object` (which may hold others).
template<typename Record, typename Field, std::size_t N, typename Read>
support::Result<Record> fields_from_object(const JsonDecoder& json, const JsonValue& object,
                                           const std::array<std::string_view, N>& names, Read read)
{
    std::array<Field, N> values {};
    // QVX_TRY inside the callback returns from the callback alone; the outer one passes the
    // failure on from this function.
    const auto seen = QVX_TRY(json.read_fields(object, names, [&](std::size_t i, const JsonValue& v) -> support::Result<void> {
        values[i] = QVX_TRY(read(v));
        return {};
    }));
    // Without this check an absent field would pass as 0, the value the array starts with. With
    // several absent, the first in the order of `names` is reported.
    for (std::size_t i = 0; i < N; ++i)
        if (!seen[i])
            return std::unexpected(json.missing_field(object, names[i]));
    if constexpr (N == 4)
        return Record { values[0], values[1], values[2], values[3] };
    else
        return Record { values[0], values[1] };
}

// The fields of a rectangle or a size from `items`, the elements of an array from `first` on.
template<typename Record, typename Field, std::size_t N, typename Read>
support::Result<Record> fields_from_items(const JsonDecoder& json, const JsonValue& array, std::size_t first,
                                          std::string_view record, Read read)
{
    // The subtraction is unsigned, so `first` must not exceed the array's size. For ["os", 10, 20,
    // 30] with `first` 1, the count is 3 and the read fails, as a rectangle needs 4.
    const std::size_t count = array.items.size() - first;
    if (count != N)
        return std::unexpected(json.error_at(
            array.offset, fmt::format("invalid length {}, expected a {} of {} elements", count, record, N)));
    std::array<Field, N> values {};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = QVX_TRY(read(array.items[first + i]));
    if constexpr (N == 4)
        return Record { values[0], values[1], values[2], values[3] };
    else
        return Record { values[0], values[1] };
}

auto i32_reader(const JsonDecoder& json)
{
    // The decoder is captured by reference, so the reader must not outlive it; here it is used up
    // within the call it is passed to.
    return [&json](const JsonValue& v) { return json.read_i32(v); };
}
auto u32_reader(const JsonDecoder& json)
{
    return [&json](const JsonValue& v) { return json.read_u32(v); };
}

support::Result<std::size_t> read_mode(const JsonDecoder& json, const JsonValue& tag)
{
    if (tag.kind != JsonValue::Kind::String)
        return std::unexpected(json.invalid_type(tag, "a window mode: `simulator`, `os` or `vr`"));
    return json.read_unit_variant(tag, MODES);
}

// Takes modes 0 and 1 only: callers deal with 2 beforehand, and it would come out as Os here.
WindowPosition make_position(std::size_t mode, const RectI32& rect)
{
    if (mode == 0)
        return WindowPosition::Simulator { rect };
    return WindowPosition::Os { rect };
}

} // namespace

support::Result<RectI32> read_rect(const JsonDecoder& json, const JsonValue& value)
{
    if (value.kind == JsonValue::Kind::Object)
        return fields_from_object<RectI32, std::int32_t>(json, value, RECT_FIELDS, i32_reader(json));
    // With no mode in front, the edges start at element 0: [100, 700, 600, 300] gives left 100,
    // top 700, right 600 and bottom 300.
    if (value.kind == JsonValue::Kind::Array)
        return fields_from_items<RectI32, std::int32_t, 4>(json, value, 0, "RectGeneric", i32_reader(json));
    return std::unexpected(json.invalid_type(value, "a RectGeneric"));
}

support::Result<SizeU32> read_size(const JsonDecoder& json, const JsonValue& value)
{
    if (value.kind == JsonValue::Kind::Object)
        return fields_from_object<SizeU32, std::uint32_t>(json, value, SIZE_FIELDS, u32_reader(json));
    if (value.kind == JsonValue::Kind::Array)
        return fields_from_items<SizeU32, std::uint32_t, 2>(json, value, 0, "SizeGeneric", u32_reader(json));
    return std::unexpected(json.invalid_type(value, "a SizeGeneric"));
}

support::Result<WindowPosition> read_window_position(const JsonDecoder& json, const JsonValue& value)
{
    if (value.kind == JsonValue::Kind::Object) {
        // Points into `value` and is used after read_fields has returned, so the callback must be
        // given the stored member, not a temporary.
        const JsonValue* tag = nullptr;
        QVX_TRY_VOID(json.read_fields(value, MODE_FIELD, [&](std::size_t, const JsonValue& v) -> support::Result<void> {
            tag = &v;
            return {};
        }));
        if (tag == nullptr)
            return std::unexpected(json.missing_field(value, "mode"));
        const auto mode = QVX_TRY(read_mode(json, *tag));
        if (mode == 2)
            return WindowPosition::Vr {
                QVX_TRY((fields_from_object<SizeU32, std::uint32_t>(json, value, SIZE_FIELDS, u32_reader(json))))
            };
        // The inner parentheses are needed: the comma between the template arguments would
        // otherwise split the macro's argument in two.
        return make_position(
            mode, QVX_TRY((fields_from_object<RectI32, std::int32_t>(json, value, RECT_FIELDS, i32_reader(json)))));
    }
    if (value.kind == JsonValue::Kind::Array) {
        // Must come before the mode is read: front() needs an element, and so does the length
        // calculation that skips one.
        if (value.items.empty())
            return std::unexpected(
                json.error_at(value.offset, "invalid length 0, expected a WindowPosition: the mode, then its fields"));
        const auto mode = QVX_TRY(read_mode(json, value.items.front()));
        // Element 0 was the mode, so the payload starts at 1: ["vr", 400, 300] leaves two
        // elements, width 400 and height 300.
        if (mode == 2)
            return WindowPosition::Vr {
                QVX_TRY((fields_from_items<SizeU32, std::uint32_t, 2>(json, value, 1, "SizeGeneric", u32_reader(json))))
            };
        return make_position(mode, QVX_TRY((fields_from_items<RectI32, std::int32_t, 4>(json, value, 1, "RectGeneric",
                                                                                           i32_reader(json)))));
    }
    return std::unexpected(json.invalid_type(value, "a WindowPosition"));
}

void write_window_position(JsonWriter& out, const WindowPosition& position)
{
    const auto write_rect = [&](std::string_view mode, const RectI32& rect) {
        out.key("mode");
        out.write_string(mode);
        out.key("left");
        out.write_int(rect.left);
        out.key("top");
        out.write_int(rect.top);
        out.key("right");
        out.write_int(rect.right);
        out.key("bottom");
        out.write_int(rect.bottom);
    };
    out.begin_object();
    // Each alternative writes its own mode name, which must match its entry in MODES, or the saved
    // position would not read back as the same kind.
    std::visit(support::Overloaded {
                   [&](const WindowPosition::Simulator& p) { write_rect("simulator", p.rect); },
                   [&](const WindowPosition::Os& p) { write_rect("os", p.rect); },
                   [&](const WindowPosition::Vr& p) {
                       out.key("mode");
                       out.write_string("vr");
                       out.key("width");
                       out.write_int(p.size.width);
                       out.key("height");
                       out.write_int(p.size.height);
                   },
               },
               position.value);
    out.end_object();
}

} // namespace qvxplugin::prefs
