// A screenshot of every dataref window kind, the command window (its Command and History
// tabs) and the watch window, in the palettes of X-Plane 11 and 12 and in Spanish, written
// under the build tree (<build>/screenshots/<look>/<window>.png) for a person to look at.
// Each is checked too: its texts in the widget dump, and a pixel of a button face, a field
// box or the watch panel against the colour the plug-in says it draws there.
#include "qvxplugin/tests/plugin_windows_fixture.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qvxplugin_testing {
namespace {

using simhost::DumpedWidget;

// One look the whole test runs under. `name` serves twice: as the screenshot subfolder and,
// without its hyphens, as the test's name suffix, so it must be unique among the looks.
struct Look {
    const char* name;
    int xplane_version;
    int language;
    bool spanish() const { return language == 5; }
};

// What one window shows in English and in Spanish, and the kind of widget whose colour a
// pixel probe checks.
struct Shot {
    // The base name of the picture, to which `shot_path` adds the folder and `.png`. The value
    // "command" is also compared in the loop to keep that window open.
    const char* file;
    const char* record;
    const char* title_en;
    const char* title_es;
    // Each text must equal a widget's whole text, leading spaces included; a part of a longer text
    // does not count. Texts that stay the same in Spanish are listed twice.
    std::vector<std::pair<const char*, const char*>> texts; // English, Spanish
    const char* probed_kind;
};

// Given to the host as its scene colour, so that the pixel check on the watch panel at the end of
// the test can compute what shows through.
constexpr std::array<float, 3> SCENE { 0.3f, 0.5f, 0.3f };

class PluginScreenshots : public PluginWindowsTest, public ::testing::WithParamInterface<Look> {
protected:
    PluginScreenshots()
    {
        // Set in the constructor because GoogleTest runs it before `SetUp`. The test later expects
        // one watch line for each entry, so entries can be added here without changing a count.
        watch_list = { "sim/aircraft/view/acf_tailnum", "simhost/fixture/double", "simhost/fixture/float_array",
                       "simhost/fixture/float",         "sim/operation/pause_toggle", "sim/cockpit/autopilot/heading" };
    }

    simhost::HostConfig config() override
    {
        auto c = PluginWindowsTest::config();
        c.xplane_version = GetParam().xplane_version;
        c.language = GetParam().language;
        c.display.scene_color = SCENE;
        return c;
    }

    std::filesystem::path shot_path(std::string_view file) const
    {
        auto folder = simhost::testing::binary_dir() / "screenshots" / GetParam().name;
        std::filesystem::create_directories(folder);
        return folder / (std::string(file) + ".png");
    }

    const char* text(const std::pair<const char*, const char*>& both) const
    {
        return GetParam().spanish() ? both.second : both.first;
    }

    // The widgets of the window whose title starts with `title`.
    std::vector<DumpedWidget> widgets_of(std::string_view title)
    {
        // A dumped widget is tied to its window by the window's four edges, not by title, so two
        // open windows with the same rectangle would have their widgets mixed. With no matching
        // window the result is empty.
        std::vector<DumpedWidget> out;
        auto rect = window_titled(title);
        if (!rect)
            return out;
        for (auto& w : simhost::parse_widget_dump(dump()))
            if (w.window_left == rect->left && w.window_top == rect->top && w.window_right == rect->right
                && w.window_bottom == rect->bottom)
                out.push_back(std::move(w));
        return out;
    }

    // The first widget of the kind is drawn in its colour, 4 pixels in from its left edge.
    void probe(const std::vector<DumpedWidget>& widgets, std::string_view kind, const std::string& dumped)
    {
        // Points into the caller's vector, which must outlive the call. The `!w` test keeps the
        // first match. A failed assertion here leaves only this helper, so the caller still goes
        // on to save its screenshot.
        const DumpedWidget* w = nullptr;
        for (const auto& candidate : widgets)
            if (candidate.kind == kind && !w)
                w = &candidate;
        ASSERT_TRUE(w) << "no " << kind << " in\n" << dumped;
        const auto colour = colour_of(dumped, *w);
        ASSERT_TRUE(colour) << dumped;
        // The pixel is near the left edge at mid-height: a widget with left 100, top 300 and
        // bottom 280 is probed at 104, 290.
        const std::string step = "expect-pixel " + std::to_string(w->left + 4) + " "
            + std::to_string((w->top + w->bottom) / 2) + " " + byte((*colour)[0]) + " " + byte((*colour)[1]) + " "
            + byte((*colour)[2]) + " 4";
        // The message after `<<` is evaluated only when the check fails, so `error()` is not
        // called on a successful result.
        auto probed = simhost::run_step(*host, step);
        EXPECT_TRUE(probed) << kind << ": " << probed.error().full();
    }

    // The colour column of the widget's line in the dump (the parsed record keeps none).
    static std::optional<std::array<float, 3>> colour_of(const std::string& dumped, const DumpedWidget& w)
    {
        // The tabs around the kind and after the last edge make the match exact: without the
        // closing tab, a bottom edge of 28 would also match 280. The colour is read from the text
        // right after this key, and fewer than three numbers gives no value.
        const std::string rect = std::to_string(w.left) + " " + std::to_string(w.top) + " " + std::to_string(w.right)
            + " " + std::to_string(w.bottom) + "\t";
        const std::string key = "\t" + w.kind + "\t" + rect;
        auto at = dumped.find(key);
        if (at == std::string::npos)
            return std::nullopt;
        std::array<float, 3> c {};
        if (std::sscanf(dumped.c_str() + at + key.size(), "%f %f %f", &c[0], &c[1], &c[2]) != 3)
            return std::nullopt;
        return c;
    }
    // Rounds to the nearest byte rather than cutting off: 0.25 gives 63.75 and so 64. Channels are
    // expected in 0 to 1, as nothing clamps them.
    static std::string byte(float channel) { return std::to_string(static_cast<int>(std::lround(channel * 255.0f))); }

    // Records the script's error itself and also returns the outcome, so that a caller can wrap it
    // in `ASSERT_TRUE` and stop the test.
    bool run_steps(std::string_view name, const std::string& steps)
    {
        std::istringstream script(steps);
        auto ran = simhost::run_script(*host, script, name);
        EXPECT_TRUE(ran) << ran.error().full();
        return ran.has_value();
    }

    // Closes every window whose title has this prefix, then runs two frames. A window without a
    // title counts as having an empty one.
    void close(std::string_view title)
    {
        for (auto window : simhost::display::windows())
            if (simhost::display::window_title(window).value_or("").starts_with(title))
                simhost::display::user_close(window);
        host->run_frames(2);
    }
};

TEST_P(PluginScreenshots, EveryWindowIsShotWithItsTextsAndColours)
{
    // The command must have been found before its window is opened, and the tail number must be
    // set before the bytes window is checked for N12345.
    ASSERT_TRUE(run_steps("scan.txt", "wait-log 600 Found command with name sim/operation/pause_toggle\n"
                                      "set-dataref sim/aircraft/view/acf_tailnum N12345\nframes 2\n"));
    // Order matters: titles are matched by prefix, so "Dataref float" would also fit "Dataref
    // float_array_10", which is closed by then. The command comes last and expects "Active:
    // Never", which holds only before the activation further down.
    const std::vector<Shot> shots = {
        { "dataref-scalar", "simhost/fixture/double", "Dataref double", "Dataref double",
          { { "Value: 2.25", "Valor: 2.25" }, { "writable double", "double escribible" }, { "Value", "Valor" } },
          "text field" },
        { "dataref-array", "simhost/fixture/float_array_10", "Dataref float_array_10", "Dataref float_array_10",
          { { "  0:", "  0:" }, { "  9:", "  9:" }, { "writable float[10]", "float[10] escribible" } },
          "text field" },
        { "dataref-bytes", "sim/aircraft/view/acf_tailnum", "Dataref acf_tailnum", "Dataref acf_tailnum",
          { { "N12345", "N12345" }, { "writable data[40]", "data[40] escribible" } },
          "text field" },
        { "dataref-deprecated", "sim/cockpit/autopilot/heading", "Dataref heading", "Dataref heading",
          { { "Load all deprecated datarefs", "Load all deprecated datarefs" }, { "Value", "Valor" } },
          "button" },
        { "dataref-withheld", "simhost/fixture/float", "Dataref float", "Dataref float",
          { { "Load value", "Load value" }, { "Value", "Value" } },
          "button" },
        { "command", "sim/operation/pause_toggle", "Command pause_toggle", "Comando pause_toggle",
          { { "Activate once", "Activar una vez" }, { "Activate while held", "Mantener para activar" },
            { "Active: Never", "Activo: nunca" } },
          "button" },
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.file);
        open(shot.record);
        host->run_frames(2);
        const char* title = GetParam().spanish() ? shot.title_es : shot.title_en;
        ASSERT_TRUE(window_titled(title)) << host->log_text();
        // No frames run between this dump and the one `widgets_of` takes, so the rectangles agree
        // when `probe` looks up the colour in this text.
        const std::string dumped = dump();
        const auto widgets = widgets_of(title);
        for (const auto& both : shot.texts) {
            bool found = false;
            for (const auto& w : widgets)
                found = found || w.text == text(both);
            EXPECT_TRUE(found) << "\"" << text(both) << "\" in\n" << dumped;
        }
        probe(widgets, shot.probed_kind, dumped);
        ASSERT_TRUE(simhost::display::save_screenshot(shot_path(shot.file)));
        // The command window stays open for the History steps below.
        if (std::string_view(shot.file) != "command")
            close(title);
    }

    // The command window again, on its History tab after one activation.
    const char* command = GetParam().spanish() ? "Comando pause_toggle" : "Command pause_toggle";
    const std::string history = GetParam().spanish() ? "Historial (1)" : "History (1)";
    const std::string in = std::string("in \"") + command + "\" ";
    // The tab's label carries the number of activations, so clicking "History (1)" works only once
    // the first click has been counted. Each step names the window by its title, as in:
    // click-widget in "Command pause_toggle" Activate once.
    ASSERT_TRUE(run_steps("history.txt", "click-widget " + in + (GetParam().spanish() ? "Activar una vez" : "Activate once")
                                             + "\nframes 2\nclick-widget " + in + history + "\nframes 2\n"
                                             + "expect-text " + in + "sim/operation/pause_toggle\n"));
    ASSERT_TRUE(simhost::display::save_screenshot(shot_path("command-history")));
    close(command);

    // The watch window alone: the scene shows through its panel, right of the logo.
    const auto watch = window_titled("Quorvex");
    ASSERT_TRUE(watch);
    const auto widgets = widgets_of("Quorvex");
    std::size_t lines = 0;
    // Adds one for each widget of that kind, as true converts to 1.
    for (const auto& w : widgets)
        lines += w.kind == "watch line";
    EXPECT_EQ(lines, watch_list.size()) << dump();
    // Window coordinates grow upwards, so this is 12 pixels in from the right edge and 8 below the
    // top.
    const int x = watch->right - 12, y = watch->top - 8;
    // Half of each scene channel is expected, as under a half-transparent black panel: 0.3, 0.5,
    // 0.3 becomes 0.15, 0.25, 0.15, or bytes 38, 64, 38.
    ASSERT_TRUE(run_steps("watch.txt", "move 1200 40\nframes 2\nexpect-pixel " + std::to_string(x) + " " + std::to_string(y)
                                           + " " + byte(SCENE[0] / 2) + " " + byte(SCENE[1] / 2) + " "
                                           + byte(SCENE[2] / 2) + " 3\n"));
    ASSERT_TRUE(simhost::display::save_screenshot(shot_path("watch")));
}

INSTANTIATE_TEST_SUITE_P(Looks, PluginScreenshots,
                         ::testing::Values(Look { "xp12-en", 12100, 0 }, Look { "xp11-en", 11550, 0 },
                                           Look { "xp12-es", 12100, 5 }),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "xp12-en" becomes "xp12en"; the folder keeps its hyphen.
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace qvxplugin_testing
