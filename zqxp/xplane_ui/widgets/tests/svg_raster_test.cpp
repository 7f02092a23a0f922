// SVG documents rasterised into straight RGBA at their natural size.
#include "zqxp/xplane_ui/widgets/svg_raster.h"

#include <gtest/gtest.h>

#include <array>

namespace zqxp::xplane_ui::widgets {
namespace {

std::array<int, 4> pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y)
{
    // Rows are stored one after another without padding, four bytes a pixel: (2, 2) in an image 20
    // wide starts at (2 * 20 + 2) * 4 = 168. The channels are returned as int so that a failure
    // prints numbers and not characters.
    const std::uint8_t* p = &image.pixels.at((y * image.width + x) * 4);
    return { p[0], p[1], p[2], p[3] };
}

TEST(SvgRaster, SizeComesFromTheDocumentOrItsViewBox)
{
    struct Case {
        const char* name;
        const char* svg;
        std::uint32_t width, height;
    };
    // View box sizes go to the nearest whole number, 12.5 to 13 and 7.4 to 7. A size that would
    // round to 0 is held at 1, so there is at least one pixel.
    const Case cases[] = {
        { "pixels", R"(<svg xmlns="http://www.w3.org/2000/svg" width="2080" height="256"/>)", 2080, 256 },
        { "view box rounded", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12.5 7.4"/>)", 13, 7 },
        { "tiny view box", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 0.2 0.3"/>)", 1, 1 },
        { "no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = rasterise_svg(c.svg);
        ASSERT_TRUE(image) << image.error().full();
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // The cast makes the whole product run in size_t.
        EXPECT_EQ(image->pixels.size(), std::size_t(c.width) * c.height * 4);
    }
}

TEST(SvgRaster, TranslucentColourComesOutStraightNotPremultiplied)
{
    auto image = rasterise_svg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
        <rect x="0" y="0" width="10" height="5" fill="#ff8000" fill-opacity="0.5"/>
        <rect x="10" y="5" width="10" height="5" fill="#0000ff"/></svg>)");
    ASSERT_TRUE(image) << image.error().full();
    // Lies inside the half-transparent rectangle. Premultiplied bytes would read about 128, 64, 0,
    // 128 here; the tolerances allow for rounding in the alpha and in the way back to straight
    // colour.
    auto top_left = pixel(*image, 2, 2);
    EXPECT_NEAR(top_left[0], 255, 1);
    EXPECT_NEAR(top_left[1], 128, 2);
    EXPECT_EQ(top_left[2], 0);
    EXPECT_NEAR(top_left[3], 128, 1);
    EXPECT_EQ(pixel(*image, 15, 7), (std::array<int, 4> { 0, 0, 255, 255 })); // rows run from the top
    // Neither rectangle covers this point, so it stays fully transparent with its colour at 0.
    EXPECT_EQ(pixel(*image, 15, 2), (std::array<int, 4> { 0, 0, 0, 0 }));
}

TEST(SvgRaster, MalformedDocumentGivesTheParsersError)
{
    // The last one is well-formed XML with the wrong root element, so a check of the syntax alone
    // would let it through.
    for (const char* svg : { "", "<svg", "not xml at all", "<html/>" }) {
        SCOPED_TRACE(svg);
        auto image = rasterise_svg(svg);
        // Has to stop this test on failure, because the error may only be read when there is no
        // image.
        ASSERT_FALSE(image);
        EXPECT_FALSE(image.error().message().empty());
    }
}

} // namespace
} // namespace zqxp::xplane_ui::widgets
