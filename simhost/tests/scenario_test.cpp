/*
 * Drives a host with text steps and checks what they do and which errors they give. run_script
 * reads steps from a stream and puts the script name and line before an error, while run_step runs
 * one step and gives the bare error. The fixture loads the test plug-in, whose log lines, datarefs
 * and panel show that a step arrived, beside a fake plug-in that serves as a message sender. Probe
 * windows record the clicks and keys that steps cause. Steps in a test share one host, so later
 * ones see what earlier ones left behind.
 */
#include "simhost/testing/host_test.h"
#include "simhost/scenario.h"
#include "simhost/tests/display_fixture.h"

#include <span>
#include <sstream>

namespace simhost::testing {
namespace {

class Scenario : public HostTest {
protected:
    HostConfig config() override
    {
        auto c = test_config();
        // Gives the message steps a second signature to send from; value() makes a failure to
        // build it stop the test here.
        c.fake_plugins = { make_fake_plugin(c.xplane_folder, "Other", "com.example.other", "Another plug-in").value() };
        return c;
    }
    void SetUp() override
    {
        HostTest::SetUp();
        auto id = host->load_plugin(SIMHOST_TEST_PLUGIN);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without the plug-in.
        ASSERT_TRUE(id) << id.error().full();
        plugin = *id;
    }

    // A window of the test plug-in whose clicks `probe` records.
    XPLMWindowID make_window(display::testing::Probe& probe, display::Rect r, const char* title)
    {
        // Zeroed first, so the fields not set below are null or 0.
        XPLMCreateWindow_t params {};
        params.structSize = sizeof params;
        params.left = r.left;
        params.top = r.top;
        params.right = r.right;
        params.bottom = r.bottom;
        params.visible = 1;
        params.drawWindowFunc = display::testing::Probe::draw;
        params.handleMouseClickFunc = display::testing::Probe::click;
        params.handleKeyFunc = display::testing::Probe::key;
        params.handleCursorFunc = display::testing::Probe::cursor;
        params.handleMouseWheelFunc = display::testing::Probe::wheel;
        params.handleRightClickFunc = display::testing::Probe::right;
        // The window keeps a bare pointer to the probe, so a test has to destroy the window before
        // its probe goes out of scope.
        params.refcon = &probe;
        params.decorateAsFloatingWindow = xplm_WindowDecorationSelfDecorated;
        params.layer = xplm_WindowLayerFloatingWindows;
        // The calls below are made in the plug-in's name until this object leaves scope, which
        // makes the window the plug-in's own.
        CallingPlugin as_plugin(plugin);
        probe.id = XPLMCreateWindowEx(&params);
        XPLMSetWindowTitle(probe.id, title);
        return probe.id;
    }

    // Each step fails alone with exactly its error.
    void expect_failures(std::span<const std::pair<const char*, const char*>> failures)
    {
        for (const auto& [step, error] : failures) {
            auto failed = run_step(*host, step);
            // ASSERT leaves this helper only: the remaining steps are skipped, but the calling
            // test goes on.
            ASSERT_FALSE(failed) << step;
            EXPECT_EQ(failed.error().full(), error);
        }
    }

    XPLMPluginID plugin = XPLM_NO_PLUGIN_ID;
};

TEST_F(Scenario, StepsDriveTheHost)
{
    // The order matters. The plug-in's loop runs once a frame, so loop_calls is 2 near the end
    // only if nothing after "frames 2" ran a frame; wait-log finds its text already logged and
    // returns without running one. A message step names the sender first, and without "to" the
    // message still reaches the test plug-in: 0x01000000 is logged as 16777216, from plug-in 1.
    // The menu's 11 and 22 are the refs the plug-in gave its menu and item.
    std::istringstream script(R"(# a comment

frames 2
menu Plugins/Simhost Test/Say hello
expect-log test_plugin: menu 11 22
set-dataref simhost_test/value 5
expect-dataref simhost_test/value 5
expect-dataref simhost/fixture/float_array [0.5, 1.5, 2.5, 3.50001]
message com.example.other 0x01000000 7
expect-log test_plugin: message 1 16777216
message xplane 104
expect-log test_plugin: message 0 104
message com.example.other to com.tavrenko.simhost_test 0x7E000008 "sim/time/paused and more"
expect-log test_plugin: text sim/time/paused and more
wait-log 5 test_plugin: text sim/time/paused
command-once sim/none/none
vr enter
expect-dataref sim/graphics/VR/enabled 1
expect-log test_plugin: vr entered 1
vr exit
expect-dataref sim/graphics/VR/enabled 0
expect-dataref simhost_test/loop_calls 2
move 321 123
)");
    auto result = run_script(*host, script, "steps.txt");
    EXPECT_TRUE(result) << result.error().full();
    int x = 0, y = 0;
    XPLMGetMouseLocationGlobal(&x, &y);
    EXPECT_EQ(std::pair(x, y), std::pair(321, 123)) << "move puts the mouse there";
}

TEST_F(Scenario, FailuresNameTheLineAndWhatWentWrong)
{
    struct Row {
        const char* step;
        const char* error;
    };
    // All rows run on one host, so none may change what a later row reads: the first relies on
    // value still being 0. 2000000 frames are refused before any is run, and 99999999999 does not
    // fit a 32-bit int. "click-widget Press me" finds no tree because the test plug-in writes one
    // only while its panel is open, and no row opens it.
    const Row rows[] = {
        { "expect-dataref simhost_test/value 3", "expected dataref simhost_test/value to be 3, but it is 0" },
        { "expect-dataref no/such 1", "expected dataref no/such to be 1, but there is no such dataref" },
        { "expect-log never written", "expected Log.txt to contain \"never written\"" },
        { "set-dataref simhost_test/loop_calls 4", "setting dataref simhost_test/loop_calls: not writable" },
        { "frames many", "not a number: many (usage: frames <count>)" },
        { "click 1", "usage: click <x> <y>" },
        { "move 1", "usage: move <x> <y>" },
        { "frames 2000000", "frames: the count must be 0 to 1000000" },
        { "click 1 99999999999", "out of range: 99999999999" },
        { "key", "usage: key <char|code> [virtual key] [shift] [alt] [ctrl]" },
        { "key ab", "not a key: ab" },
        { "message com.example.nobody 5", "no plug-in with signature com.example.nobody" },
        { "message xplane to com.example.nobody 5", "no plug-in with signature com.example.nobody" },
        { "message xplane 5 seven", "not an integer or a \"text\" parameter: seven" },
        { "wait-log 3", "usage: wait-log <max frames> <text>" },
        { "vr sideways", "usage: vr enter|exit" },
        { "menu Plugins/Nothing", "clicking menu Plugins/Nothing: no item \"Nothing\" in menu \"Plugins\"" },
        { "command-once sim/no/such", "triggering command sim/no/such: unknown command" },
        { "window Nobody", "no visible window has the title \"Nobody\" (windows: none)" },
        { "click-widget Press me", "no plug-in wrote its widgets (is the test variant of the plug-in loaded?)" },
        { "expect-text", "usage: expect-text [in \"<window title>\"] <text>" },
        { "expect-pixel 1 2 3", "usage: expect-pixel <x> <y> <r> <g> <b> [tolerance]" },
        { "expect-pixel 1 2 0 0 0", "no pixel at 1 2 (no OpenGL, or outside the screen)" },
        { "fly to the moon", "unknown step \"fly\"" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        std::istringstream script(std::string("frames 1\n") + row.step + "\n");
        auto result = run_script(*host, script, "bad.txt");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().full(), std::string("bad.txt:2: ") + row.error);
    }
}

TEST_F(Scenario, ClickInAWindowFindsItByTitleWhereverItIs)
{
    // Two windows whose titles share a start: the first in the host's list is meant, and the
    // point is measured from its top-left corner, x right and y down.
    display::testing::Probe first, second;
    make_window(first, { 300, 500, 400, 400 }, "Watch (2)");
    make_window(second, { 600, 500, 700, 400 }, "Watch (2) again");
    // The title is the rest of the line after the two numbers, spaces and brackets included, and
    // it needs to match only the start of a window's title, so both windows qualify.
    std::istringstream script("click-window 10 30 Watch (2)\n");
    auto result = run_script(*host, script, "window.txt");
    ASSERT_TRUE(result) << result.error().full();
    ASSERT_EQ(first.count("click"), 2); // press and release
    // 300 + 10 across; the y below is 500 - 30 = 470, because screen y grows upwards while the
    // step counts down from the top.
    EXPECT_EQ(first.events.back().x, 310);
    EXPECT_EQ(first.events.back().y, 470);
    EXPECT_EQ(second.count("click"), 0);

    const std::pair<const char*, const char*> failures[] = {
        { "click-window 10 30 Search", "no window titled \"Search…\" (windows: \"Watch (2)\", \"Watch (2) again\")" },
        { "click-window 10 30", "usage: click-window <x> <y> <title>" },
        { "click-window ten 30 Watch", "not a number: ten (usage: click-window <x> <y> <title>)" },
    };
    for (const auto& [step, error] : failures) {
        SCOPED_TRACE(step);
        std::istringstream bad(std::string(step) + "\n");
        auto failed = run_script(*host, bad, "bad.txt");
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().full(), std::string("bad.txt:1: ") + error);
    }
    // Destroyed in the plug-in's name, as they were created, and before the probes their refcons
    // point to go out of scope.
    for (auto* probe : { &first, &second }) {
        CallingPlugin as_plugin(plugin);
        XPLMDestroyWindow(probe->id);
    }
}


// Windows by title and widgets by what they show, from the tree a plug-in writes when asked.
TEST_F(Scenario, WindowsByTitleAndWidgetsByText)
{
    // Message 0x7E000009 makes the plug-in open its panel, which the following steps need. The
    // button spans 250 to 350 across and 360 to 380 up, and the click lands in its middle, 300
    // 370. expect-text accepts "Twin" although two widgets show it.
    std::istringstream script(R"(message xplane to com.tavrenko.simhost_test 0x7E000009
window Probe panel
click-widget Press me
expect-log test_plugin: click 300 370
expect-text Twin
reload-plugins
expect-log test_plugin: start id
)");
    auto result = run_script(*host, script, "widgets.txt");
    ASSERT_TRUE(result) << result.error().full();
    EXPECT_EQ(host->plugin_reloads(), 1);
    // The reload stopped the plug-in, and its panel with it.
    EXPECT_FALSE(run_step(*host, "window Probe panel"));

    // The plug-in forgot its panel when it stopped, so the same message opens a new one.
    ASSERT_TRUE(run_step(*host, "message xplane to com.tavrenko.simhost_test 0x7E000009"));
    // A click needs exactly one match, so the two "Twin" texts are refused. Widget text is
    // compared whole, unlike window titles, so "Press" does not find "Press me". The last text
    // holds a real line break and tab, decoded from the escapes in the dump, and the flexbox with
    // its empty text is not listed.
    const std::pair<const char*, const char*> failures[] = {
        { "click-widget Twin", "2 widgets have the text \"Twin\"" },
        { "click-widget Press", "no widget has the text \"Press\"" },
        { "expect-text Press", "no widget has the text \"Press\" (texts: \"Press me\", \"Twin\", \"Twin\", \"line\none\ttab\")" },
    };
    expect_failures(failures);
}

// A widget step may look in one window only, found by the title of the host window the
// dump's window line stands for; a release follows a press that stays down.
TEST_F(Scenario, WidgetStepsLookInTheWindowsOfATitle)
{
    // The panel's rectangle in the host, 200 400 400 300, is the same as the dump's window line.
    // The quoted title may be just the start of the real one, as "Probe" is here.
    std::istringstream script(R"(message xplane to com.tavrenko.simhost_test 0x7E000009
click-widget in "Probe" Press me
expect-log test_plugin: click 300 370
expect-text in "Probe panel" Twin
press-widget in "Probe panel" Press me
release-widget in "Probe panel" Press me
no-window Other
)");
    auto result = run_script(*host, script, "in.txt");
    ASSERT_TRUE(result) << result.error().full();
    // One line from click-widget and one from press-widget; the panel logs presses only, so
    // releases add nothing.
    EXPECT_EQ(count_of(host->log_text(), "test_plugin: click 300 370"), 2);

    // The window filter does not relax the other rules: "Twin" is still ambiguous inside the
    // panel. A missing closing quote or missing text gives the usage line, and no-window also
    // matches by the start of a title.
    const std::pair<const char*, const char*> failures[] = {
        { "click-widget in \"Other\" Press me", "no widget has the text \"Press me\" in a window titled \"Other…\"" },
        { "expect-text in \"Other\" Twin", "no widget has the text \"Twin\" in a window titled \"Other…\" (texts: none)" },
        { "click-widget in \"Probe\" Twin", "2 widgets have the text \"Twin\" in a window titled \"Probe…\"" },
        { "click-widget in \"Probe Press me", "usage: click-widget [in \"<window title>\"] <text>" },
        { "release-widget in \"Probe\"", "usage: release-widget [in \"<window title>\"] <text>" },
        { "no-window Probe", "a visible window has the title \"Probe panel\"" },
    };
    expect_failures(failures);
}

// Typed characters carry the virtual key a keyboard gives them; '.' is not Delete (0x2E).
TEST_F(Scenario, TypingSendsEachCharacterWithItsVirtualKey)
{
    display::testing::Probe probe;
    make_window(probe, { 300, 500, 400, 400 }, "Field");
    {
        // The inner scope ends the plug-in's turn as caller before the steps run, so they are not
        // made in its name.
        CallingPlugin as_plugin(plugin);
        XPLMTakeKeyboardFocus(probe.id);
    }
    ASSERT_TRUE(run_step(*host, "type a.B-7,/=!"));
    ASSERT_TRUE(run_step(*host, "key ."));
    ASSERT_TRUE(run_step(*host, "key end"));
    struct Key {
        char key, virtual_key;
        int flags;
    };
    // Nine rows for the typed text, then one for each key step. A capital letter carries the shift
    // flag, '!' has neither a virtual key nor a flag, and "end" has a virtual key but no
    // character. The char casts keep values above 127 comparable with the event's char field.
    const Key expected[] = {
        { 'a', 'A', 0 },
        { '.', char(0xB9), 0 },
        { 'B', 'B', xplm_ShiftFlag },
        { '-', char(0xB1), 0 },
        { '7', '7', 0 },
        { ',', char(0xB7), 0 },
        { '/', char(0xB8), 0 },
        { '=', char(0xB0), 0 },
        { '!', 0, 0 },
        { '.', char(0xB9), 0 },
        { 0, 0x23, 0 },
    };
    std::vector<display::testing::Event> downs;
    // Releases are recorded as key events too, so only those with the down flag are kept.
    for (const auto& e : probe.events)
        if (e.kind == "key" && (e.flags & xplm_DownFlag))
            downs.push_back(e);
    // Has to be fatal, because the loop below indexes expected by the position in downs.
    ASSERT_EQ(downs.size(), std::size(expected));
    for (std::size_t i = 0; i < downs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(downs[i].key, expected[i].key);
        EXPECT_EQ(downs[i].virtual_key, expected[i].virtual_key);
        EXPECT_EQ(downs[i].flags & ~xplm_DownFlag, expected[i].flags);
    }
    EXPECT_EQ(run_step(*host, "type").error().full(), "usage: type <text>");
    CallingPlugin as_plugin(plugin);
    XPLMDestroyWindow(probe.id);
}

// Byte data by its bytes, zeros and all.
TEST_F(Scenario, BytesAreComparedFromTheFirst)
{
    // A raw string, so the step itself receives the backslashes and decodes them; \0 and \x00 both
    // mean one zero byte. These 9 bytes are fewer than the dataref holds, so matching its start is
    // enough.
    ASSERT_TRUE(run_step(*host, R"(expect-bytes simhost/fixture/bytes "simhost\0\x00")"));
    // Text after the closing quote does not make the step fail.
    ASSERT_TRUE(run_step(*host, R"(expect-bytes simhost/fixture/bytes "sim" host)"));
    // The comparison is case-sensitive, and the first error prints the data in full: 7 letters and
    // 9 zeros. Text without both quotes gives the usage line, while a bad escape is named by
    // itself.
    const std::pair<const char*, const char*> failures[] = {
        { R"(expect-bytes simhost/fixture/bytes "simhosT")",
          "expected dataref simhost/fixture/bytes to start with \"simhosT\", but it holds "
          "\"simhost\\0\\0\\0\\0\\0\\0\\0\\0\\0\"" },
        { R"(expect-bytes simhost/fixture/int "4")",
          "expected dataref simhost/fixture/int to hold bytes, but there is no such byte dataref" },
        { R"(expect-bytes simhost/fixture/bytes simhost)", "usage: expect-bytes <name> \"<text>\" [more]" },
        { R"(expect-bytes simhost/fixture/bytes "simhost)", "usage: expect-bytes <name> \"<text>\" [more]" },
        { R"(expect-bytes simhost/fixture/bytes "\xZZ")", "not a byte: \\xZZ" },
    };
    expect_failures(failures);
}

// Needs no host, as the parser works on plain text. Fields are split by tabs, and the rectangle
// reads left, top, right, bottom.
TEST(WidgetDump, LinesBecomeWidgetsWithTheirTextsUnescaped)
{
    const auto widgets = parse_widget_dump("window 0 10 10 0\n"
                                           "0\tflexbox\t0 10 10 0\t-\t1\t\n"
                                           "1\ttext field\t1 9 9 1\t0.100 0.200 0.300\t1\ta\\\\b\\nc\\td\n"
                                           "1\tbutton\t1 9 x 1\t-\t0\tbroken\n"
                                           "garbage");
    // Two of the four lines below the window line survive: the one with "x" in its rectangle and
    // the one without fields are dropped, and neither stops the parsing. Fatal, because widgets[1]
    // is read next.
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(widgets[1].depth, 1);
    EXPECT_EQ(widgets[1].kind, "text field");
    EXPECT_EQ(widgets[1].left, 1);
    EXPECT_EQ(widgets[1].top, 9);
    EXPECT_EQ(widgets[1].bottom, 1);
    EXPECT_TRUE(widgets[1].focus);
    // The dump holds a doubled backslash, \n and \t as escapes; they become one backslash, a line
    // break and a tab.
    EXPECT_EQ(widgets[1].text, "a\\b\nc\td");
    // Each widget knows the window line above it.
    EXPECT_EQ(std::tuple(widgets[1].window_left, widgets[1].window_top, widgets[1].window_right, widgets[1].window_bottom),
              std::tuple(0, 10, 10, 0));
}

TEST_F(Scenario, WaitingPastTheLimitSaysForWhat)
{
    std::istringstream script("wait-log 3 a line nobody writes\n");
    auto result = run_script(*host, script, "wait.txt");
    ASSERT_FALSE(result);
    // Compares the start only, since the message goes on with the elapsed time, which varies.
    EXPECT_TRUE(result.error().full().starts_with(
        "wait.txt:1: waiting for \"a line nobody writes\" in Log.txt: not reached after 3 frames"))
        << result.error().full();
}

} // namespace
} // namespace simhost::testing

namespace simhost::testing {
namespace {

// The held key belongs to the host side and not to a script: it stays down through 40 frames and
// past the end of run_script, until a separate key-up step releases it. key-up takes no key name,
// so it depends on an earlier key-down and fails without one.
TEST_F(Scenario, AKeyHeldDownUntilItsKeyUp)
{
    auto stray = run_step(*host, "key-up");
    ASSERT_FALSE(stray);
    EXPECT_EQ(stray.error().full(), "key-up without a key held down (key-down)");
    // key-down has to be told which key, and this failed step must leave nothing held.
    EXPECT_FALSE(run_step(*host, "key-down"));
    std::istringstream script("key-down space\nframes 40\n");
    auto result = run_script(*host, script, "hold.txt");
    ASSERT_TRUE(result) << result.error().full();
    EXPECT_TRUE(display::key_held());
    ASSERT_TRUE(run_step(*host, "key-up"));
    EXPECT_FALSE(display::key_held());
}

} // namespace
} // namespace simhost::testing
