// The widgets probe inside the substitute host with real OpenGL: a screenshot of a text, a
// Primary button, a checked checkbox, an image and a text field holding more than it shows,
// with pixels probed against the palette of the host version, the text's measured width and
// the field's edge.
#include "simhost/display.h"
#include "simhost/testing/host_test.h"
#include "tests/widgets_probe/layout.h"
#include "zqxp/font/font.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <ostream>
#include <cstdlib>

namespace widgets_probe {
namespace {

using namespace simhost::testing;
using Rgb = std::array<unsigned char, 3>;

const std::filesystem::path WIDGETS_PROBE = QUORVEX_WIDGETS_PROBE;

// The host's fill behind a decorated window's content.
constexpr Rgb BACKGROUND { 54, 62, 74 };

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

struct Version {
    int xplane;
    Rgb button; // palette entry 4 of that version's palette
    friend void PrintTo(const Version& v, std::ostream* os) { *os << v.xplane; }
};

class WidgetsScreenshot : public HostFixture, public ::testing::WithParamInterface<Version> {};

TEST_P(WidgetsScreenshot, WidgetsDrawInTheirPlacesAndColours)
{
    simhost::HostConfig config = test_config(true);
    config.xplane_version = GetParam().xplane;
    start_host(std::move(config));
    auto loaded = host->load_plugin(WIDGETS_PROBE);
    ASSERT_TRUE(loaded) << loaded.error().full();
    ASSERT_EQ(host->plugin_identity(*loaded)->start_result, 1) << host->log_text();
    host->run_frames(2);
    EXPECT_TRUE(simhost::display::save_screenshot(test_folder() / "widgets.png"));
    auto pixel = [](int x, int y) { return simhost::display::pixel(x, y).value_or(Rgb {}); };

    // The button's face, left of its centred label.
    const layout::Box& button = layout::BUTTON_BOX;
    EXPECT_TRUE(near(pixel(button.left + 6, (button.top + button.bottom) / 2), GetParam().button, 2))
        << "button face";

    // The text's ink hangs below its top edge and is as wide as the font measures it.
    const layout::Box& text = layout::TEXT_BOX;
    int least = 1 << 30, greatest = -1, ink_above = 0, ink_below = 0;
    for (int y = text.bottom - 10; y < text.top + 10; ++y) {
        for (int x = text.left - 5; x < text.right; ++x) {
            if (near(pixel(x, y), BACKGROUND, 12))
                continue;
            // Pixel (x, y) covers boxels x..x+1 and y..y+1: at or above the top edge is above.
            (y >= text.top ? ink_above : ink_below)++;
            least = std::min(least, x);
            greatest = std::max(greatest, x);
        }
    }
    EXPECT_EQ(ink_above, 0);
    EXPECT_GT(ink_below, 50);
    auto font = zqxp::font::ZQXPFont::create(14, 1.0f);
    ASSERT_TRUE(font);
    const float measured = font->measure_string(layout::TEXT).width;
    EXPECT_NEAR(float(greatest - least + 1), measured, 1.0f) << "ink from " << least << " to " << greatest;

    // The checkbox: its box white (palette entry 35), the tick in entry 36 over it.
    const layout::Box& box = layout::CHECKBOX_BOX;
    const int box_bottom = (box.top + box.bottom - 16) / 2;
    const int box_left = box.left + 5;
    EXPECT_TRUE(near(pixel(box_left + 8, box_bottom + 1), Rgb { 255, 255, 255 }, 2)) << "checkbox box";
    EXPECT_TRUE(near(pixel(box_left + 10, box_bottom + 8), GetParam().button, 2)) << "tick";

    // The image, drawn at its natural size.
    const layout::Box& image = layout::IMAGE_BOX;
    EXPECT_TRUE(near(pixel((image.left + image.right) / 2, (image.top + image.bottom) / 2), Rgb { 224, 16, 32 }, 2))
        << "image";

    // The field's 70 "W"s, some 900 pixels of them, clipped to its box: ink up to near its
    // right edge, none beyond it, where the window shows its plain background.
    const layout::Box& field = layout::FIELD_BOX;
    const Rgb box_colour = pixel(field.left + 3, (field.top + field.bottom) / 2);
    int ink_inside = 0, ink_beyond = 0;
    for (int y = field.bottom + 2; y < field.top - 2; ++y) {
        for (int x = field.right - 30; x < field.right - 4; ++x)
            ink_inside += near(pixel(x, y), box_colour, 12) ? 0 : 1;
        for (int x = field.right + 1; x < layout::WINDOW.right - 10; ++x)
            ink_beyond += near(pixel(x, y), BACKGROUND, 12) ? 0 : 1;
    }
    EXPECT_GT(ink_inside, 20);
    EXPECT_EQ(ink_beyond, 0);

    // Nothing left bound, no error left set: the fixture fails on any report; say it here too.
    EXPECT_TRUE(host->reports().empty());

    // GLib, under librsvg, stays loaded when the plug-in goes: it is not made to be unloaded.
    host->unload_plugin(*loaded);
    void* rsvg = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(rsvg, nullptr);
    if (rsvg)
        dlclose(rsvg);
}

INSTANTIATE_TEST_SUITE_P(HostVersions, WidgetsScreenshot,
                         ::testing::Values(Version { 11500, { 0, 122, 186 } }, Version { 12000, { 2, 129, 179 } }),
                         [](const auto& info) { return std::to_string(info.param.xplane); });

} // namespace
} // namespace widgets_probe
