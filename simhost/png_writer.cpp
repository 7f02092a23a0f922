/*
 * Checks a block of RGB pixels against its stated size, then drives libpng to write it to a file,
 * turning each failure it detects into a short text. The order matters: arguments, file, libpng
 * structs and row table come first, then the jump target, then the writing calls.
 */
#include "simhost/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace simhost {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::string write_png_rgb(const std::filesystem::path& path, int width, int height,
                          std::span<const std::uint8_t> rgb)
{
    if (width <= 0 || height <= 0)
        return "empty image";
    auto row_bytes = static_cast<std::size_t>(width) * 3;
    if (rgb.size() < row_bytes * static_cast<std::size_t>(height))
        return "image data shorter than its size";
    // From here on the unique_ptr closes the file on every return, including the one reached by
    // longjmp.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return "cannot open the file for writing";

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return "cannot create the PNG writer";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "cannot create the PNG writer";
    }
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = rgb.data() + row_bytes * static_cast<std::size_t>(y);

    // libpng reports failures by longjmp; nothing with a destructor is created below.
    if (setjmp(png_jmpbuf(png))) {
        // Neither pointer changes between setjmp and the writing calls, so both still hold defined
        // values after a jump.
        png_destroy_write_struct(&png, &info);
        return "libpng failed while writing";
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Some bytes may still sit in stdio's buffer, so a full disk can show up only here.
    if (std::fflush(file.get()) != 0)
        return "cannot write the file";
    return {};
}

} // namespace simhost
