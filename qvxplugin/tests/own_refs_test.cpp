// The plug-in's own commands and datarefs on a plug-in object of the test's own, inside the
// substitute host: what each command does and when, what each dataref reads and takes, the
// registration and its rollback, and the calls that arrive while we hold the catalogue or the
// preferences ourselves (another plug-in's accessor run by our value read).
#include "qvxplugin/plugin.h"
#include "qvxplugin/qvx_datarefs.h"
#include "qvxplugin/ui/command_log_window/window.h"
#include "qvxplugin/ui/search_window/window.h"
#include "simhost/commands.h"
#include "simhost/messenger/messenger.h"
#include "simhost/testing/host_test.h"
#include "support/log.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "simhost/testing/x_server.h"
#include "zqxp/clipboard/clipboard.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/xplog.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace qvxplugin::testing {
namespace {

using simhost::testing::count_of;
using simhost::testing::HostTest;
namespace messenger = simhost::messenger;

// Tests that loop over the own commands take them from here, so a command missing from the list
// goes unchecked by them.
constexpr std::array<const char*, 12> COMMANDS {
    "tavrenko/quorvex/new_search_window",   "tavrenko/quorvex/new_command_log",
    "tavrenko/quorvex/reload_aircraft",     "tavrenko/quorvex/reload_scenery",
    "tavrenko/quorvex/reload_plugins",      "tavrenko/quorvex/debug_toggle",
    "tavrenko/quorvex/trace_toggle",        "tavrenko/quorvex/auto_reload_plugins_toggle",
    "tavrenko/quorvex/write_prefs",         "tavrenko/quorvex/write_last_run_files",
    "tavrenko/quorvex/rescan",              "tavrenko/quorvex/watch_clear",
};
// Only update_rate is a float and only watch_count is read-only; the registration test relies on
// both exceptions.
constexpr std::array<const char*, 5> DATAREFS {
    "tavrenko/quorvex/update_rate", "tavrenko/quorvex/debug", "tavrenko/quorvex/trace",
    "tavrenko/quorvex/color_scheme", "tavrenko/quorvex/watch_count",
};
constexpr const char* UPDATE_RATE = "tavrenko/quorvex/update_rate";
constexpr const char* WATCH_COUNT = "tavrenko/quorvex/watch_count";
const std::filesystem::path MESSENGER = SIMHOST_MESSENGER_XPL;

// Gives the shortest text that reads back as the same float. to_chars writes no terminator, so the
// string runs to the returned end.
std::string float_text(float value)
{
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

// Gives each test a plug-in object built inside a running substitute host. Registration is left to
// register_own(), so that a test can also call QVXDatarefs::create itself and look at a failure,
// or keep the result longer than the object.
class OwnRefs : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(x.running()) << "Xvfb did not start";
        (void)zqxp::xplog::init_xplog("Quorvex"); // the process's logger: later tests keep the first
        // The level belongs to the whole process and one test below changes it, so it is set again
        // for every test.
        support::log::set_max_level(support::log::Level::Trace);
        ASSERT_TRUE(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f)); // the watch window's
        plugin = ui::testing::make_plugin_object();
    }
    void TearDown() override
    {
        // A test may have dropped the object already. Otherwise its windows are closed while it
        // still exists, and the object goes before the clipboard, the fonts and the host.
        if (plugin)
            for (auto& window : object().live_windows()) // a window keeps itself until closed
                if (auto top = window.try_borrow_mut())
                    (*top)->close();
        plugin.reset();
        zqxp::clipboard::release_clipboard_service();
        zqxp::font::release_fonts();
        HostTest::TearDown();
    }

    // The own commands and datarefs registered and kept by the object, as start-up does.
    void register_own()
    {
        // Creation finishes before the object is borrowed for change. The object then owns the
        // result, so the registrations do not hang on a local of the test.
        auto own = QVXDatarefs::create(*plugin);
        ASSERT_TRUE(own) << own.error().full();
        (*plugin->try_borrow_mut())->set_provided_datarefs(std::move(*own));
    }

    // The borrow ends on return, so holding the reference blocks no later borrow. The reference is
    // valid only while the plugin member is set.
    [[nodiscard]] const QVXPlugin& object() const { return **plugin->try_borrow(); }
    [[nodiscard]] const support::Shared<search::RefRecords>& catalogue() const { return object().catalogue(); }
    // A copy taken at the moment of the call, so a test must ask again after each change.
    [[nodiscard]] prefs::QVXPrefs settings() const { return **object().get_prefs().try_borrow(); }
    [[nodiscard]] std::string value(const char* name) const { return host->dataref_text(name).value_or("(none)"); }
    // Runs the object's per-frame work directly, which is where actions put off until the next
    // frame are carried out.
    void frame() const { object().every_frame(); }

    // Three host datarefs, watched.
    void watch_three() const
    {
        // Each name borrows the catalogue afresh and lets it go. The find after the add serves
        // whether this call or an earlier one brought the name in, so the list can be filled again
        // after a clear. A failed ASSERT leaves only this helper, not the calling test.
        for (const std::string name : { "simhost/fixture/int", "simhost/fixture/float", "simhost/fixture/double" }) {
            auto c = catalogue().try_borrow_mut();
            (void)(*c)->add(std::span(&name, 1), search::RefSource { search::RefSource::Quorvex {} });
            auto record = (*c)->find(name);
            ASSERT_TRUE(record) << name;
            (*c)->watch(*record);
        }
    }

    // Counts the handlers of every owner, not just ours. A command the host has no entry for gives
    // 0.
    [[nodiscard]] std::size_t handlers_of(const char* command) const
    {
        auto* entry = host->commands().entry(XPLMFindCommand(command));
        return entry ? entry->handlers.size() : 0;
    }

    // Declared before the plug-in object, so the X server and the recorder are destroyed after it.
    simhost::testing::XServer x; // the search window's text field reaches the clipboard
    zqxp::testing::GlRecorder gl;
    std::optional<support::Shared<QVXPlugin>> plugin;
};

// ---- Registration -------------------------------------------------------------------------

TEST_F(OwnRefs, EveryNameIsRegisteredAndEntersTheCatalogueAsTheirOwn)
{
    register_own();
    auto c = catalogue().try_borrow();
    // A name can have several sources; one of our kind among them is enough.
    const auto is_own = [&](const char* name) {
        const auto sources = (*c)->sources_of(name);
        return std::any_of(sources.begin(), sources.end(), [](const search::RefSource& s) {
            return std::holds_alternative<search::RefSource::Quorvex>(s.value);
        });
    };
    for (const char* name : COMMANDS) {
        SCOPED_TRACE(name);
        auto record = (*c)->find(name);
        ASSERT_TRUE(record);
        EXPECT_TRUE((*record->try_borrow())->value.is_command());
        EXPECT_TRUE(is_own(name));
        EXPECT_EQ(handlers_of(name), 1u + 1u) << "ours and the catalogue's command watch";
    }
    for (const char* name : DATAREFS) {
        SCOPED_TRACE(name);
        auto record = (*c)->find(name);
        ASSERT_TRUE(record);
        EXPECT_TRUE((*record->try_borrow())->value.is_dataref());
        EXPECT_TRUE(is_own(name));
        XPLMDataRef ref = XPLMFindDataRef(name);
        // Compared for equality, not by a mask, so a dataref that also offered a second type would
        // fail.
        EXPECT_EQ(XPLMGetDataRefTypes(ref), name == std::string_view(UPDATE_RATE) ? xplmType_Float : xplmType_Int);
        EXPECT_EQ(XPLMCanWriteDataRef(ref), name == std::string_view(WATCH_COUNT) ? 0 : 1);
    }
}

// The parameter is the command the host is configured to refuse, so creation stops at a known
// point.
class RefusedOwnCommand : public OwnRefs, public ::testing::WithParamInterface<const char*> {
protected:
    simhost::HostConfig config() override
    {
        auto c = OwnRefs::config();
        c.refused_commands = { GetParam() };
        return c;
    }
};

// The first command, and the one after the four settings datarefs: whatever was registered
// before it is undone, and neither it nor anything after it enters the catalogue.
TEST_P(RefusedOwnCommand, UndoesEveryRegistrationBeforeIt)
{
    // Called directly, since register_own() would treat the failure as a failed test.
    auto own = QVXDatarefs::create(*plugin);
    ASSERT_FALSE(own);
    EXPECT_EQ(own.error().full(), std::string("command creation failed: `") + GetParam() + "`");
    for (const char* name : COMMANDS) {
        SCOPED_TRACE(name);
        auto c = catalogue().try_borrow();
        auto record = (*c)->find(name);
        // What entered the catalogue keeps its command watch; no handler of ours is left.
        EXPECT_EQ(handlers_of(name), record ? 1u : 0u);
    }
    // The host must take no write for any of them, whether its registration was undone or never
    // reached.
    for (const char* name : DATAREFS)
        EXPECT_FALSE(host->set_dataref(name, "1")) << name << ": unregistered or never registered";
    auto c = catalogue().try_borrow();
    EXPECT_FALSE((*c)->find(GetParam()));
    EXPECT_FALSE((*c)->find(WATCH_COUNT));
    // When watch_clear is refused, the settings datarefs were already created, so update_rate
    // stays in the catalogue although its registration is gone. When new_search_window is refused
    // nothing came before it, and the name is not found. watch_count comes after both and is found
    // in neither case.
    const bool datarefs_before = GetParam() == std::string_view("tavrenko/quorvex/watch_clear");
    EXPECT_EQ((*c)->find(UPDATE_RATE).has_value(), datarefs_before);
}

INSTANTIATE_TEST_SUITE_P(FirstAndTwelfth, RefusedOwnCommand,
                         ::testing::Values("tavrenko/quorvex/new_search_window", "tavrenko/quorvex/watch_clear"));

TEST_F(OwnRefs, ANameOrDescriptionHoldingANulIsRefused)
{
    // The length of 13 is given because a view made from the bare literal would end at the NUL,
    // after 9 characters. The lookup of "test/with" then shows that no shortened name reached the
    // host.
    auto nul = make_command(std::string_view("test/with\0nul", 13), "", *plugin, [](const QVXPlugin&) {});
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().full(), "Invalid name or description");
    EXPECT_EQ(XPLMFindCommand("test/with"), nullptr);
}

// ---- The datarefs ---------------------------------------------------------------------------

// Written in this order on one object: each row's reads follow its write.
TEST_F(OwnRefs, WritesAreReadBackClampedOrAsSwitches)
{
    register_own();
    // One write can be followed by reads of several datarefs, which is how debug and trace are
    // shown not to switch each other.
    struct Row {
        const char* name;
        const char* written;
        std::vector<std::pair<const char*, std::string>> reads;
    };
    const std::string largest = float_text(std::numeric_limits<float>::max());
    // The rate is clamped to the range from 0 to the largest float, while NaN is ignored: it comes
    // right after 7, so 7 must still be read. A switch reads 1 after any non-zero write tried
    // here, even -3. For color_scheme only 1 stays 1; 2 and -1 both become 0.
    const std::vector<Row> rows {
        { UPDATE_RATE, "-5", { { UPDATE_RATE, "0" } } },
        { UPDATE_RATE, "inf", { { UPDATE_RATE, largest } } },
        { UPDATE_RATE, "7", { { UPDATE_RATE, "7" } } },
        { UPDATE_RATE, "nan", { { UPDATE_RATE, "7" } } },
        { UPDATE_RATE, "1.5", { { UPDATE_RATE, "1.5" } } },
        { "tavrenko/quorvex/trace", "1", { { "tavrenko/quorvex/trace", "1" }, { "tavrenko/quorvex/debug", "0" } } },
        { "tavrenko/quorvex/debug", "5", { { "tavrenko/quorvex/debug", "1" }, { "tavrenko/quorvex/trace", "1" } } },
        { "tavrenko/quorvex/debug", "0", { { "tavrenko/quorvex/debug", "0" }, { "tavrenko/quorvex/trace", "1" } } },
        { "tavrenko/quorvex/trace", "-3", { { "tavrenko/quorvex/trace", "1" } } },
        { "tavrenko/quorvex/color_scheme", "2", { { "tavrenko/quorvex/color_scheme", "0" } } },
        { "tavrenko/quorvex/color_scheme", "1", { { "tavrenko/quorvex/color_scheme", "1" } } },
        { "tavrenko/quorvex/color_scheme", "-1", { { "tavrenko/quorvex/color_scheme", "0" } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " = " + row.written);
        ASSERT_TRUE(host->set_dataref(row.name, row.written));
        for (const auto& [name, expected] : row.reads)
            EXPECT_EQ(value(name), expected) << name;
    }
    // The catalogue paces by the same rate; the NaN reached neither.
    EXPECT_EQ((*catalogue().try_borrow())->update_rate(), 1.5f);
    // The rate is kept in two places, the catalogue and the preferences, and a write has to reach
    // both.
    EXPECT_EQ(settings().update_rate, 1.5f);
    EXPECT_TRUE(host->log_contains("DEBUG - Update rate NaN ignored; the rate stays as it was\n"));
    EXPECT_FALSE(host->set_dataref(WATCH_COUNT, "3")) << "watch_count is read-only";
}

// The accessor cannot borrow the catalogue while someone else is changing it. It then answers with
// the count from its last successful read instead of failing.
TEST_F(OwnRefs, WatchCountAnswersTheLastCountWhileTheCatalogueIsBeingChanged)
{
    register_own(); // watch_count's own entry read it while the catalogue was held: 0
    XPLMDataRef count = XPLMFindDataRef(WATCH_COUNT);
    EXPECT_EQ(XPLMGetDatai(count), 0);
    watch_three();
    // More than a check: this read stores the 3 that is answered below. Without it the held
    // catalogue would still give the 0 read before.
    EXPECT_EQ(XPLMGetDatai(count), 3);
    {
        auto held = catalogue().try_borrow_mut();
        (void)(*held)->unwatch((*held)->watch_list().front());
        EXPECT_EQ(XPLMGetDatai(count), 3) << "the catalogue is held: the last count read";
    }
    // The hold ended with the block, so the accessor counts again and sees the one removal: 3 - 1
    // = 2.
    EXPECT_EQ(XPLMGetDatai(count), 2);
}

// ---- The commands ---------------------------------------------------------------------------

TEST_F(OwnRefs, EachCommandActsOnItsBeginOnlyWhateverTheHoldAndEnd)
{
    register_own();
    frame(); // the first frame's rescan and aircraft scan are done with
    watch_three();
    const auto prefs_file = object().get_prefs_path();
    const auto last_run = simhost::testing::sample_xplane() / "Output" / "preferences" / "qvx_last_run_commandrefs.txt";
    // Removed so that the file's appearance can only come from the command under test.
    std::filesystem::remove(last_run);
    // The probe turns the command's effect into text, and the test compares that text before and
    // after instead of knowing each value.
    struct Row {
        const char* command;
        std::function<std::string()> probe;
        std::function<void()> reset; // after the begin's effect, so a second one would show
    };
    // The inner lambda copies the line, because it runs long after this call's parameter is gone.
    const auto log_count = [&](const char* line) {
        return [this, line] { return std::to_string(count_of(host->log_text(), line)); };
    };
    // The command log sits in the same list, so the cast picks out the search windows. A window
    // that cannot be borrowed is not counted.
    const auto search_windows = [&] {
        std::size_t open = 0;
        for (const auto& window : object().live_windows())
            if (auto top = window.try_borrow(); top && dynamic_cast<const ui::search_window::SearchWindow*>(&**top))
                ++open;
        return std::to_string(open);
    };
    // Counters and toggles need no reset, since a second action changes their value again. A
    // window or a file that is merely there would look the same after a second action, so it is
    // closed or removed first. The order matters too: debug_toggle leaves debug mode on, so the
    // DEBUG lines counted by later rows are still logged.
    const std::vector<Row> rows {
        { "tavrenko/quorvex/new_search_window", search_windows, {} },
        { "tavrenko/quorvex/new_command_log",
          [&] { return std::to_string(object().live_command_log_window().has_value()); },
          [&] { (*(*object().live_command_log_window()).try_borrow_mut())->close(); } },
        { "tavrenko/quorvex/reload_aircraft", [&] { return std::to_string(host->users_aircraft_sets()); }, {} },
        { "tavrenko/quorvex/reload_scenery", [&] { return std::to_string(host->reload_scenery_calls()); }, {} },
        { "tavrenko/quorvex/reload_plugins", [&] { return std::to_string(host->plugin_reloads()); }, {} },
        { "tavrenko/quorvex/debug_toggle", [&] { return std::to_string(settings().debug_mode); }, {} },
        { "tavrenko/quorvex/trace_toggle", [&] { return std::to_string(settings().debug_trace); }, {} },
        { "tavrenko/quorvex/auto_reload_plugins_toggle", [&] { return std::to_string(settings().auto_reload_plugins); },
          {} },
        { "tavrenko/quorvex/write_prefs", [&] { return std::to_string(std::filesystem::exists(prefs_file)); },
          [&] { std::filesystem::remove(prefs_file); } },
        // Written, or (the previous run's lists not yet read back) left as they are.
        { "tavrenko/quorvex/write_last_run_files",
          [&, left = log_count("DEBUG - The last-run lists are not all taken in yet; leaving both files as they are\n")] {
              // Joins the number of such lines with the file's presence, so either outcome changes
              // the text: from "00" it becomes "01" if the file was written and "10" if it was
              // left alone.
              return left() + std::to_string(std::filesystem::exists(last_run));
          },
          [&] { std::filesystem::remove(last_run); } },
        { "tavrenko/quorvex/rescan", log_count("DEBUG - Requesting scan of internal list\n"), {} },
        { "tavrenko/quorvex/watch_clear", [&] { return value(WATCH_COUNT); }, [&] { watch_three(); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const auto before = row.probe();
        ASSERT_TRUE(host->command_begin(row.command));
        frame(); // a rescan happens here
        EXPECT_NE(row.probe(), before) << "begin acts";
        if (row.reset)
            row.reset();
        // Read after the reset, so this is the state that the hold and the end must leave
        // untouched.
        const auto settled = row.probe();
        host->run_frames(3); // held: Continue each frame
        frame();
        // The frame after the end matters: an action that waits for the next frame, as the rescan
        // does, would otherwise show up too late to be noticed.
        ASSERT_TRUE(host->command_end(row.command));
        frame();
        EXPECT_EQ(row.probe(), settled) << "continue and end do nothing";
    }
}

// Trace alone does not raise the level; it only counts once debug mode is on. The steps go from
// INFO with trace on, to TRACE when debug joins it, to DEBUG when trace is switched off again.
TEST_F(OwnRefs, TraceWithDebugOffKeepsInfoAndDebugThenGivesTrace)
{
    register_own();
    // The commands flip whatever is set, so the levels expected below hold only when starting with
    // debug off.
    ASSERT_FALSE(settings().debug_mode);
    // SetUp leaves the level at TRACE, which would hide whether the first toggle raised it.
    support::log::set_max_level(support::log::Level::Info);
    ASSERT_TRUE(host->command_once("tavrenko/quorvex/trace_toggle"));
    EXPECT_TRUE(settings().debug_trace);
    EXPECT_EQ(support::log::max_level(), support::log::Level::Info);
    ASSERT_TRUE(host->command_once("tavrenko/quorvex/debug_toggle"));
    EXPECT_EQ(support::log::max_level(), support::log::Level::Trace);
    ASSERT_TRUE(host->command_once("tavrenko/quorvex/trace_toggle"));
    EXPECT_EQ(support::log::max_level(), support::log::Level::Debug);
    // Each line at the level before its change: all three at INFO.
    const auto log = host->log_text();
    EXPECT_NE(log.find("INFO - Debug mode set: debug=false trace=true\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO - Debug mode set: debug=true trace=true\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO - Debug mode set: debug=true trace=false\n"), std::string::npos) << log;
}

TEST_F(OwnRefs, WatchClearEmptiesTheListAndWithNoneDoesNothing)
{
    register_own();
    watch_three();
    object().open_watch_window();
    ASSERT_TRUE(object().live_watch_window());
    ASSERT_TRUE(host->command_once("tavrenko/quorvex/watch_clear"));
    EXPECT_EQ(value(WATCH_COUNT), "0");
    EXPECT_FALSE(object().live_watch_window()) << "the last removal closes the watch window";
    // Comparing the whole log shows that clearing an empty list does not even write a line.
    const auto before = host->log_text();
    ASSERT_TRUE(host->command_once("tavrenko/quorvex/watch_clear"));
    EXPECT_EQ(value(WATCH_COUNT), "0");
    EXPECT_EQ(host->log_text(), before);
}

// The user's aircraft lies in a folder whose name is not UTF-8 (the host takes the first .acf
// under Aircraft/ once the Cessna is gone).
class AircraftPathNotUtf8 : public OwnRefs {
protected:
    // The folder is made here, before the host's configuration is handed over, so that the host
    // finds it when it looks for an aircraft.
    simhost::HostConfig config() override
    {
        const auto aircraft = simhost::testing::sample_xplane() / "Aircraft";
        std::filesystem::remove_all(aircraft / "Laminar Research");
        const auto folder = aircraft / std::string("Bad \xff name");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "plane.acf") << "I\n1100 Version\n";
        return OwnRefs::config();
    }
};

TEST_F(AircraftPathNotUtf8, ReloadPluginsAsksTheReloadAndQueuesNoScan)
{
    register_own();
    frame();
    // The log only grows, so cutting it at this length leaves just what the command and its frame
    // wrote.
    const auto before = host->log_text();
    ASSERT_TRUE(host->command_once("tavrenko/quorvex/reload_plugins"));
    frame();
    const auto log = host->log_text().substr(before.size());
    EXPECT_EQ(host->plugin_reloads(), 1);
    // The plug-in reload does not depend on the aircraft path: it is announced and asked for
    // first, and the failed path then costs only the aircraft scan.
    const auto info = log.find("INFO - Reloading plugins\n");
    const auto error = log.find("ERROR - Error getting current aircraft model: Error converting aircraft path\n");
    ASSERT_NE(info, std::string::npos) << log;
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_LT(info, error);
    EXPECT_EQ(log.find("Re-Scanning aircraft"), std::string::npos) << log;
    EXPECT_EQ(log.find("Requesting scan of aircraft"), std::string::npos) << log;

    // Reloading the aircraft does need the path, so here the same error means that nothing is done
    // at all.
    const auto reloaded = host->log_text();
    const int sets = host->users_aircraft_sets();
    ASSERT_TRUE(host->command_once("tavrenko/quorvex/reload_aircraft"));
    EXPECT_EQ(host->users_aircraft_sets(), sets) << "nothing is reloaded";
    // The search starts after the earlier text, where the same error already stands from
    // reload_plugins.
    EXPECT_NE(host->log_text().find("ERROR - Error getting current aircraft model: Error converting aircraft path\n",
                                    reloaded.size()),
              std::string::npos);
}

// Every phase goes on to X-Plane's own handling and to a handler registered after ours.
int AFTER_CALLS = 0;
// A plain function with a global counter, as the SDK takes a function pointer. Returning 1 lets
// the command go on to the next handler.
int after_handler(XPLMCommandRef, XPLMCommandPhase, void*)
{
    ++AFTER_CALLS;
    return 1;
}

// If one of our handlers returned 0, the host would stop there, and neither X-Plane's own handling
// nor the later handler would be called.
TEST_F(OwnRefs, EveryHandlerLetsTheHostGoOn)
{
    register_own();
    for (const char* name : COMMANDS) {
        SCOPED_TRACE(name);
        int own_handling = 0;
        host->set_xplane_command_handler(name, [&](XPLMCommandPhase) {
            ++own_handling;
            return 1;
        });
        XPLMCommandRef command = XPLMFindCommand(name);
        // The 0 asks to be called after X-Plane's own handling, so this handler is the last to see
        // the command.
        XPLMRegisterCommandHandler(command, &after_handler, 0, nullptr);
        AFTER_CALLS = 0;
        ASSERT_TRUE(host->command_once(name));
        // A single command_once sends a begin and an end, and both phases must pass through, which
        // makes 2.
        EXPECT_EQ(own_handling, 2);
        EXPECT_EQ(AFTER_CALLS, 2);
        // The host matches a handler by all of its arguments, so they repeat those of the
        // registration. The other handler is cleared too, since it refers to a local counter.
        XPLMUnregisterCommandHandler(command, &after_handler, 0, nullptr);
        host->set_xplane_command_handler(name, {});
    }
}

// An action that triggers its own command again: the inner call does nothing.
int OWN_RUNS = 0;

TEST_F(OwnRefs, ACommandTriggeredFromInsideItsOwnActionIsSkipped)
{
    auto handler = make_command("test/reentrant", "Triggers itself", *plugin, [](const QVXPlugin&) {
        // Counts the runs of the action. Without the skip, the line below would start the action
        // again from within itself without end.
        ++OWN_RUNS;
        XPLMCommandOnce(XPLMFindCommand("test/reentrant"));
    });
    ASSERT_TRUE(handler) << handler.error().full();
    OWN_RUNS = 0;
    ASSERT_TRUE(host->command_once("test/reentrant"));
    EXPECT_EQ(OWN_RUNS, 1);
    // The inner call sends a begin and an end while the outer action is still running, so the line
    // is logged twice.
    EXPECT_EQ(count_of(host->log_text(), "DEBUG - Command test/reentrant is still running; this call does nothing\n"),
              2)
        << "its begin and its end";
}

TEST_F(OwnRefs, AfterTheObjectIsGoneCommandsDoNothingAndDatarefsReadZero)
{
    // Kept by the test and not by the object, so the commands and datarefs stay registered after
    // the object is gone.
    auto own = QVXDatarefs::create(*plugin);
    ASSERT_TRUE(own);
    // Set to 1 first, so that the 0 read later comes from the missing object and not from the
    // default.
    ASSERT_TRUE(host->set_dataref("tavrenko/quorvex/debug", "1"));
    plugin.reset();
    EXPECT_EQ(value("tavrenko/quorvex/debug"), "0");
    // The host still accepts the write, because the dataref exists and is writable, but no object
    // is left to take it.
    ASSERT_TRUE(host->set_dataref("tavrenko/quorvex/debug", "1"));
    for (const char* name : COMMANDS)
        EXPECT_TRUE(host->command_once(name)) << name;
    EXPECT_EQ(host->plugin_reloads(), 0);
    EXPECT_EQ(host->reload_scenery_calls(), 0);
}

// ---- From inside our own value read ---------------------------------------------------------

// The messenger's trigger read, run by our catalogue, writes our dataref or triggers our
// command while the catalogue is held: what needs only the preferences happens at once, what
// needs the catalogue at the next frame.
TEST_F(OwnRefs, AnotherPluginActingFromInsideOurValueReadTakesEffectAtOnceOrAtTheNextFrame)
{
    register_own();
    auto messenger_id = host->load_plugin(MESSENGER);
    ASSERT_TRUE(messenger_id) << messenger_id.error().full();
    // The messenger gets a pointer to the order and marks it as carried out in place, so the order
    // must outlive the read that triggers it.
    const auto arm = [&](messenger::Order& order) {
        host->send_message_to(*messenger_id, XPLM_PLUGIN_XPLANE, messenger::ARM, &order);
    };
    // Holds the catalogue while it reads every value. The trigger dataref is among them, so an
    // armed order is carried out in the middle of this call.
    const auto read_values = [&] {
        auto held = catalogue().try_borrow();
        (void)(*held)->update_values();
    };

    messenger::Order debug;
    debug.act = messenger::Act::WriteInt;
    debug.name = "tavrenko/quorvex/debug";
    debug.int_value = 1;
    arm(debug);
    // Adding the trigger reads it once and so runs the armed order. It also puts the trigger in
    // the catalogue, which the later orders rely on.
    object().add_ref(messenger::TRIGGER_DATAREF); // read once while it is added
    EXPECT_TRUE(debug.carried_out);
    EXPECT_TRUE(settings().debug_mode) << "the preferences were free";

    watch_three();
    messenger::Order clear;
    clear.act = messenger::Act::CommandOnce;
    clear.name = "tavrenko/quorvex/watch_clear";
    arm(clear);
    read_values();
    ASSERT_TRUE(clear.carried_out);
    // The command did run, but clearing needs to change the catalogue, so all three entries are
    // still there until the next frame.
    EXPECT_EQ(value(WATCH_COUNT), "3") << "the catalogue was held";
    EXPECT_TRUE(host->log_contains("DEBUG - Busy; clearing the watch list at the next frame\n"));

    messenger::Order command_log;
    command_log.act = messenger::Act::CommandOnce;
    command_log.name = "tavrenko/quorvex/new_command_log";
    arm(command_log);
    read_values();
    ASSERT_TRUE(command_log.carried_out);
    EXPECT_FALSE(object().live_command_log_window()) << "the catalogue was held";

    messenger::Order search;
    search.act = messenger::Act::CommandOnce;
    search.name = "tavrenko/quorvex/new_search_window";
    arm(search);
    read_values();
    ASSERT_TRUE(search.carried_out);
    // Neither window has opened yet: the command log asked for earlier is still waiting as well.
    EXPECT_EQ(object().live_windows().size(), 0u) << "the catalogue was held";
    EXPECT_TRUE(host->log_contains("DEBUG - Busy; opening a search window at the next frame\n"));

    messenger::Order rate;
    rate.act = messenger::Act::WriteFloat;
    rate.name = UPDATE_RATE;
    rate.float_value = 2.0f;
    arm(rate);
    read_values();
    ASSERT_TRUE(rate.carried_out);
    // A rate has to reach the catalogue as well as the preferences, so unlike debug it waits and
    // the old 0 is read.
    EXPECT_EQ(value(UPDATE_RATE), "0");
    // One frame carries out all four waiting actions: the clear, both windows and the rate.
    frame();
    EXPECT_EQ(value(WATCH_COUNT), "0");
    EXPECT_TRUE(object().live_command_log_window());
    EXPECT_EQ(object().live_windows().size(), 2u) << "the command log and the search window";
    EXPECT_EQ(value(UPDATE_RATE), "2");
    EXPECT_EQ((*catalogue().try_borrow())->update_rate(), 2.0f);
}

} // namespace
} // namespace qvxplugin::testing
