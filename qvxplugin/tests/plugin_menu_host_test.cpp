// The Plugins submenu of quorvex.xpl inside the substitute host: its rows and marks as the
// host's menu dump shows them, in English and in Spanish, what its items do, that the marks
// follow every change of a setting (own commands and datarefs too), its start-up failure, and
// what a stop leaves behind.
#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/testing/messages.h"
#include "qvxplugin/tests/intake_wait.h"
#include "simhost/display.h"
#include "simhost/scenario.h"
#include "simhost/testing/host_test.h"
#include "simhost/testing/x_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace qvxplugin_testing {
namespace {

using namespace simhost::testing;
using qvxplugin::prefs::ColorScheme;
using qvxplugin::prefs::QVXPrefs;

const std::filesystem::path QUORVEX = QUORVEX_XPL;
const std::filesystem::path QUORVEX_TESTING = QUORVEX_TESTING_XPL; // answers the widget dump

std::filesystem::path preferences() { return sample_xplane() / "Output" / "preferences"; }

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows of the English submenu, with the marks of the preferences' defaults: nothing
// checked, the trace item disabled, "Full" marked.
constexpr const char* ENGLISH_DEFAULTS = "Plugins\n"
                                         "  Quorvex\n"
                                         "    Search…\n"
                                         "    -\n"
                                         "    Command history…\n"
                                         "    -\n"
                                         "    Rescan commands and datarefs\n"
                                         "    -\n"
                                         "    Reload aircraft\n"
                                         "    Reload plugins\n"
                                         "    Reload scenery\n"
                                         "    -\n"
                                         "    [ ] Reload plugins on modification\n"
                                         "    Update rate\n"
                                         "      [ ] 1 Hz\n"
                                         "      [ ] 2 Hz\n"
                                         "      [ ] 5 Hz\n"
                                         "      [ ] 10 Hz\n"
                                         "      [ ] 20 Hz\n"
                                         "      [ ] 50 Hz\n"
                                         "      [x] Full\n"
                                         "    [ ] Reduce colors\n"
                                         "    [ ] Enable debug mode\n"
                                         "    [ ] Enable trace log (slow) (disabled)\n"
                                         "    -\n"
                                         "    About Quorvex…\n";

class PluginMenu : public HostFixture {
protected:
    // A host on the sample copy whose quorvex.json holds `prefs`, with quorvex.xpl loaded.
    void start(const QVXPrefs& prefs, simhost::HostConfig config = test_config(/*opengl=*/true),
               const std::filesystem::path& plugin = QUORVEX)
    {
        host.reset();
        std::filesystem::create_directories(preferences());
        std::ofstream(preferences() / "quorvex.json", std::ios::binary | std::ios::trunc) << prefs.to_json();
        start_host(std::move(config));
        auto loaded = host->load_plugin(plugin);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
    }

    [[nodiscard]] bool started() const { return host->plugin_identity(id)->start_result == 1; }

    void click(const std::string& item)
    {
        auto clicked = host->click_menu("Plugins/Quorvex/" + item);
        ASSERT_TRUE(clicked.has_value()) << clicked.error().full() << "\n" << host->dump_menus();
    }

    // The line of the dump that shows `item` (with its mark and state), or "".
    [[nodiscard]] std::string line_of(std::string_view item) const
    {
        std::istringstream dump(host->dump_menus());
        for (std::string line; std::getline(dump, line);) {
            auto text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
            if (text.starts_with("[x] ") || text.starts_with("[ ] "))
                text = text.substr(4);
            if (text == item || text == std::string(item) + " (disabled)")
                return line;
        }
        return "";
    }

    // The marked update rate; fails the test unless exactly one of the seven is marked.
    [[nodiscard]] std::string marked_rate() const
    {
        std::vector<std::string> marked;
        for (const char* rate : { "1 Hz", "2 Hz", "5 Hz", "10 Hz", "20 Hz", "50 Hz", "Full" }) {
            const auto line = line_of(rate);
            EXPECT_FALSE(line.empty()) << rate << "\n" << host->dump_menus();
            if (line.find("[x] ") != std::string::npos)
                marked.emplace_back(rate);
        }
        EXPECT_EQ(marked.size(), 1u) << host->dump_menus();
        return marked.empty() ? "" : marked.front();
    }

    [[nodiscard]] static int windows_titled(std::string_view start)
    {
        int count = 0;
        for (auto window : simhost::display::windows())
            count += simhost::display::window_title(window).value_or("").starts_with(start);
        return count;
    }
    [[nodiscard]] static int about_windows() { return windows_titled("About Quorvex"); }

    // The host goes while the X server is still there: the plug-in's clipboard is connected.
    void TearDown() override { host.reset(); }

    XServer x; // the search window's text field needs a clipboard
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

// ---- Rows and initial marks ---------------------------------------------------------------

struct InitialCase {
    const char* name;
    QVXPrefs prefs;
    // Lines of the dump that differ from the defaults.
    std::vector<std::string> shown;
    const char* rate;
};

QVXPrefs with(auto&& change)
{
    QVXPrefs prefs;
    change(prefs);
    return prefs;
}

TEST_F(PluginMenu, TheRowsAndTheirInitialMarksFollowThePreferences)
{
    start(QVXPrefs {});
    ASSERT_TRUE(started()) << host->log_text();
    EXPECT_EQ(host->dump_menus(), ENGLISH_DEFAULTS);

    const InitialCase cases[] = {
        { "every switch on, 10 Hz", with([](QVXPrefs& p) {
              p.auto_reload_plugins = p.debug_mode = p.debug_trace = true;
              p.color_scheme = ColorScheme::Colorblind;
              p.update_rate = 10.0f;
          }),
          { "    [x] Reload plugins on modification", "    [x] Reduce colors", "    [x] Enable debug mode",
            "    [x] Enable trace log (slow)" },
          "10 Hz" },
        // Trace is kept while debug mode is off, but neither shown nor choosable.
        { "trace without debug", with([](QVXPrefs& p) { p.debug_trace = true; }),
          { "    [ ] Enable debug mode", "    [ ] Enable trace log (slow) (disabled)" }, "Full" },
        { "debug without trace", with([](QVXPrefs& p) { p.debug_mode = true; }),
          { "    [x] Enable debug mode", "    [ ] Enable trace log (slow)" }, "Full" },
        // A negative rate read from the file is nearest to every frame.
        { "a negative rate", with([](QVXPrefs& p) { p.update_rate = -3.0f; }), {}, "Full" },
        { "1.5 goes to the later of two", with([](QVXPrefs& p) { p.update_rate = 1.5f; }), {}, "2 Hz" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.prefs);
        ASSERT_TRUE(started()) << host->log_text();
        const auto dump = host->dump_menus();
        for (const auto& line : c.shown)
            EXPECT_NE(dump.find(line + "\n"), std::string::npos) << line << "\n" << dump;
        EXPECT_EQ(marked_rate(), c.rate);
    }
}

TEST_F(PluginMenu, InSpanishEveryRowShowsItsSpanishText)
{
    auto config = test_config(/*opengl=*/true);
    config.language = xplm_Language_Spanish;
    start(QVXPrefs {}, std::move(config));
    ASSERT_TRUE(started()) << host->log_text();
    EXPECT_EQ(host->dump_menus(), "Plugins\n"
                                  "  Quorvex\n"
                                  "    Buscar…\n"
                                  "    -\n"
                                  "    Historial de comandos…\n"
                                  "    -\n"
                                  "    Volver a escanear comandos y datarefs\n"
                                  "    -\n"
                                  "    Recargar avión\n"
                                  "    Recargar plugins\n"
                                  "    Recargar escenario\n"
                                  "    -\n"
                                  "    [ ] Recargar plugins al modificar\n"
                                  "    Tasa de actualización\n"
                                  "      [ ] 1 Hz\n"
                                  "      [ ] 2 Hz\n"
                                  "      [ ] 5 Hz\n"
                                  "      [ ] 10 Hz\n"
                                  "      [ ] 20 Hz\n"
                                  "      [ ] 50 Hz\n"
                                  "      [x] Completa\n"
                                  "    [ ] Modo daltónico\n"
                                  "    [ ] Activar modo de depuración\n"
                                  "    [ ] Activar registro detallado (lento) (disabled)\n"
                                  "    -\n"
                                  "    Acerca de Quorvex…\n");
}

// ---- What the items do ----------------------------------------------------------------------

TEST_F(PluginMenu, ActionItemsReachTheirActions)
{
    start(with([](QVXPrefs& p) { p.debug_mode = p.debug_trace = true; }));
    ASSERT_TRUE(started()) << host->log_text();
    host->run_frames(2);

    click("Rescan commands and datarefs");
    host->run_frames(1);
    auto log = host->log_text();
    EXPECT_GE(count_of(log, "Requesting scan of internal list"), 2) << log;

    click("Reload scenery");
    EXPECT_EQ(host->reload_scenery_calls(), 1);

    click("Reload aircraft");
    EXPECT_TRUE(host->users_aircraft_set().has_value());

    // A search window for each click.
    click("Search…");
    click("Search…");
    host->run_frames(1);
    EXPECT_EQ(windows_titled("Quorvex ("), 2);

    // At most one command log: the second click brings the first to the front.
    click("Command history…");
    click("Command history…");
    host->run_frames(1);
    EXPECT_EQ(windows_titled("Command history"), 1);

    // Two About windows, each click one more.
    click("About Quorvex…");
    click("About Quorvex…");
    host->run_frames(1);
    EXPECT_EQ(about_windows(), 2);

    // The host reloads every plug-in once the click has returned; the new start builds the
    // submenu again, once.
    click("Reload plugins");
    host->run_frames(2);
    EXPECT_EQ(host->plugin_reloads(), 1);
    EXPECT_EQ(count_of(host->dump_menus(), "  Quorvex\n"), 1) << host->dump_menus();
}

TEST_F(PluginMenu, DebugModeEnablesTheTraceItemWhichKeepsItsSettingWhileDisabled)
{
    start(with([](QVXPrefs& p) { p.debug_trace = true; }));
    ASSERT_TRUE(started()) << host->log_text();
    EXPECT_EQ(line_of("Enable trace log (slow)"), "    [ ] Enable trace log (slow) (disabled)");
    EXPECT_FALSE(host->click_menu("Plugins/Quorvex/Enable trace log (slow)").has_value());

    click("Enable debug mode");
    EXPECT_EQ(line_of("Enable debug mode"), "    [x] Enable debug mode");
    EXPECT_EQ(line_of("Enable trace log (slow)"), "    [x] Enable trace log (slow)");
    EXPECT_EQ(host->dataref_text("tavrenko/quorvex/debug"), "1");

    click("Enable trace log (slow)");
    EXPECT_EQ(line_of("Enable trace log (slow)"), "    [ ] Enable trace log (slow)");
    EXPECT_EQ(host->dataref_text("tavrenko/quorvex/trace"), "0");
    click("Enable trace log (slow)");

    click("Enable debug mode");
    EXPECT_EQ(line_of("Enable debug mode"), "    [ ] Enable debug mode");
    EXPECT_EQ(line_of("Enable trace log (slow)"), "    [ ] Enable trace log (slow) (disabled)");
    EXPECT_EQ(host->dataref_text("tavrenko/quorvex/trace"), "1");
    // Nothing was left to a later frame that would undo it.
    host->run_frames(2);
    EXPECT_EQ(line_of("Enable trace log (slow)"), "    [ ] Enable trace log (slow) (disabled)");
    EXPECT_EQ(line_of("Enable debug mode"), "    [ ] Enable debug mode");
}

TEST_F(PluginMenu, ChoosingARateMarksItAloneAndChoosingItAgainKeepsTheMark)
{
    start(QVXPrefs {});
    ASSERT_TRUE(started()) << host->log_text();
    for (const char* rate : { "20 Hz", "20 Hz", "1 Hz", "Full", "Full" }) {
        SCOPED_TRACE(rate);
        click(std::string("Update rate/") + rate);
        EXPECT_EQ(marked_rate(), rate);
        host->run_frames(1);
        EXPECT_EQ(marked_rate(), rate);
    }
    click("Update rate/20 Hz");
    EXPECT_EQ(host->dataref_text("tavrenko/quorvex/update_rate"), "20");
}

// The marks show the preferences however they changed: through the own datarefs and
// commands as much as through the submenu.
TEST_F(PluginMenu, MarksFollowChangesMadeThroughTheOwnDatarefsAndCommands)
{
    start(QVXPrefs {});
    ASSERT_TRUE(started()) << host->log_text();
    struct Write {
        const char* value;
        const char* marked;
    };
    const Write rates[] = {
        { "-5", "Full" }, { "7", "5 Hz" }, { "1.5", "2 Hz" }, { "0.5", "Full" }, { "1000", "50 Hz" },
        { "inf", "Full" }, { "1073741824", "50 Hz" },
        { "nan", "50 Hz" }, // ignored: the rate stays as it was
        // 2^30 + 128: in 32-bit arithmetic as far from 50 as from 0, so the later entry wins.
        { "1073741952", "Full" }, { "10", "10 Hz" },
    };
    for (const auto& write : rates) {
        SCOPED_TRACE(write.value);
        ASSERT_TRUE(host->set_dataref("tavrenko/quorvex/update_rate", write.value).has_value());
        EXPECT_EQ(marked_rate(), write.marked);
    }

    struct Change {
        const char* what;
        std::function<support::Result<void>()> make;
        const char* item;
        const char* shown;
    };
    const Change changes[] = {
        { "debug written", [&] { return host->set_dataref("tavrenko/quorvex/debug", "5"); }, "Enable debug mode",
          "    [x] Enable debug mode" },
        { "trace toggled", [&] { return host->command_once("tavrenko/quorvex/trace_toggle"); },
          "Enable trace log (slow)", "    [x] Enable trace log (slow)" },
        { "debug toggled", [&] { return host->command_once("tavrenko/quorvex/debug_toggle"); },
          "Enable trace log (slow)", "    [ ] Enable trace log (slow) (disabled)" },
        { "colour scheme written", [&] { return host->set_dataref("tavrenko/quorvex/color_scheme", "1"); },
          "Reduce colors", "    [x] Reduce colors" },
        { "auto-reload toggled", [&] { return host->command_once("tavrenko/quorvex/auto_reload_plugins_toggle"); },
          "Reload plugins on modification", "    [x] Reload plugins on modification" },
        { "colour scheme written back", [&] { return host->set_dataref("tavrenko/quorvex/color_scheme", "2"); },
          "Reduce colors", "    [ ] Reduce colors" },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        auto made = change.make();
        ASSERT_TRUE(made.has_value()) << made.error().full();
        EXPECT_EQ(line_of(change.item), change.shown) << host->dump_menus();
    }
    EXPECT_EQ(line_of("Enable debug mode"), "    [ ] Enable debug mode");
    EXPECT_EQ(marked_rate(), "10 Hz");
}

// "Reduce colors" switches the windows' palette: the deprecated name's red "deprecated" of
// the watch window turns pink at the next frame.
TEST_F(PluginMenu, ReduceColorsSwitchesTheColourSchemeAndTheWindowsPalette)
{
    start(with([](QVXPrefs& p) { p.watch_list = { "sim/cockpit/autopilot/heading" }; }));
    ASSERT_TRUE(started()) << host->log_text();
    host->run_frames(2);
    const auto windows = simhost::display::windows();
    ASSERT_EQ(windows.size(), 1u);
    const auto place = simhost::display::window_geometry(windows[0]);
    ASSERT_TRUE(place);
    // Pixels of the window near each palette's no-value colour.
    const auto count_near = [&](int r, int g, int b) {
        int n = 0;
        for (int y = place->bottom + 1; y < place->top; ++y)
            for (int x = place->left + 1; x < place->right; ++x)
                if (auto p = simhost::display::pixel(x, y))
                    n += std::abs((*p)[0] - r) < 8 && std::abs((*p)[1] - g) < 8 && std::abs((*p)[2] - b) < 8;
        return n;
    };
    EXPECT_GT(count_near(255, 77, 77), 0);
    EXPECT_EQ(count_near(204, 121, 167), 0);

    click("Reduce colors");
    EXPECT_EQ(line_of("Reduce colors"), "    [x] Reduce colors");
    EXPECT_EQ(host->dataref_text("tavrenko/quorvex/color_scheme"), "1");
    host->run_frames(1);
    EXPECT_EQ(count_near(255, 77, 77), 0);
    EXPECT_GT(count_near(204, 121, 167), 0);
}

// The reload asked for from inside a menu handler happens once the click has returned: every
// window of the stopped plug-in goes, and the new start reopens the saved ones.
TEST_F(PluginMenu, ReloadPluginsWithEveryKindOfWindowOpenBringsTheSavedOnesBack)
{
    start(with([](QVXPrefs& p) { p.watch_list = { "sim/cockpit/autopilot/heading" }; }));
    ASSERT_TRUE(started()) << host->log_text();
    host->run_frames(2);
    ASSERT_EQ(windows_titled("Quorvex watch"), 1);
    const auto watch = simhost::display::windows().front();
    const auto place = simhost::display::window_geometry(watch).value();
    simhost::display::click(place.left + 100, place.top - 3 - 19 - 5); // its line: the dataref window
    click("Search…");
    click("Command history…");
    click("About Quorvex…");
    host->run_frames(1);
    ASSERT_EQ(windows_titled("Dataref heading"), 1) << host->log_text();
    ASSERT_EQ(simhost::display::windows().size(), 5u);

    click("Reload plugins");
    host->run_frames(2);
    EXPECT_EQ(host->plugin_reloads(), 1);
    EXPECT_EQ(windows_titled("Quorvex watch"), 1);
    EXPECT_EQ(windows_titled("Command history"), 1);
    EXPECT_EQ(windows_titled("Quorvex ("), 1);
    EXPECT_EQ(simhost::display::windows().size(), 3u); // the dataref and About windows are not saved
    EXPECT_EQ(count_of(host->dump_menus(), "  Quorvex\n"), 1) << host->dump_menus();
}

// The plug-in's own names in a search window opened from the submenu: the twelve commands
// and five datarefs, sorted by name as the catalogue holds them, the commands green; the type
// filter gives the datarefs alone, then the commands alone.
TEST_F(PluginMenu, ASearchWindowFromTheMenuFindsTheOwnNames)
{
    start(QVXPrefs {}, test_config(/*opengl=*/true), QUORVEX_TESTING);
    ASSERT_TRUE(started()) << host->log_text();
    host->run_frames(2);
    click("Search…");
    host->run_frames(1);
    std::optional<XPLMWindowID> search;
    for (auto window : simhost::display::windows())
        if (simhost::display::window_title(window).value_or("").starts_with("Quorvex ("))
            search = window;
    ASSERT_TRUE(search) << host->log_text();
    const auto place = simhost::display::window_geometry(*search).value();
    simhost::display::click(place.left + 20, place.top - 14); // its search field
    for (char c : std::string_view("tavrenko/quorvex/"))
        simhost::display::press_key(static_cast<unsigned char>(c), 0, 0);
    host->run_frames(1);
    EXPECT_EQ(simhost::display::window_title(*search), "tavrenko/quorvex/ (17)");

    // The result lines of the dump: name and colour.
    const auto lines = [&] {
        const auto path = test_folder() / "widgets.txt";
        std::string text = path.string();
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, static_cast<int>(qvxplugin::testing::MSG_DUMP_WIDGETS),
                              text.data());
        std::vector<std::pair<std::string, std::string>> found;
        std::istringstream dump(read_file(path));
        for (std::string line; std::getline(dump, line);) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');)
                fields.push_back(field);
            if (fields.size() == 6 && fields[1] == "result line")
                found.emplace_back(fields[5], fields[3]);
        }
        return found;
    };
    // The lines the window shows (the list makes only those): in name order from the first,
    // each command green, each dataref not.
    const std::vector<std::string> datarefs { "color_scheme", "debug", "trace", "update_rate", "watch_count" };
    const auto shown = lines();
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown.front().first, "tavrenko/quorvex/auto_reload_plugins_toggle");
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    for (const auto& [name, colour] : shown) {
        SCOPED_TRACE(name);
        const bool dataref = std::find(datarefs.begin(), datarefs.end(), name.substr(17)) != datarefs.end();
        EXPECT_EQ(colour == "0.000 1.000 0.000", !dataref) << colour;
    }

    for (const auto& [button, title] : { std::pair { "all", "tavrenko/quorvex/ (5)" }, { "dat", "tavrenko/quorvex/ (12)" } }) {
        SCOPED_TRACE(button);
        auto clicked = simhost::run_step(*host, std::string("click-widget ") + button);
        ASSERT_TRUE(clicked) << clicked.error().full();
        host->run_frames(1);
        EXPECT_EQ(simhost::display::window_title(*search), title);
    }
}

// The user's way from the submenu through every kind of window: a dataref found, opened and
// written, then watched; a command of Commands.txt found and run from the bar, then seen in
// the command history; the windows moved, and after a stop and a start the saved ones are back
// where they were left while the dataref window is not. In English and in Spanish, with a
// screenshot of the windows before the stop, kept in the test's folder to be looked at.
struct JourneyTexts {
    const char* name;
    XPLMLanguageCode language;
    const char* search_menu;
    const char* history_menu;
    const char* value;   // the value field's label, before the value
    const char* watch;   // the Watch box
    const char* watch_window;
    const char* activate;
    const char* history_window;
};

const JourneyTexts JOURNEY_TEXTS[] = {
    { "English", xplm_Language_English, "Search…", "Command history…", "Value: ", "Watch", "Quorvex watch",
      "Activate", "Command history" },
    { "Spanish", xplm_Language_Spanish, "Buscar…", "Historial de comandos…", "Valor: ", "Monitorear",
      "Quorvex monitoreos", "Activar", "Historial de comandos" },
};

void PrintTo(const JourneyTexts& texts, std::ostream* out) { *out << texts.name; }

class PluginMenuJourney : public PluginMenu, public ::testing::WithParamInterface<JourneyTexts> { };

INSTANTIATE_TEST_SUITE_P(Languages, PluginMenuJourney, ::testing::ValuesIn(JOURNEY_TEXTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PluginMenuJourney, TheUsersJourneyFromTheMenu)
{
    const JourneyTexts& t = GetParam();
    const std::string watch_window = t.watch_window, history_window = t.history_window;
    namespace display = simhost::display;
    using Rgb = std::array<unsigned char, 3>;
    std::filesystem::remove(sample_xplane() / "Resources" / "plugins" / "qvx_ignore.txt"); // the float is read
    auto config = test_config(/*opengl=*/true);
    config.language = t.language;
    start(with([](QVXPrefs& p) { p.debug_mode = p.debug_trace = true; }), config, QUORVEX_TESTING);
    ASSERT_TRUE(started()) << host->log_text();
    const auto run = [&](std::string_view name, const std::string& steps) {
        std::istringstream script(steps);
        auto ran = simhost::run_script(*host, script, name);
        EXPECT_TRUE(ran) << ran.error().full() << "\n" << host->log_text();
        return ran.has_value();
    };
    const auto geometry = [](std::string_view title) {
        const auto window = display::window_titled(title);
        return window ? display::window_geometry(*window) : std::optional<display::Rect> {};
    };
    const auto widget = [&](std::string_view kind, std::string_view text) {
        auto path = test_folder() / "widgets.txt";
        std::filesystem::remove(path);
        std::string name = path.string();
        host->send_message_to(id, XPLM_PLUGIN_XPLANE, static_cast<int>(qvxplugin::testing::MSG_DUMP_WIDGETS),
                              name.data());
        for (const auto& w : simhost::parse_widget_dump(read_file(path)))
            if (w.kind == kind && w.text == text)
                return std::optional(w);
        return std::optional<simhost::DumpedWidget> {};
    };
    // Commands.txt is read by the scan on the scanner thread; the host's datarefs enter the
    // catalogue in the first frames.
    ASSERT_TRUE(run("scan.txt", "frames 2\nwait-log 600 Found command with name sim/operation/pause_toggle\n"
                                "frames 2\nmenu Plugins/Quorvex/"
                                    + std::string(t.search_menu) + "\nframes 1\n"));
    const auto search = geometry("Quorvex (");
    ASSERT_TRUE(search);
    display::click(search->left + 20, search->top - 14); // its search field
    host->run_frames(1);
    ASSERT_TRUE(run("type.txt", "type simhost/fixture/float\nframes 1\n"));
    ASSERT_TRUE(geometry("simhost/fixture/float (")) << "the search window titled by its term";

    // A click on the line selects it and gives the list the focus, drawn in the highlight.
    auto line = widget("result line", "simhost/fixture/float");
    ASSERT_TRUE(line);
    display::click((line->left + line->right) / 2, (line->top + line->bottom) / 2);
    host->run_frames(2);
    line = widget("result line", "simhost/fixture/float");
    ASSERT_TRUE(line);
    const Rgb focused { 2, 129, 179 }; // entry 24 of X-Plane 12's palette
    bool highlighted = false;
    for (int x = line->left + 4; x < line->right - 2 && !highlighted; x += 7) {
        const auto p = display::pixel(x, line->bottom + 1).value_or(Rgb {});
        highlighted = std::abs(p[0] - focused[0]) <= 3 && std::abs(p[1] - focused[1]) <= 3
                      && std::abs(p[2] - focused[2]) <= 3;
    }
    EXPECT_TRUE(highlighted) << "the selected line in the highlight";

    ASSERT_TRUE(run("dataref.txt", fmt::format(R"(key return
frames 2
window Dataref float
expect-text in "Dataref float" {0}1.5
click-widget in "Dataref float" 1.5
key a ctrl
type 2.75
key return
frames 2
expect-dataref simhost/fixture/float 2.75
expect-text in "Dataref float" {0}2.75
click-widget in "Dataref float" {1}
frames 2
window {2} (1)
expect-text in "{2}" 2.75
)",
                                             t.value, t.watch, t.watch_window)));

    // A decorated window moved by its title bar.
    const auto drag = [&](std::string_view title, int dx, int dy) {
        const auto g = geometry(title).value();
        const int x = g.left + 30, y = g.top + display::TITLE_BAR_HEIGHT / 2;
        display::mouse_down(x, y);
        display::mouse_drag(x + dx, y + dy);
        display::mouse_up(x + dx, y + dy);
        host->run_frames(1);
        return geometry(title).value();
    };
    drag("Dataref float", -400, 0); // off the search window's field

    // The command found in the same window, once the scan's names are in, and run from its bar.
    auto taken = wait_for_intake(*host);
    ASSERT_TRUE(taken.has_value()) << taken.error().full();
    display::click(search->left + 20, search->top - 14);
    host->run_frames(1);
    ASSERT_TRUE(run("command.txt", R"(key a ctrl
type sim/operation/pause_toggle
frames 1
window sim/operation/pause_toggle (1)
)"));
    const auto command = widget("result line", "sim/operation/pause_toggle");
    ASSERT_TRUE(command);
    display::click((command->left + command->right) / 2, (command->top + command->bottom) / 2);
    host->run_frames(1);
    ASSERT_TRUE(run("activate.txt", fmt::format(R"(click-widget in "sim/operation/pause_toggle (" {0}
frames 2
menu Plugins/Quorvex/{1}
frames 1
expect-text in "{2}" sim/operation/pause_toggle
)",
                                                 t.activate, t.history_menu, t.history_window)));

    // The search window and the command log by their title bars; the watch window once the
    // mouse near it shows its chrome.
    const auto moved_search = drag("sim/operation/pause_toggle (", 40, -30);
    const auto moved_log = drag(history_window + " (", -380, -250);
    const auto watch = geometry(watch_window + " (").value();
    display::mouse_move(watch.left + 5, watch.top - 5);
    host->run_frames(1);
    const auto moved_watch = drag(watch_window + " (", 70, -20);
    ASSERT_NE(moved_search.left, search->left);
    ASSERT_NE(moved_watch.left, watch.left);
    ASSERT_TRUE(display::save_screenshot(test_folder() / (std::string("journey-") + t.name + ".png")));

    host->unload_plugin(id);
    display::mouse_move(1200, 50); // far from the watch window: no chrome
    auto loaded = host->load_plugin(QUORVEX_TESTING);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
    id = *loaded;
    ASSERT_TRUE(started()) << host->log_text();
    ASSERT_TRUE(run("restart.txt", "frames 2\nwindow " + watch_window + " (1)\nno-window Dataref float\n"));
    ASSERT_TRUE(geometry("sim/operation/pause_toggle (") && geometry(history_window + " (")) << host->log_text();
    const auto back = [&](std::string_view title) {
        const auto g = geometry(title).value();
        return std::pair(g.left, g.top);
    };
    EXPECT_EQ(back("sim/operation/pause_toggle ("), std::pair(moved_search.left, moved_search.top));
    EXPECT_EQ(back(history_window + " ("), std::pair(moved_log.left, moved_log.top));
    EXPECT_EQ(back(watch_window + " ("), std::pair(moved_watch.left, moved_watch.top));
}

// ---- Start-up failure and the stop --------------------------------------------------------

// A submenu the host will not make fails the start: the line twice (here and as the start
// error), everything registered so far undone (the host reports what a plug-in leaves), the
// scanner told to stop and joined before the error goes up, and the previous run's files as
// they were.
TEST_F(PluginMenu, ASubmenuTheHostRefusesFailsTheStartAndLeavesTheFilesAlone)
{
    const std::string last_run = "sim/previous/run\n";
    std::filesystem::create_directories(preferences());
    for (const char* name : { "qvx_last_run_datarefs.txt", "qvx_last_run_commandrefs.txt" })
        std::ofstream(preferences() / name, std::ios::binary | std::ios::trunc) << last_run;
    auto config = test_config(/*opengl=*/true);
    config.refused_menus = { "Update rate" };
    expect_report("failed to start");
    const auto prefs = with([](QVXPrefs& p) { p.debug_mode = p.debug_trace = true; });
    start(prefs, std::move(config));
    EXPECT_FALSE(started());
    const auto log = host->log_text();
    const std::string line = "ERROR - Error creating menus: X-Plane could not create menu Update rate\n";
    EXPECT_EQ(count_of(log, line), 2) << log;
    const auto stopping = log.find("Worker stopping\n");
    EXPECT_NE(stopping, std::string::npos) << log;
    EXPECT_LT(stopping, log.rfind(line)) << log;
    EXPECT_NE(log.find("Plugin failed to start: Error creating menus: X-Plane could not create menu Update rate\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(host->dump_menus(), "Plugins\n");
    host->unload_plugin(id);
    EXPECT_EQ(read_file(preferences() / "quorvex.json"), prefs.to_json());
    for (const char* name : { "qvx_last_run_datarefs.txt", "qvx_last_run_commandrefs.txt" })
        EXPECT_EQ(read_file(preferences() / name), last_run) << name;
}

// About windows open at the stop: no window, menu or registration of the plug-in stays (the
// fixture fails on the host's report of anything left).
TEST_F(PluginMenu, StopWithAboutWindowsOpenLeavesNothingBehind)
{
    start(QVXPrefs {});
    ASSERT_TRUE(started()) << host->log_text();
    click("About Quorvex…");
    click("About Quorvex…");
    host->run_frames(1);
    ASSERT_EQ(about_windows(), 2);
    host->unload_plugin(id);
    EXPECT_TRUE(simhost::display::windows().empty());
    EXPECT_EQ(host->dump_menus(), "Plugins\n");
}

// The About window opened from the submenu, as X-Plane 11 and 12 draw their chrome; the
// screenshots stay in the test's folder to be looked at.
TEST_F(PluginMenu, TheAboutWindowFromTheMenuInBothPalettes)
{
    for (int version : { 11550, 12100 }) {
        SCOPED_TRACE(version);
        auto config = test_config(/*opengl=*/true);
        config.xplane_version = version;
        start(QVXPrefs {}, std::move(config));
        ASSERT_TRUE(started()) << host->log_text();
        click("About Quorvex…");
        host->run_frames(2);
        ASSERT_EQ(about_windows(), 1);
        const auto shot = test_folder() / ("about-" + std::to_string(version) + ".png");
        ASSERT_TRUE(simhost::display::save_screenshot(shot));
        // Drawn: the middle of the window is not the desktop's black.
        const auto window = simhost::display::windows().front();
        const auto place = simhost::display::window_geometry(window).value();
        const auto middle = simhost::display::pixel((place.left + place.right) / 2, (place.top + place.bottom) / 2);
        ASSERT_TRUE(middle);
        EXPECT_NE(*middle, (std::array<unsigned char, 3> { 0, 0, 0 }));
    }
}

} // namespace
} // namespace qvxplugin_testing
