// The search window of the test variant of the plug-in in the substitute host with OpenGL and
// an X server of the test's own (the window's clipboard), opened from a quorvex.json that
// saved it: the user's journeys by mouse and by keyboard, where it reopens after a stop, and
// screenshots with a selection and its bar in both palettes and in Spanish.
#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/testing/messages.h"
#include "qvxplugin/tests/intake_wait.h"
#include "simhost/display.h"
#include "simhost/scenario.h"
#include "simhost/testing/host_test.h"
#include "simhost/testing/x_server.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qvxplugin_testing {
namespace {

using namespace simhost::testing;
namespace display = simhost::display;
using qvxplugin::prefs::QVXPrefs;
using qvxplugin::prefs::QVXWindowPref;
using zqxp::xplane_ui::WindowPosition;
using Rgb = std::array<unsigned char, 3>;

const std::filesystem::path QUORVEX = QUORVEX_TESTING_XPL;

std::filesystem::path prefs_file() { return sample_xplane() / "Output" / "preferences" / "quorvex.json"; }

void write_prefs(const QVXPrefs& settings)
{
    std::filesystem::create_directories(prefs_file().parent_path());
    std::ofstream(prefs_file(), std::ios::binary | std::ios::trunc) << settings.to_json();
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

// What the system clipboard holds, as another program reads it.
std::string clipboard_text()
{
    std::string text;
    if (FILE* pipe = ::popen("xclip -selection clipboard -o 2>/dev/null", "r")) {
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

class SearchHost : public HostFixture {
protected:
    // The host (and the plug-in's clipboard with it) goes before the X server.
    void TearDown() override { host.reset(); }

    void start(QVXPrefs settings, int xplane_version = 12100, int language = xplm_Language_English)
    {
        ASSERT_TRUE(x.running()) << "Xvfb did not start";
        settings.debug_mode = settings.debug_trace = true;
        write_prefs(settings);
        auto config = test_config(/*opengl=*/true);
        config.xplane_version = xplane_version;
        config.language = language;
        start_host(config);
        auto loaded = host->load_plugin(QUORVEX);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
        ASSERT_EQ(host->plugin_identity(id)->start_result, 1) << host->log_text();
        wait_for_intake();
    }
    // The host's datarefs taken into the catalogue.
    void wait_for_intake()
    {
        host->run_frames(2);
        auto taken = qvxplugin_testing::wait_for_intake(*host);
        ASSERT_TRUE(taken.has_value()) << taken.error().full();
        host->run_frames(2);
    }
    static QVXPrefs one_window(QVXWindowPref window = {})
    {
        QVXPrefs settings;
        window.position = WindowPosition::Simulator { { 100, 760, 700, 360 } }; // its title bar on the screen too
        settings.windows = { window };
        return settings;
    }
    void step(const std::string& line)
    {
        auto done = simhost::run_step(*host, line);
        ASSERT_TRUE(done) << line << ": " << done.error().full() << "\n" << dump();
    }
    void type(std::string_view text)
    {
        for (char c : text)
            display::press_key(static_cast<unsigned char>(c), 0, 0);
        host->run_frames(1);
    }
    std::string search_title() const
    {
        for (auto window : display::windows()) {
            const auto title = display::window_title(window).value_or("");
            if (!title.starts_with("Dataref ") && !title.starts_with("Quorvex watch") && title.ends_with(")"))
                return title;
        }
        return "?";
    }
    // The search window's content rectangle (the first window opened).
    static simhost::display::Rect geometry() { return *display::window_geometry(display::windows().front()); }
    void click_search_field()
    {
        const auto g = geometry();
        display::click(g.left + 20, g.top - 14);
        host->run_frames(1);
    }
    std::string dump()
    {
        auto path = test_folder() / "widgets.txt";
        std::filesystem::remove(path);
        std::string text = path.string();
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, static_cast<int>(qvxplugin::testing::MSG_DUMP_WIDGETS),
                              text.data());
        std::ifstream in(path, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        return read.str();
    }
    std::vector<simhost::DumpedWidget> widgets() { return simhost::parse_widget_dump(dump()); }
    std::optional<simhost::DumpedWidget> widget(std::string_view kind, std::string_view text)
    {
        for (const auto& w : widgets())
            if (w.kind == kind && w.text == text)
                return w;
        return std::nullopt;
    }
    std::size_t lines_containing(std::string_view part)
    {
        std::size_t n = 0;
        for (const auto& w : widgets())
            if (w.kind == "result line" && w.text.find(part) != std::string::npos)
                ++n;
        return n;
    }
    // Whether a line shows the colour in the strip just above its bottom edge, under its
    // texts (some point of it, across the line). Widget rectangles are global.
    bool shows(const simhost::DumpedWidget& w, const Rgb& colour)
    {
        for (int x = w.left + 4; x < w.right - 2; x += 7)
            if (near(display::pixel(x, w.bottom + 1).value_or(Rgb {}), colour, 3))
                return true;
        return false;
    }

    XServer x;
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

TEST_F(SearchHost, SearchAndFilterByMouse)
{
    start(one_window());
    ASSERT_TRUE(search_title().starts_with("Quorvex (")) << search_title();
    click_search_field();
    type("simhost/fixture/");
    const std::string all = search_title();
    ASSERT_TRUE(all.starts_with("simhost/fixture/ (")) << all;
    const std::string count = all.substr(all.find('('));
    struct Step {
        const char* click;
        std::string title;
    };
    // A click steps the button to its next state: all -> dat -> com -> all.
    const Step steps[] = {
        { "all", "simhost/fixture/ " + count },
        { "dat", "simhost/fixture/ (0)" },
        { "com", "simhost/fixture/ " + count },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.click);
        step(std::string("click-widget ") + s.click);
        host->run_frames(1);
        EXPECT_EQ(search_title(), s.title);
    }
    EXPECT_TRUE(widget("button", "all")) << "back at the first state";
    EXPECT_GT(lines_containing("array"), 0u);
    click_search_field();
    display::press_key(0, 0x23); // End
    type(" -array");
    EXPECT_NE(search_title(), "simhost/fixture/ -array " + count);
    EXPECT_EQ(lines_containing("array"), 0u);
    EXPECT_GT(lines_containing("simhost/fixture/"), 0u);
}

TEST_F(SearchHost, TheUsersWay)
{
    std::filesystem::remove(sample_xplane() / "Resources" / "plugins" / "qvx_ignore.txt"); // the float is read
    start(one_window());
    click_search_field();
    type("fixture/float");
    display::press_key('\t', 0x09);
    display::press_key(31, 0x28); // Down
    host->run_frames(2);
    auto line = widget("result line", "simhost/fixture/float");
    ASSERT_TRUE(line) << dump();
    const Rgb focused { 2, 129, 179 }; // entry 24 of X-Plane 12's palette
    EXPECT_TRUE(shows(*line, focused)) << "the selected line with the list's focus";

    // '1' moves the focus to the bar's field, all of it selected, and types nothing.
    display::press_key('1', 0x31);
    host->run_frames(1);
    auto field = widget("DatarefEditField", "");
    ASSERT_TRUE(field) << dump();
    EXPECT_TRUE(field->focus);
    line = widget("result line", "simhost/fixture/float");
    EXPECT_TRUE(shows(*line, { 108, 117, 125 })) << "entry 26 once the list lost the focus";
    type("2.5"); // over the selected text: a typed '1' would have made it 12.5
    display::press_key(13, 0x0D);
    host->run_frames(2);
    step("expect-dataref simhost/fixture/float 2.5");

    step("click-widget Copy name");
    EXPECT_EQ(clipboard_text(), "simhost/fixture/float");
    step("click-widget Copy value");
    EXPECT_EQ(clipboard_text(), "2.5");

    // A click on the line gives the list the focus: Return opens the dataref's window, W
    // watches the record, which opens the watch window.
    const int x = (line->left + line->right) / 2, y = (line->top + line->bottom) / 2;
    display::click(x, y);
    display::press_key(13, 0x0D);
    host->run_frames(2);
    EXPECT_TRUE(display::window_titled("Dataref float")) << host->log_text();
    display::click(x, y);
    display::press_key('w', 0x57);
    host->run_frames(2);
    EXPECT_TRUE(display::window_titled("Quorvex watch (1)"));
}

// Space held on a command's line, as the desktop repeats the key: the host sees one Begin,
// its continues while held, and one End at the key's release, or when the list loses the
// focus while the key is still down.
TEST_F(SearchHost, SpaceHeldOnACommandLineBeginsItOnceAndEndsItOnce)
{
    QVXWindowPref window;
    window.search_term = "sim/operation/pause_toggle";
    window.datarefs_commands = qvxplugin::search::CommandDatarefFilterType::Command;
    start(one_window(window));
    std::array<int, 3> phases {};
    host->set_xplane_command_handler("sim/operation/pause_toggle", [&](XPLMCommandPhase phase) {
        ++phases[static_cast<std::size_t>(phase)];
        return 1;
    });
    auto line = widget("result line", "sim/operation/pause_toggle");
    ASSERT_TRUE(line) << dump();
    display::click((line->left + line->right) / 2, (line->top + line->bottom) / 2);

    display::hold_key(' ', 0x20);
    host->run_frames(60); // a second: the key repeats some 15 times
    EXPECT_EQ(phases[0], 1) << "one Begin however often the key repeats";
    EXPECT_GT(phases[1], 0) << "continued while held";
    EXPECT_EQ(phases[2], 0);
    display::release_key();
    host->run_frames(1);
    EXPECT_EQ(phases[2], 1);

    display::hold_key(' ', 0x20);
    host->run_frames(40);
    click_search_field(); // the list loses the focus, the key still down
    EXPECT_EQ(phases[0], 2);
    EXPECT_EQ(phases[2], 2) << "ended when the list let go of the focus";
    display::release_key();
    host->run_frames(1);
    EXPECT_EQ(phases[2], 2) << "the late key up goes to the field";
}

TEST_F(SearchHost, KeyboardOnlyFiltersControlNAndControlW)
{
    start(one_window());
    // The window holds the host's keyboard focus with no widget holding it: the field had it,
    // another window took it, and the host gave it back to the window.
    click_search_field();
    XPLMTakeKeyboardFocus(nullptr);
    XPLMTakeKeyboardFocus(display::windows().front());
    host->run_frames(1);
    // The title counts the results at each change: all of them, then the datarefs, then the
    // commands, then all again.
    auto count = [&] {
        const auto title = search_title();
        return std::stoul(title.substr(title.rfind('(') + 1));
    };
    std::vector<unsigned long> counts;
    for (const char* label : { "dat", "com", "all" }) {
        display::press_key('s', 0x53, xplm_ControlFlag | xplm_OptionAltFlag);
        host->run_frames(1);
        EXPECT_TRUE(widget("button", label)) << label << "\n" << dump();
        counts.push_back(count());
    }
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0] + counts[1], counts[2]) << "datarefs and commands make all";
    EXPECT_GT(counts[0], 0u);
    EXPECT_GT(counts[1], 0u);

    display::press_key('n', 0x4E, xplm_ControlFlag);
    host->run_frames(2);
    EXPECT_EQ(display::windows().size(), 2u) << "a second search window";
    display::press_key('w', 0x57, xplm_ControlFlag);
    host->run_frames(2);
    EXPECT_EQ(display::windows().size(), 1u) << "closed at the next frame, with no host report";
}

TEST_F(SearchHost, ASearchWindowReopensWhereItWasLeftWithItsFilters)
{
    QVXWindowPref window;
    window.search_term = "fixture";
    window.datarefs_commands = qvxplugin::search::CommandDatarefFilterType::Dataref;
    start(one_window(window));
    const std::string title = search_title();
    ASSERT_TRUE(title.starts_with("fixture (")) << title;
    const auto before = geometry();
    {
        const int x = before.left + 30, y = before.top + display::TITLE_BAR_HEIGHT / 2;
        display::mouse_down(x, y);
        display::mouse_drag(x + 50, y - 40);
        display::mouse_up(x + 50, y - 40);
    }
    const auto moved = geometry();
    ASSERT_EQ(moved.left, before.left + 50);
    host->unload_plugin(id);

    auto saved = QVXPrefs::load(prefs_file());
    ASSERT_TRUE(saved) << saved.error().full();
    ASSERT_EQ(saved->windows.size(), 1u);
    EXPECT_EQ(saved->windows[0].search_term, "fixture");
    EXPECT_EQ(saved->windows[0].datarefs_commands, qvxplugin::search::CommandDatarefFilterType::Dataref);
    const auto& place = std::get<WindowPosition::Simulator>(saved->windows[0].position.value).rect;
    EXPECT_EQ(place.left, moved.left);
    EXPECT_EQ(place.top, moved.top);

    start(*saved);
    EXPECT_EQ(search_title(), title);
    EXPECT_EQ(geometry().left, moved.left);
    EXPECT_EQ(geometry().top, moved.top);
    EXPECT_TRUE(widget("button", "dat"));
}

TEST_F(SearchHost, ScreenshotsWithASelectionAndItsBarInBothPalettesAndInSpanish)
{
    struct Variant {
        const char* name;
        int version;
        int language;
        const char* copy_name;
        const char* type_all;
        Rgb highlight; // entry 24
    };
    const Variant variants[] = {
        { "11", 11550, xplm_Language_English, "Copy name", "all", { 0, 122, 186 } },
        { "12", 12100, xplm_Language_English, "Copy name", "all", { 2, 129, 179 } },
        { "12-es", 12100, xplm_Language_Spanish, "Copiar nombre", "todos", { 2, 129, 179 } },
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        QVXWindowPref window;
        window.search_term = "simhost/fixture/";
        start(one_window(window), v.version, v.language);
        const auto g = geometry();
        display::click(g.left + 60, g.top - 60); // a line
        host->run_frames(2);
        step(std::string("expect-text ") + v.copy_name);
        step(std::string("expect-text ") + v.type_all);
        ASSERT_TRUE(display::save_screenshot(test_folder() / (std::string("search_window_") + v.name + ".png")));
        std::optional<simhost::DumpedWidget> selected;
        for (const auto& w : widgets())
            if (w.kind == "result line" && w.top >= g.top - 60 && w.bottom <= g.top - 60)
                selected = w;
        ASSERT_TRUE(selected) << dump();
        EXPECT_TRUE(shows(*selected, v.highlight)) << "the selected line in the palette's entry 24";
        host->unload_plugin(id);
    }
}

} // namespace
} // namespace qvxplugin_testing
