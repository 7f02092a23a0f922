// The host's window decoration (decoration 1, RoundRectangle) and resize grips, in boxels
// around the client rectangle, and what a point on them hits.
#include "simhost/display/geometry.h"

namespace simhost::display {

bool has_host_frame(const Window& w) { return w.decoration == xplm_WindowDecorationRoundRectangle; }

bool has_resize_grips(const Window& w)
{
    return w.decoration == xplm_WindowDecorationRoundRectangle ||
           w.decoration == xplm_WindowDecorationSelfDecoratedResizable;
}

// The host frame is tested first because such a window also has grips, and the second branch would
// leave out its title bar.
Rect outer_rect(const Window& w)
{
    if (has_host_frame(w))
        return { w.rect.left - FRAME_WIDTH, w.rect.top + TITLE_BAR_HEIGHT,
                 w.rect.right + FRAME_WIDTH, w.rect.bottom - FRAME_WIDTH };
    if (has_resize_grips(w))
        return { w.rect.left - FRAME_WIDTH, w.rect.top + FRAME_WIDTH, w.rect.right + FRAME_WIDTH,
                 w.rect.bottom - FRAME_WIDTH };
    return w.rect;
}

Rect close_box_of(const Window& w)
{
    int right = w.rect.right + FRAME_WIDTH - 4;
    // With y pointing up, the box is centred above the client area's top; an odd spare boxel ends
    // up above it.
    int bottom = w.rect.top + (TITLE_BAR_HEIGHT - CLOSE_BOX_SIZE) / 2;
    return { right - CLOSE_BOX_SIZE, bottom + CLOSE_BOX_SIZE, right, bottom };
}

std::optional<Hit> hit(const Window& w, int x, int y)
{
    if (!contains(outer_rect(w), x, y))
        return std::nullopt;
    if (contains(w.rect, x, y))
        return Hit { Grab::Client };
    // The close box lies inside the title bar, so it is tested before Move. The top TITLE_GRIP
    // boxels of the bar fall through to the resize grips.
    if (has_host_frame(w) && y >= w.rect.top) {
        if (contains(close_box_of(w), x, y))
            return Hit { Grab::Close };
        if (y < w.rect.top + TITLE_BAR_HEIGHT - TITLE_GRIP)
            return Hit { Grab::Move };
    }
    Hit grip { Grab::Resize };
    // Two edges can be set together: a point left of and below the client area grips the
    // bottom-left corner.
    grip.left = x < w.rect.left;
    grip.right = x >= w.rect.right;
    grip.bottom = y < w.rect.bottom;
    grip.top = y >= w.rect.top;
    return grip;
}

std::optional<Rect> close_box(XPLMWindowID window)
{
    Window* w = find(window);
    if (!w || !has_host_frame(*w))
        return std::nullopt;
    return close_box_of(*w);
}

} // namespace simhost::display
