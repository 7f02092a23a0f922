/*
 * Real plug-in libraries are loaded into the host and taken through start, enable, messages,
 * reload and unload, mostly judged by the lines they write to the host's log. Fake plug-ins, which
 * have a table entry and a file but no running code, fill the table beside them. Messages with
 * agreed numbers make the test plug-in act from inside its own callback, which is how sending,
 * reloading and leaking are provoked. Later tests cover the host's utility calls: paths, versions,
 * preferences and the debug log.
 */
#include "simhost/context.h"
#include "simhost/messenger/messenger.h"
#include "simhost/testing/host_test.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace simhost::testing {
namespace {

// The test plug-in acts on these message numbers, so they have to be the same on both sides.
constexpr int ACT_RELOAD = 0x7E000003;
constexpr int ACT_LEAK = 0x7E000004;
constexpr int ACT_BEGIN = 0x7E000005;
constexpr int ACT_SEND = 0x7E000006;
constexpr int ACT_PING = 0x7E000007;

// What ACT_SEND hands to XPLMSendMessageToPlugin.
struct SendRequest {
    // The plug-in reads this through the untyped message parameter, so both sides have to agree on
    // the order and types of the fields.
    XPLMPluginID to;
    int message;
    void* param;
};

// The lines the test plug-in wrote, in order, without its prefix.
std::vector<std::string> plugin_lines(const std::string& log)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < log.size()) {
        auto end = log.find('\n', start);
        // On a last line without a newline, end is npos; the count is then huge and substr takes
        // whatever is left.
        auto line = log.substr(start, end - start);
        if (line.starts_with("test_plugin: "))
            lines.push_back(line.substr(13));
        // Needed because npos + 1 wraps round to 0, which would start the loop again from the top.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

class Plugins : public HostTest {
protected:
    HostConfig config() override
    {
        auto c = test_config();
        // The order matters: X-Plane comes first in the table, then these two with ids 1 and 2,
        // then whatever a test loads. The tests use those ids directly.
        c.fake_plugins = { make_fake_plugin(c.xplane_folder, "DataRefEditor", "xplanesdk.examples.DataRefEditor",
                                            "A plugin that shows all data refs!.").value(),
                           fake_plugin_with_bad_description(c.xplane_folder).value() };
        return c;
    }
    // A failed load is recorded with its error text and gives -1, as a function that returns a
    // value cannot use the ASSERT macros.
    XPLMPluginID load(const char* path = SIMHOST_TEST_PLUGIN)
    {
        auto id = host->load_plugin(path);
        EXPECT_TRUE(id) << (id ? "" : id.error().full());
        return id.value_or(-1);
    }
    // Has the test plug-in `sender` send ACT_PING to `to`; the lines about it that both test
    // plug-ins wrote meanwhile, in order, with their prefixes.
    std::vector<std::string> ping(XPLMPluginID sender, XPLMPluginID to)
    {
        // Marks the end of the log so that only lines written during the send are looked at.
        auto before = host->log_text().size();
        SendRequest request { to, ACT_PING, nullptr };
        // The request can live on the stack because the plug-in uses it before this call returns.
        host->send_message_to(sender, XPLM_PLUGIN_XPLANE, ACT_SEND, &request);
        std::vector<std::string> lines;
        std::istringstream log(host->log_text().substr(before));
        // "sen" picks up both "sending" and "sent", the lines the sender writes before and after
        // its call.
        for (std::string line; std::getline(log, line);)
            if (line.find("sen") != std::string::npos || line.find("ping") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(Plugins, LoadStartsAndEnablesAndUnloadDisablesAndStops)
{
    auto id = load();
    auto identity = host->plugin_identity(id);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->name, "Simhost Test");
    EXPECT_EQ(identity->signature, "com.tavrenko.simhost_test");
    EXPECT_EQ(identity->description, "Exercises the substitute host");
    EXPECT_EQ(identity->start_result, 1);
    EXPECT_EQ(identity->enable_result, 1);
    EXPECT_EQ(host->find_plugin("com.tavrenko.simhost_test"), id);

    // The plug-in's flight loop runs once a frame, so three frames give a count of 3.
    host->run_frames(3);
    EXPECT_EQ(host->dataref_text("simhost_test/loop_calls"), "3");
    host->unload_plugin(id);
    // The dataref count is taken after the unload and still agrees with what the plug-in logged
    // earlier, since its datarefs stay in the table.
    EXPECT_EQ(plugin_lines(host->log_text()),
              (std::vector<std::string> { "start id " + std::to_string(id), "enable",
                                          "datarefs added " + std::to_string(XPLMCountDataRefs()),
                                          "disable", "stop" }));
    EXPECT_TRUE(host->reports().empty()) << host->reports().front();
    EXPECT_FALSE(host->plugin_identity(id));
    // Its datarefs are orphaned, not gone.
    EXPECT_NE(XPLMFindDataRef("simhost_test/value"), nullptr);
    // With the owner gone, the dataref can be found but no longer written.
    EXPECT_EQ(XPLMCanWriteDataRef(XPLMFindDataRef("simhost_test/value")), 0);
}

TEST_F(Plugins, LoadErrorsCarryTheDlopenText)
{
    auto missing = host->load_plugin("/nonexistent/plugin.xpl");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().full().find("/nonexistent/plugin.xpl"), std::string::npos);
    // A shared object without the entry points is refused too.
    auto not_a_plugin = host->load_plugin("libm.so.6");
    ASSERT_FALSE(not_a_plugin);
    // The maths library opens without trouble, so this error comes from the search for the entry
    // points and not from opening the file.
    EXPECT_NE(not_a_plugin.error().full().find("missing entry point XPluginStart"), std::string::npos);
}

TEST_F(Plugins, AFailedStartIsNotEnabledAndGetsNoMessages)
{
    expect_report("failed to start; not enabled");
    // The variable belongs to the whole process, so it is set just around the one load that should
    // fail.
    setenv("SIMHOST_TEST_FAIL_START", "1", 1);
    auto id = load();
    unsetenv("SIMHOST_TEST_FAIL_START");
    auto identity = host->plugin_identity(id);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->start_result, 0);
    EXPECT_FALSE(identity->enable_result);
    host->send_message(XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_CRASHED);
    host->unload_plugin(id);
    // There is no "enable", no message line and no "disable", but the stop entry point is called
    // even after a failed start.
    EXPECT_EQ(plugin_lines(host->log_text()), (std::vector<std::string> { "start id " + std::to_string(id), "stop" }));
}

TEST_F(Plugins, TableHoldsXPlaneFakesAndLoadedPlugins)
{
    auto id = load();
    // X-Plane itself, the two fakes and the loaded plug-in.
    ASSERT_EQ(XPLMCountPlugins(), 4);
    EXPECT_EQ(XPLMGetNthPlugin(0), XPLM_PLUGIN_XPLANE);
    EXPECT_EQ(XPLMGetNthPlugin(3), id);
    EXPECT_EQ(XPLMGetNthPlugin(4), XPLM_NO_PLUGIN_ID);
    auto dre = XPLMFindPluginBySignature("xplanesdk.examples.DataRefEditor");
    EXPECT_EQ(dre, 1);
    EXPECT_EQ(XPLMFindPluginBySignature("no.such.plugin"), XPLM_NO_PLUGIN_ID);

    std::array<char, 256> name {}, path {}, signature {}, description {};
    XPLMGetPluginInfo(dre, name.data(), path.data(), signature.data(), description.data());
    EXPECT_STREQ(name.data(), "DataRefEditor");
    EXPECT_STREQ(description.data(), "A plugin that shows all data refs!.");
    EXPECT_EQ(std::string(path.data()),
              host->system_path().string() + "Resources/plugins/xplanesdk.examples.DataRefEditor/lin_x64/"
                                             "xplanesdk.examples.DataRefEditor.xpl");
    EXPECT_TRUE(std::filesystem::is_regular_file(path.data()));
    // Null is passed for the texts that are not wanted.
    XPLMGetPluginInfo(id, nullptr, path.data(), nullptr, nullptr);
    EXPECT_TRUE(std::string(path.data()).ends_with("simhost_test_plugin.xpl"));
    XPLMGetPluginInfo(2, nullptr, nullptr, nullptr, description.data());
    // The bytes are not valid UTF-8 and have to come through unchanged.
    EXPECT_STREQ(description.data(), "Bad bytes \xff\xfe here \xc3");

    // Filled first, so that an empty name proves the call wrote a NUL for the unknown id.
    name.fill('x');
    XPLMGetPluginInfo(99, name.data(), nullptr, nullptr, nullptr);
    EXPECT_STREQ(name.data(), ""); // unknown id
}

// Replaces the usual fakes with a single one whose name is 300 bytes long; it therefore has id 1.
class LongTexts : public Plugins {
    HostConfig config() override
    {
        auto c = test_config();
        c.fake_plugins = { make_fake_plugin(c.xplane_folder, std::string(300, 'n'), "long", "d").value() };
        return c;
    }
};

TEST_F(LongTexts, PluginInfoIsCutAt255BytesAndANul)
{
    // Larger than the 256 bytes that may be written, so that a write past them would show.
    std::array<char, 300> name;
    name.fill('x');
    XPLMGetPluginInfo(1, name.data(), nullptr, nullptr, nullptr);
    EXPECT_EQ(std::strlen(name.data()), 255u);
    // The text takes bytes 0 to 254 and the NUL byte 255, which leaves 256 as it was filled.
    EXPECT_EQ(name[256], 'x');
}

TEST_F(Plugins, EnteringAndLeavingVrAreAnnouncedAroundTheSwitch)
{
    load();
    host->enter_vr();
    host->enter_vr(); // already in VR: no second message
    EXPECT_EQ(host->dataref_text("sim/graphics/VR/enabled"), "1");
    auto windows = display::windows();
    // The test plug-in has a single window, and that one is moved into VR and back.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(XPLMWindowIsInVR(windows[0]), 1);
    host->exit_vr();
    host->exit_vr();
    std::vector<std::string> vr;
    for (const auto& line : plugin_lines(host->log_text()))
        if (line.starts_with("vr "))
            vr.push_back(line);
    // 109 once VR is on; 110 while it still is, with the window still in it.
    EXPECT_EQ(vr, (std::vector<std::string> { "vr entered 1", "vr exiting 1 1" }));
    EXPECT_EQ(host->dataref_text("sim/graphics/VR/enabled"), "0");
    EXPECT_EQ(XPLMWindowIsInVR(windows[0]), 0);
}

TEST_F(Plugins, MessagesReachEnabledPluginsWithTheSender)
{
    load();
    host->send_message(XPLM_PLUGIN_XPLANE, XPLM_MSG_PLANE_LOADED);
    host->send_message(1, 0x01000000, nullptr);
    auto lines = plugin_lines(host->log_text());
    EXPECT_EQ(lines.at(2), "message 0 102");
    // The sender is the fake plug-in with id 1, and 0x01000000 is 16777216 in decimal.
    EXPECT_EQ(lines.at(3), "message 1 16777216");
}

TEST_F(Plugins, PluginsMessageEachOtherSynchronouslyAsThemselves)
{
    auto a = load();
    auto b = load(SIMHOST_TEST_PEER);
    auto sending = "test_plugin: sending " + std::to_string(ACT_PING) + " to ";
    auto from_a = " from " + std::to_string(a) + " as ";
    struct Case {
        const char* name;
        XPLMPluginID to;
        std::vector<std::string> heard; // between "sending" and "sent"
    };
    // A broadcast also reaches its sender, and the receivers run in load order. X-Plane, a fake
    // and an unknown id hear nothing, yet the send still returns normally.
    const Case cases[] = {
        { "the peer", b, { "test_peer: ping" + from_a + std::to_string(b) } },
        { "itself", a, { "test_plugin: ping" + from_a + std::to_string(a) } },
        { "everyone", XPLM_NO_PLUGIN_ID,
          { "test_plugin: ping" + from_a + std::to_string(a), "test_peer: ping" + from_a + std::to_string(b) } },
        { "X-Plane", XPLM_PLUGIN_XPLANE, {} },
        { "a fake plug-in", 1, {} },
        { "an unknown id", 99, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the receivers write has to lie between the sender's two lines, which shows that
        // they ran inside the send. For the peer that makes three lines: sending, ping, sent.
        std::vector<std::string> expected { sending + std::to_string(c.to) };
        expected.insert(expected.end(), c.heard.begin(), c.heard.end());
        expected.push_back("test_plugin: sent");
        EXPECT_EQ(ping(a, c.to), expected);
    }
    EXPECT_TRUE(host->reports().empty());
}

// The messenger can send from a thread of its own, as a plug-in's worker thread may: the
// receiver runs on that thread, inside the send, and hears the messenger as the sender.
TEST_F(Plugins, AMessageSentFromAnotherThreadRunsTheReceiverThere)
{
    expect_report("XPLM call(s) made off the main thread");
    auto receiver = load();
    auto messenger = load(SIMHOST_MESSENGER);
    // Only the growth of the counter is checked, so calls made earlier do not matter.
    const int before = simhost::off_main_thread_calls();
    simhost::messenger::Order order;
    order.target_signature = "com.tavrenko.simhost_test";
    order.message = ACT_PING;
    order.from_thread = true;
    host->send_message_to(messenger, XPLM_PLUGIN_XPLANE, simhost::messenger::ORDER, &order);
    // Read straight after the send, so the worker's result has to be in the order by the time the
    // send returns.
    EXPECT_TRUE(order.target_found);
    EXPECT_TRUE(host->log_contains("test_plugin: ping from " + std::to_string(messenger) + " as " +
                                   std::to_string(receiver) + "\n"));
    EXPECT_EQ(host->debug_strings_off_main_thread(), 2) << "the receiver's two lines";
    // The send, and the receiver's XPLMGetMyID and two XPLMDebugString calls.
    EXPECT_EQ(simhost::off_main_thread_calls() - before, 4);
}

TEST_F(Plugins, ADisabledPluginHearsNoMessageFromAnother)
{
    expect_report("failed to start; not enabled");
    // Loaded before the variable is set, so this one starts normally and only the peer fails.
    auto a = load();
    setenv("SIMHOST_TEST_FAIL_START", "1", 1);
    auto b = load(SIMHOST_TEST_PEER);
    unsetenv("SIMHOST_TEST_FAIL_START");
    // Sends from the first plug-in and counts the pings that the peer logged.
    auto heard = [&](XPLMPluginID to) {
        auto lines = ping(a, to);
        return std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("test_peer: ping"); });
    };
    EXPECT_EQ(heard(b), 0);
    // A broadcast passes over the disabled peer just as a direct message does.
    EXPECT_EQ(heard(XPLM_NO_PLUGIN_ID), 0);
    // The sender heard its own broadcast, so the zeros above do not come from messages that were
    // never sent.
    EXPECT_TRUE(host->log_contains("test_plugin: ping from " + std::to_string(a)));
}

TEST_F(Plugins, ReloadWaitsForTheCallbackThenCyclesThePlugin)
{
    auto id = load();
    host->run_frames(1);
    host->send_message(XPLM_PLUGIN_XPLANE, ACT_RELOAD);
    auto lines = plugin_lines(host->log_text());
    auto from = std::find(lines.begin(), lines.end(), "message 0 " + std::to_string(ACT_RELOAD));
    ASSERT_NE(from, lines.end());
    // "reload requested" comes before "disable": the callback finished first, and only then was
    // its library stopped. The whole cycle is over when send_message returns, without a frame
    // being run, and the plug-in keeps its id.
    EXPECT_EQ(std::vector<std::string>(from + 1, lines.end()),
              (std::vector<std::string> { "reload requested", "disable", "stop", "start id " + std::to_string(id), "enable" }));
    EXPECT_TRUE(host->reports().empty());
    host->run_frames(2);
    // One frame ran before the reload; a count carried over would be 3.
    EXPECT_EQ(host->dataref_text("simhost_test/loop_calls"), "2"); // a fresh copy runs
}

TEST_F(Plugins, LeftoversAreReportedAndDroppedAtUnload)
{
    auto id = load();
    // One piece of text for each kind of thing the plug-in leaves behind; the last belongs to its
    // window.
    for (const char* leftover : { "a flight loop", "command handler", "unbalanced Begin", "menu \"Leaked\"",
                                  "(\"Leaked\") behind" })
        expect_report(leftover);
    host->send_message(XPLM_PLUGIN_XPLANE, ACT_LEAK);
    host->send_message(XPLM_PLUGIN_XPLANE, ACT_BEGIN);
    host->unload_plugin(id);
    std::string all;
    for (const auto& r : host->reports())
        all += r + "\n";
    EXPECT_NE(all.find("a flight loop"), std::string::npos) << all;
    EXPECT_NE(all.find("1 command handler(s) on sim/none/none"), std::string::npos) << all;
    EXPECT_NE(all.find("1 unbalanced Begin(s) of sim/none/none"), std::string::npos) << all;
    EXPECT_NE(all.find("menu \"Leaked\""), std::string::npos) << all;
    EXPECT_NE(all.find("left window"), std::string::npos) << all;
    // Nothing of it runs any more: the library is gone.
    host->run_frames(2);
    // The leaked handler and the unmatched Begin were both on this command, so triggering it would
    // run into the unloaded library if either were still held.
    ASSERT_TRUE(host->command_once("sim/none/none"));
    // The plug-in's regular menu has gone along with the leaked one.
    EXPECT_EQ(host->dump_menus(), "Plugins\n");
}

TEST_F(Plugins, MenuClickCallsTheHandlerWithTheRefsAsGiven)
{
    load();
    EXPECT_EQ(host->dump_menus(), "Plugins\n  Simhost Test\n    Say hello\n");
    ASSERT_TRUE(host->click_menu("Plugins/Simhost Test/Say hello"));
    // 11 is the menu's ref and 22 the item's, in the order the handler takes them.
    EXPECT_TRUE(host->log_contains("test_plugin: menu 11 22\n"));
    auto missing = host->click_menu("Plugins/Simhost Test/Say goodbye");
    ASSERT_FALSE(missing);
    // The full text joins the outer message and the reason with a colon.
    EXPECT_EQ(missing.error().full(),
              "clicking menu Plugins/Simhost Test/Say goodbye: no item \"Say goodbye\" in menu \"Simhost Test\"");
}

using FakePlugins = HostFixture;

TEST_F(FakePlugins, EachHasAFileInItsOwnFolderAndOneWithoutIsReported)
{
    auto c = test_config();
    struct Row {
        const char* signature;
        const char* asked_folder;
        const char* folder; // under Resources/plugins/
    };
    // The folder comes from the asked name if there is one, else from the signature. Slashes and
    // spaces become underscores, so "../../escape" turns into ".._.._escape" and stays below the
    // plugins folder. A name that is empty or just ".." gets "plugin" in front, giving "plugin"
    // and "plugin..".
    const Row rows[] = {
        { "com.example.fine", "", "com.example.fine" },
        { "../../escape", "", ".._.._escape" },
        { "a/b c", "", "a_b_c" },
        { "..", "", "plugin.." },
        { "", "", "plugin" },
        { "CarstenLynker.FlyWithLua.NG+", "FlyWithLua", "FlyWithLua" },
        { "com.example.fine", "../up", ".._up" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.signature) + " in " + row.asked_folder);
        auto fake = make_fake_plugin(c.xplane_folder, "Fake", row.signature, "A fake", row.asked_folder);
        ASSERT_TRUE(fake) << fake.error().full();
        auto expected = std::filesystem::absolute(c.xplane_folder) / "Resources" / "plugins" / row.folder / "lin_x64" /
                        (std::string(row.folder) + ".xpl");
        EXPECT_EQ(fake->path, expected.string());
        EXPECT_TRUE(std::filesystem::is_regular_file(fake->path));
        // Only the folder name is altered; the signature stays as given.
        EXPECT_EQ(fake->signature, row.signature);
    }

    // The second entry is written out by hand and not made by make_fake_plugin, so no file is
    // created for it.
    c.fake_plugins = { make_fake_plugin(c.xplane_folder, "Fine", "com.example.fine", "Fine").value(),
                       { "Phantom", "/nowhere/phantom.xpl", "com.example.phantom", "No file" } };
    expect_report("fake plug-in com.example.phantom has no file at /nowhere/phantom.xpl");
    start_host(c);
    // The single report is about the phantom; the fake that has its file causes none.
    EXPECT_EQ(host->reports().size(), 1u);
}

using Utilities = HostTest;

TEST_F(Utilities, PathsVersionsAndLanguage)
{
    std::array<char, 512> path {};
    XPLMGetSystemPath(path.data());
    auto root = std::filesystem::absolute(sample_xplane()).lexically_normal();
    // The system path ends in a slash, so callers can append to it directly.
    EXPECT_EQ(std::string(path.data()), root.string() + "/");
    XPLMGetPrefsPath(path.data());
    EXPECT_EQ(std::string(path.data()), root.string() + "/Output/preferences/X-Plane.prf");
    EXPECT_TRUE(std::filesystem::exists(root / "Output" / "preferences" / "Miscellaneous.prf"));

    int xp = 0, xplm = 0, id = 0;
    XPLMGetVersions(&xp, &xplm, &id);
    EXPECT_EQ(xp, 12100);
    EXPECT_EQ(xplm, 400);
    EXPECT_EQ(id, xplm_Host_XPlane);
    // Each of the three outputs may be null.
    XPLMGetVersions(nullptr, nullptr, nullptr);
    EXPECT_EQ(XPLMGetLanguage(), xplm_Language_English);
    EXPECT_EQ(XPLMHasFeature("XPLM_USE_NATIVE_PATHS"), 1);
    EXPECT_EQ(XPLMHasFeature("XPLM_NO_SUCH_FEATURE"), 0);

    std::array<char, 256> name {};
    XPLMGetNthAircraftModel(XPLM_USER_AIRCRAFT, name.data(), path.data());
    EXPECT_STREQ(name.data(), "Cessna_172SP.acf");
    EXPECT_TRUE(std::filesystem::exists(path.data())) << path.data();
}

TEST_F(Utilities, TheUiScaleIsWrittenWhereXPlaneKeepsIt)
{
    struct Row {
        const char* name;
        const char* before;
        const char* after;
    };
    // The first row also gains the newline its last line lacked. In the second, the key matches by
    // its beginning, so the pixel_multiplier_x line is replaced as well, and both lines keep their
    // "\r\n". In the third, the setting goes at the end.
    const Row rows[] = {
        { "replaced in place", "I\nfont_scale 1.0\npixel_multiplier 1.0\nlast 1", "I\nfont_scale 1.0\npixel_multiplier 1.5\nlast 1\n" },
        { "every such line, line ends kept", "pixel_multiplier 1\r\npixel_multiplier_x 2\r\n",
          "pixel_multiplier 1.5\r\npixel_multiplier 1.5\r\n" },
        { "added when missing", "I\nfont_scale 1.0\n", "I\nfont_scale 1.0\npixel_multiplier 1.5\n" },
    };
    auto prf = sample_xplane() / "Output" / "preferences" / "Miscellaneous.prf";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the next call reads it. Binary mode keeps the line ends as written.
        std::ofstream(prf, std::ios::binary | std::ios::trunc) << row.before;
        auto written = write_pixel_multiplier(sample_xplane(), 1.5f);
        ASSERT_TRUE(written) << written.error().full();
        std::ifstream in(prf, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), row.after);
    }
    // There is no such folder, and the error has to name the file that could not be read.
    auto missing = write_pixel_multiplier(test_folder() / "nowhere", 2.0f);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().full().ends_with("Miscellaneous.prf: cannot read the file")) << missing.error().full();
}

TEST_F(Utilities, DebugStringAppendsAndFlushes)
{
    XPLMDebugString("one\n");
    XPLMDebugString(nullptr);
    XPLMDebugString("two\n");
    // The null string in between added nothing.
    EXPECT_EQ(host->log_text(), "one\ntwo\n");
    EXPECT_EQ(host->debug_strings_off_main_thread(), 0);
    expect_report("1 XPLM call(s) made off the main thread");
    // Joined at once, so the line is in the log and counted before the checks below.
    std::thread([] { XPLMDebugString("three\n"); }).join();
    EXPECT_EQ(host->debug_strings_off_main_thread(), 1);
    EXPECT_TRUE(host->log_contains("three\n"));
}

TEST_F(Plugins, SceneryReloadAndNewAircraftAreAnnouncedNextFrame)
{
    load();
    {
        // The requests are made as the first fake plug-in, while the test plug-in listens.
        CallingPlugin calling(1);
        XPLMReloadScenery();
        XPLMReloadScenery();
        XPLMSetUsersAircraft("/x/Aircraft/Other/other.acf");
    }
    EXPECT_EQ(host->reload_scenery_calls(), 2);
    EXPECT_EQ(host->users_aircraft_set(), "/x/Aircraft/Other/other.acf");
    // Nothing is sent during the calls themselves; the announcement waits for a frame.
    EXPECT_FALSE(host->log_contains("message 0 104"));
    host->run_frames(1);
    // Two reloads before the frame are counted as two calls but announced once.
    EXPECT_EQ(count_of(host->log_text(), "message 0 104"), 1);
    EXPECT_EQ(count_of(host->log_text(), "message 0 102"), 1);
}

} // namespace
} // namespace simhost::testing
