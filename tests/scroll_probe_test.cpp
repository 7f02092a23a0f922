// The scroll probe inside the substitute host with real OpenGL: a 300-high scroll container
// over 500 pixels of coloured bands lets nothing of them show outside itself, scrolled or
// not, also with the viewport's origin away from (0, 0) and at a UI scale of 1.5.
#include "simhost/display.h"
#include "simhost/testing/host_test.h"
#include "tests/scroll_probe/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ostream>
#include <string>

namespace scroll_probe {
namespace {

using namespace simhost::testing;
using Rgb = std::array<unsigned char, 3>;

const std::filesystem::path SCROLL_PROBE = QUORVEX_SCROLL_PROBE;

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

// Which band's colour the pixel has, if any.
std::optional<std::size_t> band_of(const Rgb& pixel)
{
    for (std::size_t i = 0; i < layout::BANDS.size(); ++i)
        if (near(pixel, layout::BANDS[i], 40))
            return i;
    return std::nullopt;
}

struct View {
    const char* name;
    int viewport_x, viewport_y;
    float pixels_per_boxel;
    friend void PrintTo(const View& v, std::ostream* os) { *os << v.name; }
};

class ScrollClip : public HostFixture, public ::testing::WithParamInterface<View> {
protected:
    Rgb pixel(int x, int y) { return simhost::display::pixel(x, y).value_or(Rgb {}); }

    // Every band pixel in a 100-boxel frame around the container, outside it, as text.
    std::string bands_outside()
    {
        const auto& c = layout::CONTAINER;
        std::string found;
        for (int y = c.bottom - 100; y < c.top + 100; ++y)
            for (int x = c.left - 100; x < c.right + 100; ++x) {
                const bool inside = c.left <= x && x < c.right && c.bottom <= y && y < c.top;
                if (inside)
                    continue;
                if (auto band = band_of(pixel(x, y)); band && found.size() < 200)
                    found += "band " + std::to_string(*band) + " at " + std::to_string(x) + "," +
                             std::to_string(y) + "; ";
            }
        return found;
    }

    // The band shown at a height inside the container, in its middle column.
    std::optional<std::size_t> band_at(int y)
    {
        const auto& c = layout::CONTAINER;
        return band_of(pixel((c.left + c.right - 10) / 2, y));
    }
};

TEST_P(ScrollClip, NothingShowsOutsideTheContainer)
{
    simhost::HostConfig config = test_config(true);
    config.display.viewport_x = GetParam().viewport_x;
    config.display.viewport_y = GetParam().viewport_y;
    config.display.pixels_per_boxel = GetParam().pixels_per_boxel;
    ASSERT_TRUE(simhost::write_pixel_multiplier(sample_xplane(), GetParam().pixels_per_boxel));
    start_host(std::move(config));
    auto loaded = host->load_plugin(SCROLL_PROBE);
    ASSERT_TRUE(loaded) << loaded.error().full();
    ASSERT_EQ(host->plugin_identity(*loaded)->start_result, 1) << host->log_text();
    host->run_frames(3);
    EXPECT_TRUE(simhost::display::save_screenshot(test_folder() / "top.png"));

    const auto& c = layout::CONTAINER;
    // Unscrolled: the first three bands, the last two clipped below.
    EXPECT_EQ(band_at(c.top - 50), 0u);
    EXPECT_EQ(band_at(c.top - 150), 1u);
    EXPECT_EQ(band_at(c.top - 250), 2u);
    EXPECT_EQ(bands_outside(), "");

    // Wheel down 3 clicks: 24 pixels; then to the end, 200: the first two bands go above.
    simhost::display::wheel((c.left + c.right) / 2, (c.top + c.bottom) / 2, -3);
    host->run_frames(2);
    EXPECT_EQ(band_at(c.top - 70), 0u);
    EXPECT_EQ(band_at(c.top - 80), 1u);
    EXPECT_EQ(bands_outside(), "");

    simhost::display::wheel((c.left + c.right) / 2, (c.top + c.bottom) / 2, -30);
    host->run_frames(2);
    EXPECT_TRUE(simhost::display::save_screenshot(test_folder() / "end.png"));
    EXPECT_EQ(band_at(c.top - 50), 2u);
    EXPECT_EQ(band_at(c.top - 150), 3u);
    EXPECT_EQ(band_at(c.top - 250), 4u);
    EXPECT_EQ(bands_outside(), "");

    // The bar's thumb sits at the bottom of its strip, in the thumb colour rather than a band.
    EXPECT_FALSE(band_of(pixel(c.right - 5, c.bottom + 10)).has_value());
}

INSTANTIATE_TEST_SUITE_P(Views, ScrollClip,
                         ::testing::Values(View { "Origin0", 0, 0, 1.0f }, View { "Origin120x70", 120, 70, 1.0f },
                                           View { "Scale150Origin120x70", 120, 70, 1.5f }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace scroll_probe
