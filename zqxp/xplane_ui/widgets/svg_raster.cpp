/*
 * Parses SVG text with librsvg, settles a whole pixel size, draws the document onto a Cairo
 * surface of that size and converts the result to straight RGBA bytes. The library objects sit in
 * unique_ptrs with their own deleters, so each early error return releases what was made before
 * it.
 */
#include "zqxp/xplane_ui/widgets/svg_raster.h"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace zqxp::xplane_ui::widgets {
namespace {

// librsvg brings GLib, whose process-wide state (the type system, worker threads) is not made
// to be unloaded, and the host unloads a plug-in, with the libraries only it needed, when it
// reloads plug-ins. So loading the code that draws SVG pins librsvg, and with it GLib, in the
// process for good; a reloaded plug-in finds them as they were.
[[gnu::constructor]] void keep_librsvg_loaded()
{
    // RTLD_NOLOAD loads nothing: it finds the library already in the process, and RTLD_NODELETE
    // then keeps it there.
    dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};

support::Error take_error(GError* error, const char* fallback)
{
    // The text is copied out first because it belongs to the GError freed below. A null error or
    // message gives the fallback.
    std::string message = error && error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return support::Error(std::move(message));
}

std::uint32_t whole_pixels(double size)
{
    // Caught before the cast, since converting NaN or infinity to an integer is undefined. 0.4
    // gives 1, 2.5 gives 3, and the cap of 1e9 fits 32 bits.
    if (!std::isfinite(size) || size < 1.0)
        return 1;
    return static_cast<std::uint32_t>(std::min(std::round(size), 1e9));
}

} // namespace

support::Result<RgbaImage> rasterise_svg(std::string_view svg)
{
    // GLib wants an error pointer that starts null. The render call below can use it again because
    // a successful parse leaves it unset.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle)
        return std::unexpected(take_error(error, "The SVG document could not be read"));

    double width = 0;
    double height = 0;
    // Fails when the size has no pixel value of its own, as with a width in percent. If there is
    // no view box either, the sizes stay 0 and whole_pixels makes the image 1x1.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
        RsvgLength w {}, h {};
        RsvgRectangle view_box {};
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &has_width, &w, &has_height, &h, &has_view_box,
                                             &view_box);
        if (has_view_box) {
            width = view_box.width;
            height = view_box.height;
        }
    }
    RgbaImage image;
    image.width = whole_pixels(width);
    image.height = whole_pixels(height);

    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(std::min<std::uint32_t>(image.width, 1u << 30)),
        static_cast<int>(std::min<std::uint32_t>(image.height, 1u << 30))));
    // Cairo returns an error surface rather than null, so only its status tells that the size was
    // refused or memory ran out.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return support::make_error("An image of " + std::to_string(image.width) + "x" +
                                   std::to_string(image.height) + " pixels cannot be made: " +
                                   cairo_status_to_string(cairo_surface_status(surface.get())));
    {
        // The inner scope destroys the drawing context before the pixels are read.
        std::unique_ptr<cairo_t, ContextDeleter> cairo(cairo_create(surface.get()));
        const RsvgRectangle viewport { 0, 0, static_cast<double>(image.width), static_cast<double>(image.height) };
        if (!rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error))
            return std::unexpected(take_error(error, "The SVG document could not be drawn"));
    }
    // Cairo requires a flush before its pixel memory is read directly, or pending drawing could be
    // missing.
    cairo_surface_flush(surface.get());

    // Cairo keeps 32-bit native-endian ARGB words with premultiplied colour; textures want
    // straight red, green, blue, alpha bytes.
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // The distance between rows is Cairo's to choose, so rows are found by stride and not by width
    // times 4.
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
    image.pixels.resize(std::size_t(image.width) * image.height * 4);
    for (std::size_t y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (std::size_t x = 0; x < image.width; ++x) {
            const std::uint32_t argb = row[x];
            const std::uint32_t a = argb >> 24;
            std::uint8_t* out = &image.pixels[(y * image.width + x) * 4];
            // Fully transparent pixels have no colour to recover, and the division below would be
            // by zero.
            if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            // Undoes the premultiplication, rounding to nearest: c = 64 with a = 128 gives (16320
            // + 64) / 128 = 128. The limit of 255 holds a colour that exceeds its alpha.
            auto straight = [a](std::uint32_t c) {
                return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            // Shifting the whole word, not picking bytes from memory, gives the right channel on
            // either byte order.
            out[0] = straight((argb >> 16) & 0xFF);
            out[1] = straight((argb >> 8) & 0xFF);
            out[2] = straight(argb & 0xFF);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

} // namespace zqxp::xplane_ui::widgets
