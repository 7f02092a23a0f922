// Reading the drawn frames back: PNG screenshots and single pixels, of the desktop or of a
// popped-out or VR window's own framebuffer.
#include "simhost/display/drawing.h"
#include "simhost/display/geometry.h"
#include "simhost/display/setup.h"
#include "simhost/png_writer.h"

#include <cstdio>

namespace simhost::display {
namespace {

// Rows top first, as an image is stored.
std::vector<std::uint8_t> flipped(std::vector<std::uint8_t> rgb, int w, int h)
{
    // Three bytes a pixel with no padding between rows. Row y is swapped with row h - 1 - y up to
    // the middle: with h = 5, rows 0 and 4 then 1 and 3 change places and row 2 stays put.
    auto row = static_cast<std::size_t>(w) * 3;
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(rgb.begin() + static_cast<std::ptrdiff_t>(row * y),
                         rgb.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)),
                         rgb.begin() + static_cast<std::ptrdiff_t>(row * (h - 1 - y)));
    return rgb;
}

// Every failure returns false, but only a failed write prints a message; without OpenGL, without a
// valid target or with an empty read it stays silent. read_rgb takes a rectangle in framebuffer
// pixels and its rows come back bottom first, which is why they pass through flipped().
bool save_target(const render::Target& target, int x, int y, int w, int h,
                 const std::filesystem::path& path)
{
    if (!render::gl() || !target.valid())
        return false;
    auto rgb = target.read_rgb(x, y, w, h);
    if (rgb.empty())
        return false;
    std::string error = write_png_rgb(path, w, h, flipped(std::move(rgb), w, h));
    if (!error.empty()) {
        std::fprintf(stderr, "simhost: cannot write screenshot %s: %s\n", path.c_str(),
                     error.c_str());
        return false;
    }
    return true;
}

std::optional<std::array<unsigned char, 3>> read_pixel(const render::Target& target, int x, int y)
{
    if (!render::gl() || !target.valid())
        return std::nullopt;
    auto rgb = target.read_rgb(x, y, 1, 1);
    if (rgb.size() != 3)
        return std::nullopt;
    return std::array<unsigned char, 3> { rgb[0], rgb[1], rgb[2] };
}

} // namespace

bool save_screenshot(const std::filesystem::path& path)
{
    const Rect& d = config().desktop;
    return save_target(desktop_target(), config().viewport_x, config().viewport_y, to_pixels(width(d)),
                       to_pixels(height(d)), path);
}

std::optional<std::array<unsigned char, 3>> pixel(int x, int y)
{
    const Rect& d = config().desktop;
    // Checked in boxels before any conversion, so a point outside the desktop never becomes a
    // framebuffer coordinate.
    if (!contains(d, x, y))
        return std::nullopt;
    // Desktop rows count upwards from d.bottom, as GL's do, so y needs no flip here. At 2 pixels
    // per boxel, a boxel 10 to the right of d.left reads pixel floor(10.5 * 2) = 21, plus the
    // viewport's offset.
    return read_pixel(desktop_target(), config().viewport_x + pixel_of_boxel(x - d.left),
                      config().viewport_y + pixel_of_boxel(y - d.bottom));
}

bool save_window_screenshot(XPLMWindowID window, const std::filesystem::path& path)
{
    Window* w = find(window);
    // A window on the desktop is drawn into the desktop's framebuffer and has none of its own to
    // save.
    if (!w || w->on_desktop())
        return false;
    return save_target(w->target, 0, 0, w->target.width(), w->target.height(), path);
}

std::optional<std::array<unsigned char, 3>> window_pixel(XPLMWindowID window, int x, int y)
{
    Window* w = find(window);
    if (!w || w->on_desktop() || !w->target.valid())
        return std::nullopt;
    // Its framebuffer hangs from the window's top-left corner.
    int tx = pixel_of_boxel(x - w->rect.left);
    // The top edge is exclusive, so the highest boxel row is rect.top - 1. At scale 1 with a
    // target 100 pixels high, that row gives 100 - 1 - 0 = 99, the top row in GL's bottom-up
    // count.
    int ty = w->target.height() - 1 - pixel_of_boxel(w->rect.top - 1 - y);
    return read_pixel(w->target, tx, ty);
}

} // namespace simhost::display
