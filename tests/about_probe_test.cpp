// The About window inside the substitute host with real OpenGL, opened by the About probe:
// its title and parts, pixels inside the logo, which keys close it (never from inside its
// own callback), and the link button starting xdg-open with the exact address.
#include "simhost/display.h"
#include "simhost/testing/host_test.h"
#include "tests/about_probe/info.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace about_probe {
namespace {

using namespace simhost::testing;
using Rgb = std::array<unsigned char, 3>;
namespace display = simhost::display;

const std::filesystem::path ABOUT_PROBE = QUORVEX_ABOUT_PROBE;

// The host's fill behind a decorated window's content.
constexpr Rgb BACKGROUND { 54, 62, 74 };

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

Rgb pixel(int x, int y) { return display::pixel(x, y).value_or(Rgb {}); }

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class AboutHost : public HostFixture {
protected:
    void open()
    {
        start_host(test_config(true));
        auto loaded = host->load_plugin(ABOUT_PROBE);
        ASSERT_TRUE(loaded) << loaded.error().full();
        ASSERT_EQ(host->plugin_identity(*loaded)->start_result, 1) << host->log_text();
        host->run_frames(3);
        ASSERT_EQ(display::windows().size(), 1u);
        window = display::windows().front();
    }

    // The parts' rectangles the probe logged.
    std::map<std::string, Box> parts() const
    {
        std::map<std::string, Box> found;
        std::istringstream log(host->log_text());
        std::string line;
        while (std::getline(log, line)) {
            const auto at = line.find("About part ");
            if (at == std::string::npos)
                continue;
            std::istringstream fields(line.substr(at + 11));
            std::string name;
            Box b;
            fields >> name >> b.left >> b.top >> b.right >> b.bottom;
            found[name] = b;
        }
        return found;
    }

    // Pixels in the box that are not the window's background.
    static int ink(const Box& b)
    {
        int n = 0;
        for (int y = b.bottom; y < b.top; ++y)
            for (int x = b.left; x < b.right; ++x)
                n += !near(pixel(x, y), BACKGROUND, 12);
        return n;
    }

    XPLMWindowID window = nullptr;
};

TEST_F(AboutHost, ShowsItsTitleItsPartsAndTheSkelvaneLogo)
{
    open();
    EXPECT_EQ(display::window_title(window), "About Quorvex");
    EXPECT_TRUE(display::save_screenshot(test_folder() / "about.png"));

    const auto found = parts();
    const Box* above = nullptr;
    for (std::string_view name : info::PARTS) {
        SCOPED_TRACE(std::string(name));
        auto it = found.find(std::string(name));
        ASSERT_NE(it, found.end()) << host->log_text();
        const Box& b = it->second;
        EXPECT_GT(ink(b), name == "bar" ? 0 : 30);
        if (above) {
            EXPECT_LE(b.top, above->bottom - 10) << "10 pixels below the part above";
        }
        above = &b;
    }
    // Name and version, copyright and link are centred; the bar, the invitation and the
    // panel stretch across the column.
    const Box& name = found.at("name");
    const Box& bar = found.at("bar");
    const Box& promotion = found.at("promotion");
    EXPECT_NEAR((name.left + name.right) / 2.0, (bar.left + bar.right) / 2.0, 1.0);
    EXPECT_EQ(found.at("invitation").left, bar.left);
    EXPECT_EQ(promotion.right, bar.right);

    // The 200 x 200 logo heads the panel, centred: a dark square, an amber diamond, a white core.
    const int logo_left = (promotion.left + promotion.right) / 2 - 100;
    const int logo_top = promotion.top;
    EXPECT_TRUE(near(pixel(logo_left + 20, logo_top - 20), Rgb { 23, 50, 77 }, 6)) << "square";
    EXPECT_TRUE(near(pixel(logo_left + 100, logo_top - 50), Rgb { 242, 159, 5 }, 6)) << "diamond";
    EXPECT_TRUE(near(pixel(logo_left + 100, logo_top - 100), Rgb { 255, 255, 255 }, 6)) << "core";
    EXPECT_TRUE(near(pixel(logo_left + 2, logo_top - 2), BACKGROUND, 12)) << "rounded corner";
}

TEST_F(AboutHost, OnlyControlWClosesItAtTheNextFrame)
{
    struct Case {
        const char* name;
        int flags;
        bool closes;
    };
    const Case cases[] {
        { "Control+W", xplm_ControlFlag, true },
        { "Control+Shift+W", xplm_ControlFlag | xplm_ShiftFlag, false },
        { "Option+W", xplm_OptionAltFlag, false },
        { "W", 0, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        open();
        ASSERT_EQ(display::keyboard_focus(), window);
        display::press_key('w', 0x57, k.flags);
        // Hidden at once, still there: nothing is destroyed inside the key callback.
        EXPECT_EQ(XPLMGetWindowIsVisible(window), k.closes ? 0 : 1);
        EXPECT_EQ(display::windows().size(), 1u);
        host->run_frames(2);
        EXPECT_EQ(display::windows().size(), k.closes ? 0u : 1u);
        EXPECT_EQ(count_of(host->log_text(), "About window closed"), k.closes ? 1 : 0);
    }
}

TEST_F(AboutHost, TheLinkButtonStartsXdgOpenWithTheExactAddress)
{
    // A stub xdg-open first on PATH, writing its arguments one per line.
    const std::filesystem::path bin = test_folder() / "bin";
    const std::filesystem::path seen = test_folder() / "xdg-open-arguments.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream stub(bin / "xdg-open");
        stub << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << seen.string() << ".part'\n"
             << "mv '" << seen.string() << ".part' '" << seen.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

    open();
    const Box link = parts().at("link");
    display::click((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    auto waited = host->run_until([&] { return std::filesystem::exists(seen); }, 600, "xdg-open to run");
    ::setenv("PATH", old_path.c_str(), 1);
    ASSERT_TRUE(waited) << waited.error().full();
    std::ifstream in(seen);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string(info::WEBSITE_URL) + "\n");
    EXPECT_EQ(display::windows().size(), 1u); // the window stays open
}

} // namespace
} // namespace about_probe
