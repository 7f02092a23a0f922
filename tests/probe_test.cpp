// The probe plug-in inside the substitute host: every wrapper it calls, seen from the host
// side (Log.txt, the menu tree, datarefs and commands as X-Plane sees them, window input and
// pixels), and a clean unload.
#include "simhost/testing/host_test.h"

#include "simhost/display.h"

#include <functional>

namespace binding_testing {
namespace {

using namespace simhost::testing;

// The build passes this path in as a macro. The start-up test expects the same string back in the
// probe's "My file" line, so its spelling has to match what the probe logs.
const std::filesystem::path PROBE = QUORVEX_PROBE;

class ProbeTest : public HostFixture {
protected:
    // gtest's ASSERT macros need a void function, so the new plug-in's ID reaches the tests
    // through the member id instead of a return value. Call this before using host or id.
    void start(bool opengl = false)
    {
        start_host(test_config(opengl));
        auto loaded = host->load_plugin(PROBE);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().full();
        id = *loaded;
        auto identity = host->plugin_identity(id);
        ASSERT_TRUE(identity);
        // A start result of 1 means the plug-in accepted the load. The whole log is printed on
        // failure, because the probe's own lines tell how far it got.
        ASSERT_EQ(identity->start_result, 1) << host->log_text();
        ASSERT_EQ(identity->enable_result, 1);
    }

    // Searches the whole log since the host started, so it proves neither order nor count. Use
    // log_during or count_of where a line may already be present from start-up.
    void expect_log(std::string_view line)
    {
        EXPECT_TRUE(host->log_contains(line)) << "missing: " << line << "\n" << host->log_text();
    }

    // Log lines added while `action` runs.
    template<typename F>
    std::string log_during(F&& action)
    {
        // The length of the old log is the cut point, which relies on the log only growing while
        // action runs. An action that logs nothing gives an empty string.
        std::string before = host->log_text();
        action();
        return host->log_text().substr(before.size());
    }

    // Stays at "no plug-in" until start() has loaded the probe. A reload does not update it.
    XPLMPluginID id = XPLM_NO_PLUGIN_ID;
};

TEST_F(ProbeTest, StartUpCallsEveryWrapper)
{
    start();
    // The closing newline makes a value match whole: "dataref: 8" alone would also accept 80. In
    // the int array line, "read 2 from 1" means two elements from index 1 on, so 20 and 30 are the
    // second and third of three.
    const char* lines[] = {
        "Probe:INFO - OpenGL entry points loaded\n",
        "Probe:INFO - Versions: X-Plane 12100, XPLM 400, host 1\n",
        "Probe:INFO - Language: 1\n",
        "Probe:INFO - Native paths feature known: true\n",
        "Probe:INFO - Lookup of a missing dataref: Could not find dataref: quorvex/probe/does_not_exist\n",
        "Probe:INFO - Own int dataref: 8\n",
        "Probe:INFO - Own float dataref: 1.5\n",
        "Probe:INFO - Own double dataref: 2.25\n",
        "Probe:INFO - Own float array dataref: length 4, read 4: 0.5 1.5 2.5 9.5\n",
        "Probe:INFO - Own int array dataref: length 3, read 2 from 1: 20 30\n",
        "Probe:INFO - Own data dataref: length 5, read 5: PRobe\n",
        "Probe:INFO - Command say_hello phase 0\n",
        "Probe:INFO - Command say_hello phase 2\n",
        "Probe:INFO - Menu built\n",
        "Probe:INFO - Window geometry 200 600 600 300 visible true\n",
        "Probe:INFO - DataRefEditor loaded: false\n",
        "Probe:INFO - Probe started\n",
    };
    for (const char* line : lines)
        expect_log(line);
    // Features are asked for with the probe's ID, so this checks what the probe itself switched
    // on.
    EXPECT_TRUE(host->feature_enabled(id, "XPLM_USE_NATIVE_PATHS"));
    EXPECT_TRUE(host->feature_enabled(id, "XPLM_WANTS_DATAREF_NOTIFICATIONS"));
    expect_log("Probe:INFO - System path: " + host->system_path().string() + "\n");
    // The 0 is the host's starting value for this dataref, so the line shows both that the probe
    // could read it and that its write came through.
    expect_log("Probe:INFO - Wrote sim dataref sim/graphics/view/field_of_view_deg: 0 -> 1\n");
    expect_log("Probe:INFO - Viewport (4 values): 0 0 1280 800\n");
    expect_log("Probe:INFO - My file: " + PROBE.string() + "\n");
    EXPECT_EQ(count_of(host->log_text(), "Probe:ERROR"), 0) << host->log_text();
    EXPECT_EQ(count_of(host->log_text(), "Probe:INFO - Other plug-in 0 "), 0) << "the simulator itself is skipped";
}

TEST_F(ProbeTest, FlightLoopRunsEveryFrameAndMessagesArrive)
{
    start();
    // Five frames are more than the three calls that get logged, so a fourth line would have had
    // its chance to appear.
    host->run_frames(5);
    expect_log("Probe:INFO - Flight loop call 1");
    expect_log("Probe:INFO - Flight loop call 3");
    EXPECT_EQ(count_of(host->log_text(), "Flight loop call 4"), 0); // it logs only the first three
    // The probe's own datarefs were added: the host tells subscribers once.
    EXPECT_EQ(count_of(host->log_text(), "Probe:INFO - Message: datarefs_added"), 1);
}

TEST_F(ProbeTest, OwnDatarefsAndCommandsAsTheHostSeesThem)
{
    start();
    struct Row {
        const char* name;
        const char* written;
        const char* read;
    };
    // The values differ from those the probe starts with (8, 1.5, 2.25 and so on), so a write that
    // is silently dropped fails. The fractions are exact in binary, which keeps the text
    // comparison exact, and the arrays keep their lengths of 4 and 3.
    const Row rows[] = {
        { "quorvex/probe/int", "42", "42" },
        { "quorvex/probe/float", "0.25", "0.25" },
        { "quorvex/probe/double", "-3.5", "-3.5" },
        { "quorvex/probe/float_array", "[1, 2, 3, 4]", "[1, 2, 3, 4]" },
        { "quorvex/probe/int_array", "[7, 8, 9]", "[7, 8, 9]" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(host->set_dataref(row.name, row.written).has_value());
        EXPECT_EQ(host->dataref_text(row.name), row.read);
    }

    // No frame runs between begin and end, so phase 1, the "held" phase, must be absent. Comparing
    // the full text catches it, as well as a handler called twice.
    std::string added = log_during([&] { ASSERT_TRUE(host->command_once("quorvex/probe/say_hello")); });
    EXPECT_EQ(added, "Probe:INFO - Command say_hello phase 0\nProbe:INFO - Command say_hello phase 2\n");
}

TEST_F(ProbeTest, MenuTreeClicksAndChecks)
{
    start();
    std::string tree = host->dump_menus();
    for (const char* item : { "Probe", "Say hello", "-", "[x] Checked", "More", "Nested action" })
        EXPECT_NE(tree.find(item), std::string::npos) << item << "\n" << tree;
    // Compares the first position of each text in the dump, which checks the item order and that
    // the submenu comes last.
    EXPECT_LT(tree.find("Say hello"), tree.find("[x] Checked"));
    EXPECT_LT(tree.find("[x] Checked"), tree.find("Nested action"));

    struct Row {
        const char* path;
        const char* line;
        const char* shown; // in the menu dump afterwards
    };
    // The order of the rows matters: the item starts checked, so the first click on it must log
    // false and the second true. The path names the item without its check mark.
    const Row rows[] = {
        { "Plugins/Probe/Say hello", "Probe:INFO - Menu item clicked: Say hello (top)\n", nullptr },
        { "Plugins/Probe/More/Nested action", "Probe:INFO - Menu item clicked: Nested action (nested)\n", nullptr },
        { "Plugins/Probe/Checked", "Probe:INFO - Menu item checked: Checked = false\n", "[ ] Checked" },
        { "Plugins/Probe/Checked", "Probe:INFO - Menu item checked: Checked = true\n", "[x] Checked" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        std::string added = log_during([&] {
            auto clicked = host->click_menu(row.path);
            EXPECT_TRUE(clicked.has_value()) << (clicked ? "" : clicked.error().full());
        });
        // Exact equality also shows that the click reached a single handler.
        EXPECT_EQ(added, row.line);
        if (row.shown) {
            EXPECT_NE(host->dump_menus().find(row.shown), std::string::npos) << host->dump_menus();
        }
    }
}

TEST_F(ProbeTest, UnloadLeavesNothingRegistered)
{
    start();
    host->run_frames(2);
    std::string tree_before = host->dump_menus();
    host->unload_plugin(id);
    // Both lines are searched as one string, so nothing may be logged between them: the helper
    // thread has to end right after stopping begins.
    expect_log("Probe:INFO - Probe stopping\nProbe:INFO - Probe helper thread stopped\n");
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host->reports().empty()) << host->reports().front();
    EXPECT_EQ(host->dump_menus().find("Probe"), std::string::npos) << host->dump_menus();
    EXPECT_EQ(host->dataref_text("quorvex/probe/int"), "0") << "an orphan reads 0";
    // The probe runs a helper thread, so this count shows that its log output did not reach the
    // host from there.
    EXPECT_EQ(host->debug_strings_off_main_thread(), 0);
}

TEST_F(ProbeTest, WindowDrawsAndReceivesMappedInput)
{
    start(/*opengl=*/true);
    host->run_frames(2);
    expect_log("Probe:INFO - Window drawn\n");

    // Inside the red rectangle, away from the triangle and the line; then the triangle.
    struct Pixel {
        const char* what;
        int x, y;
        int r, g, b;
    };
    // The points lie inside the window, whose left, top, right and bottom are 200, 600, 600 and
    // 300; y grows upwards. The two texels share x and differ only in y, so a vertically flipped
    // texture fails.
    const Pixel pixels[] = {
        { "red rectangle", 230, 570, 230, 26, 26 },
        { "green triangle", 400, 430, 26, 204, 51 },
        { "checker texel 0, yellow", 532, 532, 240, 220, 20 },
        { "checker texel 2, magenta", 532, 557, 220, 20, 220 },
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.what);
        auto rgb = simhost::display::pixel(p.x, p.y);
        ASSERT_TRUE(rgb.has_value()) << "the host drew nothing";
        // Three steps either way allow for rounding from float colours to bytes: for 230, anything
        // from 227 to 233 passes.
        EXPECT_NEAR((*rgb)[0], p.r, 3);
        EXPECT_NEAR((*rgb)[1], p.g, 3);
        EXPECT_NEAR((*rgb)[2], p.b, 3);
    }
    auto screenshot = test_folder() / "probe.png";
    EXPECT_TRUE(simhost::display::save_screenshot(screenshot));

    struct Input {
        const char* what;
        std::function<void()> act;
        std::string lines;
    };
    // Key flags are sums: shift is 1, key down 8 and key up 16, giving 9 and 17 with shift held, 8
    // and 16 without. 0xB9 must arrive as 185 and 0xE9 as 233; passed through a signed char they
    // would turn into -71 and -23. The wheel count, in contrast, has to keep its sign.
    const Input inputs[] = {
        { "click: host 1 then 3 become Down then Up", [] { simhost::display::click(300, 400); },
          "Probe:INFO - Window left click 300 400 Down\nProbe:INFO - Window left click 300 400 Up\n" },
        { "drag: host 2 becomes Drag",
          [] {
              simhost::display::mouse_down(300, 400);
              simhost::display::mouse_drag(310, 410);
              simhost::display::mouse_up(310, 410);
          },
          "Probe:INFO - Window left click 300 400 Down\nProbe:INFO - Window left click 310 410 Drag\n"
          "Probe:INFO - Window left click 310 410 Up\n" },
        { "right click", [] { simhost::display::right_click(300, 400); },
          "Probe:INFO - Window right click 300 400 Down\nProbe:INFO - Window right click 300 400 Up\n" },
        { "wheel", [] { simhost::display::wheel(300, 400, -2); }, "Probe:INFO - Window wheel 300 400 axis 0 clicks -2\n" },
        { "a virtual key above 0x7f arrives unsigned",
          [] { simhost::display::press_key('.', 0xB9, xplm_ShiftFlag); },
          "Probe:INFO - Window key 46 flags 9 virtual key 185 losing focus false\n"
          "Probe:INFO - Window key 46 flags 17 virtual key 185 losing focus false\n" },
        { "a character above 0x7f arrives unsigned", [] { simhost::display::press_key(0xE9, 0x45, 0); },
          "Probe:INFO - Window key 233 flags 8 virtual key 69 losing focus false\n"
          "Probe:INFO - Window key 233 flags 16 virtual key 69 losing focus false\n" },
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        EXPECT_EQ(log_during(input.act), input.lines);
    }
}

TEST_F(ProbeTest, MessagesDriveTheRemainingWrappers)
{
    start();
    const auto send = [&](int message) { host->send_message_to(id, 0, message); };

    // The captured part covers both the message and the frame after it, so the checks hold
    // whichever of the two the probe acts in.
    std::string added = log_during([&] {
        send(0x01000700);
        host->run_frames(1);
    });
    EXPECT_EQ(host->reload_scenery_calls(), 1);
    EXPECT_EQ(count_of(added, "Probe:INFO - Message: scenery_loaded\n"), 1) << added;

    added = log_during([&] {
        send(0x01000702);
        host->run_frames(1);
    });
    // Stops here if no aircraft was set, since the next line dereferences the result to build the
    // expected text.
    ASSERT_TRUE(host->users_aircraft_set().has_value()) << added;
    EXPECT_EQ(count_of(added, "Probe:INFO - Reloading aircraft " + *host->users_aircraft_set()), 1) << added;
    EXPECT_EQ(count_of(added, "Probe:INFO - Message: plane_loaded 0\n"), 1) << added;

    // One message begins the command and the other ends it. The two frames between them are what
    // produce phase 1; its exact count is left open, while begin and end must come once.
    added = log_during([&] {
        send(0x01000703);
        host->run_frames(2);
        send(0x01000704);
    });
    EXPECT_EQ(count_of(added, "Command say_hello phase 0"), 1) << added;
    EXPECT_GE(count_of(added, "Command say_hello phase 1"), 1) << added;
    EXPECT_EQ(count_of(added, "Command say_hello phase 2"), 1) << added;

    // No frame is run here, so the pop-out, the VR size and the return to the simulator must all
    // be logged while the message is being handled.
    added = log_during([&] { send(0x01000705); });
    EXPECT_EQ(count_of(added, "Probe:INFO - Window popped out true, OS geometry 100 500 500 200\n"), 1) << added;
    EXPECT_EQ(count_of(added, "VR size 320 240\n"), 1) << added;
    EXPECT_EQ(count_of(added, "Probe:INFO - Window back in the simulator: popped out false, visible true\n"), 1)
        << added;
}

TEST_F(ProbeTest, ReloadingPluginsStopsUnloadsAndStartsItAgain)
{
    start();
    std::string added = log_during([&] {
        host->send_message_to(id, 0, 0x01000701);
        host->run_frames(2);
    });
    auto stopping = added.find("Probe:INFO - Probe stopping\n");
    auto started = added.find("Probe:INFO - Probe started\n");
    // npos is the largest position, so without these checks a missing "started" line would pass
    // the order comparison below. The first start lies outside the captured text and cannot be
    // mistaken for the second.
    ASSERT_NE(stopping, std::string::npos) << added;
    ASSERT_NE(started, std::string::npos) << added;
    EXPECT_LT(stopping, started);
    for (const auto& report : host->reports())
        ADD_FAILURE() << report;

    // The new image works like the first: its menu, datarefs and command are there again.
    auto reloaded = host->find_plugin("com.tavrenko.quorvex.probe");
    ASSERT_TRUE(reloaded);
    added = log_during([&] { ASSERT_TRUE(host->click_menu("Plugins/Probe/Say hello")); });
    EXPECT_EQ(added, "Probe:INFO - Menu item clicked: Say hello (top)\n");
    // 8 is the probe's starting value, while an orphaned dataref reads 0, so the new image must
    // have registered it again.
    EXPECT_EQ(host->dataref_text("quorvex/probe/int"), "8");
    // A second "Say hello" would mean that the old image's menu outlived the reload.
    EXPECT_EQ(count_of(host->dump_menus(), "Say hello"), 1);
}

} // namespace
} // namespace binding_testing
