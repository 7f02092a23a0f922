// The JSON form of a window's saved place and of the rectangle and size it is made of.
//
// Written as one flat object, the tag first and the payload's members after it:
//
//     {"mode": "simulator", "left": 100, "top": 700, "right": 600, "bottom": 300}
//     {"mode": "vr", "width": 400, "height": 300}
//
// Reading accepts more than is written, so that a position saved by another build, or edited
// by hand, still reads: "mode" may stand anywhere in the object and members that belong to
// no field are ignored (every field is required, none may appear twice); the array form
// ["os", 10, 20, 30, 40] reads too, and a lone rectangle or size may be an array of its four
// or two integers. Rectangle edges are signed 32-bit integers, sizes unsigned ones; a
// number outside that range, or with a fraction, is an error.
#pragma once

#include "qvxplugin/prefs/json.h"
#include "zqxp/xplane_ui/window_position.h"

namespace qvxplugin::prefs {

[[nodiscard]] support::Result<zqxp::xplane_ui::WindowPosition> read_window_position(const JsonDecoder& json,
                                                                                    const JsonValue& value);
[[nodiscard]] support::Result<zqgeometry::geometry::RectI32> read_rect(const JsonDecoder& json, const JsonValue& value);
[[nodiscard]] support::Result<zqgeometry::geometry::SizeU32> read_size(const JsonDecoder& json, const JsonValue& value);

void write_window_position(JsonWriter& out, const zqxp::xplane_ui::WindowPosition& position);

} // namespace qvxplugin::prefs
