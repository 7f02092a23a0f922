// Rectangles in global boxels (y up) and the host's window decoration around the client
// rectangle: what a point on a window hits.
#pragma once

#include "simhost/display/windows.h"

#include <optional>

namespace simhost::display {

inline int width(const Rect& r) { return r.right - r.left; }
inline int height(const Rect& r) { return r.top - r.bottom; }

// Half-open: the left and bottom edges are inside, the right and top ones are not.
inline bool contains(const Rect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.bottom && y < r.top;
}

// Keeps the top-left corner and takes the size.
inline Rect resized(const Rect& r, int w, int h) { return { r.left, r.top, r.left + w, r.top - h }; }

bool has_host_frame(const Window& w);
bool has_resize_grips(const Window& w);
// The window with its decoration: what input hits and what the frame covers.
Rect outer_rect(const Window& w);
Rect close_box_of(const Window& w);

// What a press started, so that drags and the release go where the press went.
enum class Grab { None, Client, Move, Resize, Close };

// Where a point falls on a window, and for a resize which edges it grips.
struct Hit {
    Grab grab = Grab::None;
    bool left = false, right = false, top = false, bottom = false;
};

// Nullopt outside the window and its decoration.
std::optional<Hit> hit(const Window& w, int x, int y);

} // namespace simhost::display
