// The scanner thread: which requests the full scan queues, in which order; what comes back;
// failures that skip one request or one action; and a release that does not wait for the
// queue.
#include "qvxplugin/threaded_scanner.h"
#include "qvxscan/plan/fly_with_lua.h"
#include "qvxscan/tests/scan_test_support.h"
#include "simhost/testing/host_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <thread>

namespace qvxplugin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvxscan::scan::ScanAction;
using qvxscan::testing::LogCapture;
using search::RefSource;
using support::log::Level;

// An upper bound, not a delay: the waits return as soon as their condition holds, so only a
// failing test takes this long.
constexpr auto PATIENCE = 60s; // far more than any of these scans takes

fs::path write(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

bool has_line(const LogCapture& log, Level level, std::string_view text)
{
    // Kept in a variable so that the search and the comparison with end() use the same container.
    // The whole line must match, not a part of it.
    const auto lines = log.messages(level);
    return std::ranges::find(lines, text) != lines.end();
}

// Waits until the log holds the line (the worker's "completed" line comes after its batches).
void wait_for_line(const LogCapture& log, Level level, const std::string& text)
{
    // The steady clock keeps the deadline right if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!has_line(log, level, text)) {
        // A fatal assertion leaves only this function, which is why it returns void. The calling
        // test goes on, and its own checks then fail as well.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no log line: " << text;
        std::this_thread::sleep_for(1ms);
    }
}

std::vector<ResultsMessageType> take_all(ThreadedScanner& scanner)
{
    std::vector<ResultsMessageType> batches;
    // Ends at the first empty answer, so a batch sent later would be missed. Tests first wait for
    // the log line of the last request they care about.
    while (auto batch = scanner.get_results())
        batches.push_back(std::move(*batch));
    return batches;
}

// Each request comes back as one batch holding its description.
support::Result<std::vector<ScanAction>> echo(const ScanMessageType& request, const std::stop_token&)
{
    // Names given directly in an IgnoreList action come back under the IgnoreBuiltin source
    // without any file being read, so the test sees only the order of the requests.
    return std::vector<ScanAction> { ScanAction::IgnoreList { { request.description() } } };
}

// The host is not started here. Tests that need one call start_host themselves, after they have
// put their files in place.
class ThreadedScannerTest : public simhost::testing::HostFixture {
protected:
    fs::path xplane() { return simhost::testing::sample_xplane(); }

    simhost::FakePlugin fake(std::string signature, const fs::path& relative)
    {
        const auto path = write(xplane() / relative, "stand-in binary");
        // The signature also serves as the name. Braced initialisers are evaluated from left to
        // right, so the copy in the first field is made before the move in the third.
        return { signature, path.string(), std::move(signature), "A fake plug-in" };
    }
};

TEST_F(ThreadedScannerTest, FullScanQueuesEveryRequestInOrder)
{
    const std::string fwl(qvxscan::plan::fly_with_lua::FLY_WITH_LUA_SIGNATURE);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, fs::path>> plugins; // signature, file below the X-Plane folder
        std::vector<std::string> scanned; // ScanPlugin then ScanFlyWithLua descriptions, below the folder
        bool fly_with_lua_found;
    };
    // In the second case both plug-ins with FlyWithLua's signature are still scanned as plug-ins;
    // only the script scan is limited to the first. That gives three plug-in requests and one
    // script request.
    const std::vector<Case> cases = {
        { "three plug-ins, no FlyWithLua",
          { { "com.example.a", "Resources/plugins/A/64/lin.xpl" }, { "com.example.b", "Resources/plugins/B/lin_x64/B.xpl" },
            { "com.example.c", "Resources/plugins/C/c.xpl" } },
          { "Scan plugin at Resources/plugins/A/64/lin.xpl", "Scan plugin at Resources/plugins/B/lin_x64/B.xpl",
            "Scan plugin at Resources/plugins/C/c.xpl" },
          false },
        { "two with FlyWithLua's signature: the first by index",
          { { "com.example.a", "Resources/plugins/A/64/lin.xpl" }, { fwl, "Resources/plugins/FlyWithLua/64/lin.xpl" },
            { fwl, "Resources/plugins/Other/64/lin.xpl" } },
          { "Scan plugin at Resources/plugins/A/64/lin.xpl", "Scan plugin at Resources/plugins/FlyWithLua/64/lin.xpl",
            "Scan plugin at Resources/plugins/Other/64/lin.xpl",
            "Scan FlyWithLua scripts at Resources/plugins/FlyWithLua/64/lin.xpl" },
          true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = simhost::testing::test_config();
        for (const auto& [signature, file] : c.plugins)
            config.fake_plugins.push_back(fake(signature, file));
        start_host(std::move(config));

        // Declared before the scanner so that it catches the worker's first lines. It is also
        // destroyed after the scanner, so lines logged while the worker stops still have somewhere
        // to go.
        LogCapture log;
        auto scanner = ThreadedScanner::create(echo);
        ASSERT_TRUE(scanner);
        ASSERT_TRUE(scanner->scan_initial());
        // Appending an empty component adds a trailing separator, which the descriptions of the
        // folder requests carry too.
        const std::string root = (xplane() / "").string();
        std::vector<std::string> expected = { "Load the internal list", "Load QVX last run files at system path " + root,
                                              "Scan X-Plane " + root };
        for (const auto& s : c.scanned) {
            // Splits the text after " at ", which is four characters long. In "Scan plugin at
            // Resources/..." it is found at 11, so the first 15 characters stay and the rest is
            // put below the X-Plane folder.
            const auto at = s.find(" at ") + 4;
            expected.push_back(s.substr(0, at) + (xplane() / s.substr(at)).string());
        }
        // One worker takes the requests in queue order, so when the last one is complete the
        // batches of all earlier ones have been sent.
        wait_for_line(log, Level::Trace, "Worker has completed request " + expected.back());
        // The last-run lists are all in once the message after their batches is.
        expected.insert(expected.begin() + 2, "(the last-run lists are in)");
        std::vector<std::string> got;
        for (auto& batch : take_all(*scanner)) {
            // This batch carries no names. It becomes a text of its own so that its place can be
            // checked as well: index 2, after the internal list and the last-run request and
            // before the X-Plane scan.
            if (batch.last_run_done) {
                EXPECT_TRUE(batch.names.empty());
                got.emplace_back("(the last-run lists are in)");
                continue;
            }
            EXPECT_EQ(batch.source, RefSource(RefSource::IgnoreBuiltin {}));
            got.insert(got.end(), batch.names.begin(), batch.names.end());
        }
        EXPECT_EQ(got, expected);
        // The line must appear exactly when no plug-in has the signature, so its absence is
        // checked in the other case.
        EXPECT_EQ(has_line(log, Level::Debug, "FlyWithLua not found"), !c.fly_with_lua_found);
    }
}

// The real planners and scanners on the sample folder, with a FlyWithLua whose scripts
// folder holds a FIFO: the scan refuses it at once rather than wait for a writer.
TEST_F(ThreadedScannerTest, FullScanOfTheSampleFolder)
{
    auto config = simhost::testing::test_config();
    config.fake_plugins.push_back(
        fake(std::string(qvxscan::plan::fly_with_lua::FLY_WITH_LUA_SIGNATURE), "Resources/plugins/FlyWithLua/64/lin.xpl"));
    const auto script = write(xplane() / "Resources/plugins/FlyWithLua/Scripts/view.lua",
                              "set(\"sim/graphics/view/field_of_view_deg\", 60)\n");
    const auto fifo = qvxscan::testing::make_fifo("pipe.lua");
    // A rename works only within one file system, so the FIFO and the sample folder have to be on
    // the same one.
    fs::rename(fifo, xplane() / "Resources/plugins/FlyWithLua/Scripts/pipe.lua");
    start_host(std::move(config));

    LogCapture log;
    auto scanner = ThreadedScanner::create();
    ASSERT_TRUE(scanner);
    ASSERT_TRUE(scanner->scan_initial());
    const auto fwl_binary = xplane() / "Resources/plugins/FlyWithLua/64/lin.xpl";
    const auto aircraft = xplane() / "Aircraft/Laminar Research/Cessna 172 SP/Cessna_172SP.acf";
    ASSERT_TRUE(scanner->scan_aircraft(aircraft));
    wait_for_line(log, Level::Trace, "Worker has completed request Scan FlyWithLua scripts at " + fwl_binary.string());
    // The aircraft request was queued last, so after this line nothing is still to come from
    // either call.
    wait_for_line(log, Level::Trace, "Worker has completed request Scan aircraft at " + aircraft.string());
    const auto batches = take_all(*scanner);

    // Guards front() below, which is undefined on an empty vector.
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.front().source, RefSource(RefSource::IgnoreBuiltin {}));
    // Pins the size of the built-in list. Adding or removing an entry there means changing this
    // number.
    EXPECT_EQ(batches.front().names.size(), 1156u);
    // Source and name must be in the same batch. One source may send several batches, so all of
    // them are searched, and other names beside the wanted one do not matter.
    auto found = [&](const RefSource& source, std::string_view name) {
        return std::ranges::any_of(batches, [&](const ResultsMessageType& b) {
            return b.source == source && std::ranges::find(b.names, name) != b.names.end();
        });
    };
    EXPECT_TRUE(found(RefSource::File { script }, "sim/graphics/view/field_of_view_deg"));
    EXPECT_TRUE(found(RefSource::File { xplane() / "Resources/plugins/DataRefs.txt" }, "sim/graphics/VR/enabled"));
    // The sample folder's own particle-system, sound, object and Lua files all parse.
    EXPECT_TRUE(found(RefSource::PssEmitter { xplane() / "Resources/effects/particles.pss", "engine_exhaust" },
                      "sim/flightmodel/engine/ENGN_running"));
    EXPECT_TRUE(found(RefSource::Snd { aircraft.parent_path() / "fmod/Cessna_172SP.snd", "/cockpit/switches/beacon" },
                      "sim/lights/beacon_lights_toggle"));
    EXPECT_TRUE(found(RefSource::Obj8 { aircraft.parent_path() / "objects/yoke.obj",
                                        xplane_parse::obj::Obj8RefSourceOwned::AnimationDataref {} },
                      "sim/joystick/yoke_roll_ratio"));
    EXPECT_TRUE(found(RefSource::File { xplane() / "Resources/plugins/FlyWithLua/Scripts/cockpit_lights.lua" },
                      "sim/cockpit2/switches/beacon_on"));
    EXPECT_EQ(log.messages(Level::Warn), std::vector<std::string> {});
    const auto errors = log.messages(Level::Error);
    // Fatal on a wrong count because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u) << "only the FIFO";
    // Only the beginning is compared: the reason after the last colon is left open.
    EXPECT_TRUE(errors[0].starts_with("Error running scan action Scan file as binary: " +
                                      (xplane() / "Resources/plugins/FlyWithLua/Scripts/pipe.lua").string() + ": "))
        << errors[0];
}

// A request that cannot be planned, or whose planner throws, is skipped with one ERROR line;
// a failing action is skipped with one, and every other batch still comes, in order.
TEST_F(ThreadedScannerTest, FailuresSkipOnlyTheirRequestOrAction)
{
    const auto folder = simhost::testing::test_folder();
    const auto keys = write(folder / "keys.prf", "I\n1005 Version\na <none> sim/k/1\nb <none> sim/k/2\n"
                                                 "c <none> sim/k/3\nd <none> sim/k/4\n");
    const auto missing = folder / "missing.xpl";
    auto planner = [&](const ScanMessageType& request, const std::stop_token&) -> support::Result<std::vector<ScanAction>> {
        // std::get throws for any other kind of request. This test queues nothing but aircraft, so
        // the variant always holds ScanAircraft.
        const auto& file = std::get<ScanMessageType::ScanAircraft>(request.value).aircraft_file;
        if (file == "fails.acf")
            return support::make_error("no plan");
        if (file == "throws.acf")
            throw std::runtime_error("boom");
        // The missing file stands between good actions, so the test shows that work goes on after
        // a failure and not only before one.
        return std::vector<ScanAction> { ScanAction::IgnoreList { { "first" } }, ScanAction::ScanFileAsBinary { missing },
                                         ScanAction::Keyboard { keys }, ScanAction::IgnoreList { { "last" } } };
    };
    LogCapture log;
    // The planner runs on the worker thread and refers to locals of this test. They are declared
    // before the scanner and so outlive it.
    auto scanner = ThreadedScanner::create(planner);
    ASSERT_TRUE(scanner);
    for (const char* file : { "fails.acf", "throws.acf", "works.acf" })
        ASSERT_TRUE(scanner->scan_aircraft(file));
    wait_for_line(log, Level::Trace, "Worker has completed request Scan aircraft at works.acf");

    std::vector<std::vector<std::string>> got;
    for (auto& batch : take_all(*scanner))
        got.push_back(batch.names);
    // All of this comes from works.acf. The keyboard action sends one batch for each of the four
    // bindings and then one with all four names, so it gives five; with "first" and "last" that
    // makes seven. The missing file sends none.
    const std::vector<std::vector<std::string>> expected = {
        { "first" }, { "sim/k/1" }, { "sim/k/2" }, { "sim/k/3" }, { "sim/k/4" }, { "sim/k/1", "sim/k/2", "sim/k/3", "sim/k/4" },
        { "last" },
    };
    EXPECT_EQ(got, expected);
    // Both ways to fail share one prefix. A returned error gives its text directly, while an
    // exception's text follows "Planning failed: ". The whole list is compared, so an extra line
    // would fail the test.
    EXPECT_EQ(log.messages(Level::Error),
              (std::vector<std::string> {
                  "Error planning scan Scan aircraft at fails.acf: no plan",
                  "Error planning scan Scan aircraft at throws.acf: Planning failed: boom",
                  "Error running scan action Scan file as binary: " + missing.string() + ": No such file or directory",
              }));
}

// The scan's plain sources reach the catalogue with every payload; the modifiers by name,
// since the two enumerations number them differently.
TEST(ScanSourceConversion, EveryPayloadReachesTheCatalogueSource)
{
    using S = qvxscan::scan::ScanActionSource;
    using M = qvxscan::scan::keyboard::KeyModifier;
    using K = search::KeyModifier;
    using O = xplane_parse::obj::Obj8RefSourceOwned;
    const fs::path p = "/x/f";
    const O manip { O::ManipulatorDataref { "Flaps" } };
    // A key binding with all three modifiers and one with Option alone show a conversion that
    // copies the numeric value: it would give a wrong name in at least one of them. The order of
    // the modifiers must be kept too.
    const std::vector<std::pair<S, RefSource>> cases = {
        { S::IgnoreBuiltin {}, RefSource::IgnoreBuiltin {} },
        { S::File { p }, RefSource::File { p } },
        { S::DeprecatedDatarefList { p }, RefSource::DeprecatedDatarefList { p } },
        { S::IgnoreList { p }, RefSource::IgnoreList { p } },
        { S::XplaneKeyBinding { p, { M::Shift, M::Option, M::Control }, "F1" },
          RefSource::XplaneKeyBinding { p, { K::Shift, K::Option, K::Control }, "F1" } },
        { S::XplaneKeyBinding { p, { M::Option }, "b" }, RefSource::XplaneKeyBinding { p, { K::Option }, "b" } },
        { S::JoystickAxis { p }, RefSource::XplaneJoystickAxisBinding { p } },
        { S::JoystickButton { p }, RefSource::XplaneJoystickButtonBinding { p } },
        { S::Obj8 { p, manip }, RefSource::Obj8 { p, manip } },
        { S::Snd { p, "/engine" }, RefSource::Snd { p, "/engine" } },
        { S::PssEmitter { p, "exhaust" }, RefSource::PssEmitter { p, "exhaust" } },
        { S::PssFile { p }, RefSource::PssFile { p } },
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(debug_text(expected));
        EXPECT_EQ(to_ref_source(source), expected);
    }
}

// The message that the last-run lists are in follows only lists read whole: until it comes,
// a save leaves the files as they are.
TEST_F(ThreadedScannerTest, LastRunListsAreInOnlyWhenReadWhole)
{
    start_host(simhost::testing::test_config());
    const auto missing = simhost::testing::test_folder() / "missing.txt";
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "a list that cannot be read" : "lists read");
        auto planner = [&](const ScanMessageType& request, const std::stop_token&) -> support::Result<std::vector<ScanAction>> {
            std::vector<ScanAction> plan;
            // Every other request gets an empty plan and so sends nothing, which leaves only the
            // batches of the last-run request to count.
            if (!request.is<ScanMessageType::LoadLastRun>())
                return plan;
            plan.emplace_back(ScanAction::IgnoreList { { "from the list" } });
            // The unreadable list comes after a good one, so one batch is sent before the failure.
            // A part that was read must not count as the whole.
            if (fails)
                plan.emplace_back(ScanAction::LoadOwnList { missing });
            return plan;
        };
        LogCapture log;
        auto scanner = ThreadedScanner::create(planner);
        ASSERT_TRUE(scanner);
        ASSERT_TRUE(scanner->scan_initial());
        // The X-Plane scan is queued after the last-run request, so by now the marker has either
        // been sent or will not come.
        wait_for_line(log, Level::Trace, "Worker has completed request Scan X-Plane " + (xplane() / "").string());
        std::vector<bool> markers;
        for (const auto& batch : take_all(*scanner))
            markers.push_back(batch.last_run_done);
        // With both lists read, the names come first (false) and then the marker (true). With the
        // failure only the names come, so the single entry is false.
        EXPECT_EQ(markers, (fails ? std::vector { false } : std::vector { false, true }));
    }
}

// Releasing drops the two requests queued behind the running one and stops that one where
// it stands: here a planner that would wait for ever but for the stop. Nothing of its plan
// runs, and the stop is no error.
TEST_F(ThreadedScannerTest, ReleaseStopsTheRunningRequestAndDropsTheQueued)
{
    std::mutex mutex;
    // The _any variant is needed because std::condition_variable has no wait that takes a stop
    // token.
    std::condition_variable_any changed;
    std::vector<fs::path> planned;
    auto planner = [&](const ScanMessageType& request, const std::stop_token& stop) -> support::Result<std::vector<ScanAction>> {
        std::unique_lock lock(mutex);
        planned.push_back(std::get<ScanMessageType::ScanAircraft>(request.value).aircraft_file);
        changed.notify_all();
        // The predicate is never true, so only the stop request ends this wait. The mutex is
        // released meanwhile, which lets the test thread look at the planned files.
        changed.wait(lock, stop, [] { return false; });
        return std::vector<ScanAction> { ScanAction::IgnoreList { { "never sent" } } };
    };
    LogCapture log;
    // Held in an optional so that the test can destroy it at a chosen point and still check the
    // log afterwards.
    std::optional<ThreadedScanner> scanner(*ThreadedScanner::create(planner));
    ASSERT_TRUE(scanner->scan_aircraft("running.acf"));
    {
        std::unique_lock lock(mutex);
        // Makes sure the worker has taken the first request before two more are queued. Otherwise
        // the release could find three in the queue instead of two. The predicate is tested before
        // waiting, so a notification that came earlier is not lost. The lock ends with this block:
        // the worker needs the mutex to leave its wait, and holding it during the release would
        // block both threads.
        ASSERT_TRUE(changed.wait_for(lock, PATIENCE, [&] { return !planned.empty(); }));
    }
    ASSERT_TRUE(scanner->scan_aircraft("queued1.acf"));
    ASSERT_TRUE(scanner->scan_aircraft("queued2.acf"));

    // Returns only when the worker has ended, so the planned files can be read below without the
    // mutex.
    scanner.reset();

    EXPECT_EQ(planned, std::vector<fs::path> { "running.acf" });
    EXPECT_TRUE(has_line(log, Level::Debug, "Dropping 2 queued scan requests"));
    EXPECT_TRUE(has_line(log, Level::Trace, "Worker stopped during request Scan aircraft at running.acf"));
    // A stopped request must not be logged as completed, since the other tests take that line as
    // proof that all its batches were sent.
    EXPECT_FALSE(has_line(log, Level::Trace, "Worker has completed request Scan aircraft at running.acf"));
    EXPECT_TRUE(has_line(log, Level::Trace, "Worker stopping"));
    EXPECT_EQ(log.messages(Level::Error), std::vector<std::string> {});
}

} // namespace
} // namespace qvxplugin
