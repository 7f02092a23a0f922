// The five entry points and the plug-in store, through the real host with the probe .xpl
// and its misbehaving variants (QUORVEX_PROBE_MODE).
#include "simhost/testing/host_test.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>

namespace binding_testing {
namespace {

using namespace simhost::testing;

const std::filesystem::path PROBE = QUORVEX_PROBE;

// Members are public because the death test's lambdas reach call() through an EntryPointsTest
// reference, and C++ does not let a derived test class use protected members through a reference
// to its base.
class EntryPointsTest : public HostFixture {
public:
    // The mode variable belongs to the whole process, so it is cleared here to keep one test's
    // misbehaviour out of the next test's load.
    void TearDown() override
    {
        host.reset();
        unsetenv("QUORVEX_PROBE_MODE");
    }

    // Sets the mode before the load, because the probe reads the variable while its XPluginStart
    // runs. A refused start still yields an id: the fail-start tests rely on it to read the
    // identity and to unload. XPLM_NO_PLUGIN_ID comes back when the load itself fails.
    XPLMPluginID load(const char* mode)
    {
        setenv("QUORVEX_PROBE_MODE", mode, 1);
        start_host(test_config());
        auto id = host->load_plugin(PROBE);
        EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().full());
        return id.value_or(XPLM_NO_PLUGIN_ID);
    }

    // Calls an entry point outside the host's own load and unload sequence. F has to be named by
    // the caller because it cannot be deduced from the arguments.
    template<typename F, typename... Args>
    auto call(XPLMPluginID id, const char* name, Args... args)
    {
        auto f = entry_point<F>(PROBE, name);
        EXPECT_NE(f, nullptr) << name;
        // A named object, so that id stays the current plug-in until f has returned; the entry
        // layer finds its data by that id.
        simhost::CallingPlugin as(id);
        return f(args...);
    }
};

TEST_F(EntryPointsTest, FailedStartWritesOneLineAndStopWritesNothing)
{
    expect_report("failed to start; not enabled");
    XPLMPluginID id = load("fail-start");
    auto identity = host->plugin_identity(id);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->start_result, 0);
    // No value means that enable was not called at all, which a result of 0 would not show.
    EXPECT_FALSE(identity->enable_result.has_value());
    // The outermost text only, not the chain; the buffers untouched.
    EXPECT_EQ(host->log_text(), "Plugin failed to start: Probe refused to start\n");
    EXPECT_EQ(identity->name, "");
    EXPECT_EQ(identity->signature, "");
    EXPECT_EQ(identity->description, "");

    host->unload_plugin(id);
    // In this mode construct_plugin returns before it creates a Probe, so there is no destructor
    // to write its stopping lines. Comparing the whole log shows that the unload added nothing.
    EXPECT_EQ(host->log_text(), "Plugin failed to start: Probe refused to start\n");
}

TEST_F(EntryPointsTest, FailureEscapingStartIsAFailedStart)
{
    expect_report("failed to start; not enabled");
    ::testing::internal::CaptureStderr();
    XPLMPluginID id = load("throw-start");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(host->plugin_identity(id)->start_result, 0);
    EXPECT_TRUE(host->log_contains("Plugin failed to start: probe start exploded\n"));
    EXPECT_EQ(count_of(err, "Panic in XPluginStart"), 1);
    host->unload_plugin(id);
}

TEST_F(EntryPointsTest, IdentityTextsAreCutAndChecked)
{
    struct Row {
        const char* mode;
        std::string name;
    };
    // The 300 N's exceed the 255 characters that fit a 256-byte buffer with its ending zero, so 45
    // are cut; the 255 M's just fit. The letters differ, so a stale name from the row before
    // cannot pass. A zero inside the name has the whole name replaced, not cut to Pro.
    const Row rows[] = {
        { "", "Probe" },
        { "name-300", std::string(255, 'N') },
        { "name-255", std::string(255, 'M') },
        { "name-nul", "<invalid>" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        XPLMPluginID id = load(row.mode);
        auto identity = host->plugin_identity(id);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->start_result, 1);
        EXPECT_EQ(identity->name, row.name);
        EXPECT_EQ(identity->signature, "com.tavrenko.quorvex.probe");
        EXPECT_EQ(identity->description, "Exercises every wrapper of the SDK binding");
        host.reset();
    }
}

TEST_F(EntryPointsTest, EnableResults)
{
    struct Row {
        const char* mode;
        int result;
        const char* log_line;   // expected in Log.txt
        const char* panic_line; // expected on standard error
    };
    // A returned error and an escaped exception both give result 0; the exception is told apart by
    // the panic text in Log.txt and on standard error.
    const Row rows[] = {
        { "", 1, "Probe:INFO - Probe enabled\n", nullptr },
        { "enable-error", 0, "Plugin failed to enable: Probe refused to enable\n", nullptr },
        { "throw-enable", 0, "Probe:ERROR - Panic in XPluginEnable: probe enable exploded\n", "Panic in XPluginEnable\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        ::testing::internal::CaptureStderr();
        XPLMPluginID id = load(row.mode);
        std::string err = ::testing::internal::GetCapturedStderr();
        auto identity = host->plugin_identity(id);
        ASSERT_TRUE(identity && identity->enable_result);
        EXPECT_EQ(*identity->enable_result, row.result);
        EXPECT_TRUE(host->log_contains(row.log_line)) << host->log_text();
        if (row.panic_line) {
            EXPECT_EQ(count_of(err, row.panic_line), 1) << err;
        }
        host.reset();
    }
}

TEST_F(EntryPointsTest, AfterAFailureEscapedDisableThePluginIsInert)
{
    XPLMPluginID id = load("throw-disable");
    ::testing::internal::CaptureStderr();
    // Called directly, so the exception escapes disable while the plug-in is still loaded and can
    // be tried again below.
    call<XPluginDisable_f>(id, "XPluginDisable");
    EXPECT_EQ(count_of(::testing::internal::GetCapturedStderr(), "Panic in XPluginDisable\n"), 1);

    EXPECT_EQ(call<XPluginEnable_f>(id, "XPluginEnable"), 0);
    std::string before = host->log_text();
    host->send_message_to(id, 0, 5000);
    host->send_message_to(id, 0, XPLM_MSG_PLANE_LOADED);
    call<XPluginReceiveMessage_f>(id, "XPluginReceiveMessage", 0, 5000, static_cast<void*>(nullptr));
    EXPECT_EQ(host->log_text(), before) << "messages must be dropped without a word";

    // Stop warns, then the removal of the entry still releases the object.
    host->unload_plugin(id);
    std::string log = host->log_text();
    auto warning = log.find("Warning: A plugin that panicked cannot be stopped. It may leak resources.\n");
    auto stopping = log.find("Probe:INFO - Probe stopping\n");
    ASSERT_NE(warning, std::string::npos) << log;
    ASSERT_NE(stopping, std::string::npos) << log;
    EXPECT_LT(warning, stopping);
    // The check is on the one word, so reports about other matters are allowed here.
    for (const auto& report : host->reports())
        EXPECT_EQ(report.find("left"), std::string::npos) << report;
}

TEST_F(EntryPointsTest, FailureEscapingTheReleaseIsContained)
{
    XPLMPluginID id = load("throw-release");
    ::testing::internal::CaptureStderr();
    // The destructor writes its lines and frees its OpenGL objects before it throws, so the
    // stopping line is expected along with exactly one panic.
    host->unload_plugin(id);
    EXPECT_EQ(count_of(::testing::internal::GetCapturedStderr(), "Panic in XPluginStop\n"), 1);
    EXPECT_TRUE(host->log_contains("Probe:INFO - Probe stopping\n"));
}

TEST_F(EntryPointsTest, MessagesReachTheirOperations)
{
    XPLMPluginID id = load("");
    int count = 1234;
    struct Row {
        const char* name;
        XPLMPluginID from;
        int message;
        std::intptr_t param;
        const char* line; // nullptr: ignored, with a WARN line containing `warn`
        const char* warn;
    };
    // Sender 0 is the simulator. Id 111 from plug-in 7 arrives as a custom message, while 114 from
    // plug-in 9 is still taken as datarefs_added. The id 0x51565853 appears in the log as the
    // decimal 1364613203. For the bank message with a pointer the expected text stops before the
    // number, because the address differs from run to run.
    const Row rows[] = {
        { "release planes from another plug-in", 7, 111, 0, "Message: custom_message from 7 id 111 param 0", nullptr },
        { "a plug-in's own id", 9, 5000, 42, "Message: custom_message from 9 id 5000 param 42", nullptr },
        { "the search id", 9, 0x51565853, 0, "Message: custom_message from 9 id 1364613203 param 0", nullptr },
        { "plane crashed", 0, 101, 0, "Message: plane_crashed", nullptr },
        { "plane loaded", 0, 102, 3, "Message: plane_loaded 3", nullptr },
        { "airport loaded", 0, 103, 0, "Message: airport_loaded", nullptr },
        { "scenery loaded", 0, 104, 0, "Message: scenery_loaded", nullptr },
        { "airplane count", 0, 105, 0, "Message: airplane_count_changed", nullptr },
        { "plane unloaded", 0, 106, 2, "Message: plane_unloaded 2", nullptr },
        { "will write prefs", 0, 107, 0, "Message: will_write_prefs", nullptr },
        { "livery loaded", 0, 108, 1, "Message: livery_loaded 1", nullptr },
        { "entered VR", 0, 109, 0, "Message: entered_vr", nullptr },
        { "exiting VR", 0, 110, 0, "Message: exiting_vr", nullptr },
        { "master bank loaded", 0, 112, 0, "Message: fmod_bank_loaded 0", nullptr },
        { "radio bank unloading", 0, 113, 1, "Message: fmod_bank_unloading 1", nullptr },
        { "datarefs added, count not passed on", 0, 114, reinterpret_cast<std::intptr_t>(&count),
          "Message: datarefs_added (host now has", nullptr },
        { "datarefs added from a plug-in with no parameter", 9, 114, 0, "Message: datarefs_added (host now has",
          nullptr },
        { "bank message with another parameter", 9, 112, 7, nullptr, "Invalid bank ID: 7" },
        { "bank message with a pointer", 9, 113, reinterpret_cast<std::intptr_t>(&count), nullptr,
          "Invalid bank ID: " },
        { "negative id", 9, -5, 0, nullptr, "negative message id" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The log keeps growing over the rows, so just the text added after this length is judged.
        std::string before = host->log_text();
        host->send_message_to(id, row.from, row.message, reinterpret_cast<void*>(row.param));
        std::string added = host->log_text().substr(before.size());
        if (row.line) {
            EXPECT_EQ(count_of(added, row.line), 1) << added;
        } else {
            EXPECT_EQ(count_of(added, "Probe:WARN - "), 1) << added;
            EXPECT_EQ(count_of(added, row.warn), 1) << added;
            // The probe's message operations start their line with this prefix, so a count of 0
            // shows that none of them ran.
            EXPECT_EQ(count_of(added, "Message: "), 0) << added;
        }
    }
}

TEST_F(EntryPointsTest, SecondEntryForOneIdLooksUpTheFirstAndStopRemovesBoth)
{
    XPLMPluginID id = load("");
    // A second start under the same id: its own datarefs are taken, so it fails, leaving a
    // second entry without an object behind the first.
    char name[256] = "x", signature[256] = "y", description[256] = "z";
    EXPECT_EQ(call<XPluginStart_f>(id, "XPluginStart", name, signature, description), 0);
    EXPECT_STREQ(name, "x");
    EXPECT_TRUE(host->log_contains("Plugin failed to start: Could not register dataref: quorvex/probe/int\n"));
    EXPECT_EQ(count_of(host->log_text(), "Probe:INFO - Probe stopping\n"), 1); // the second one

    std::string before = host->log_text();
    // Two entries now share the id. One line, not none or two, shows that the lookup stops at the
    // first entry, the one with an object.
    host->send_message_to(id, 0, XPLM_MSG_PLANE_CRASHED);
    EXPECT_EQ(count_of(host->log_text().substr(before.size()), "Message: plane_crashed"), 1);

    host->unload_plugin(id);
    EXPECT_EQ(count_of(host->log_text(), "Probe:INFO - Probe stopping\n"), 2);
    // The front element is read only on failure, when the list holds at least one report.
    EXPECT_TRUE(host->reports().empty()) << host->reports().front();
}

using EntryPointsDeathTest = EntryPointsTest;

// gtest runs suites whose names end in DeathTest before the others, and runs each EXPECT_DEATH
// statement in a child process, so the hosts built there do not exist in this one.
TEST_F(EntryPointsDeathTest, ErrorsThatLeaveNoWayOnEndTheProcessSayingWhy)
{
    // The threadsafe style starts the test program afresh for the child instead of merely forking,
    // since a fork would carry over just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            simhost::HostConfig config = test_config();
            config.features = { "XPLM_WANTS_DATAREF_NOTIFICATIONS" };
            simhost::Host lacking(config);
            (void)lacking.load_plugin(PROBE);
        },
        "No native paths feature");
    // No entry exists under id + 100, unlike the fail-start rows below, where the entry exists
    // without an object. The question mark is escaped because the expected text is a regular
    // expression.
    EXPECT_DEATH(
        {
            XPLMPluginID id = load("");
            call<XPluginEnable_f>(id + 100, "XPluginEnable");
        },
        "Plugin data not found; was this plugin started correctly\\?");
    struct Row {
        const char* entry;
        std::function<void(EntryPointsTest&, XPLMPluginID)> call;
        const char* text;
    };
    const Row rows[] = {
        { "enable", [](EntryPointsTest& t, XPLMPluginID id) { t.call<XPluginEnable_f>(id, "XPluginEnable"); },
          "Plugin must exist to be enabled" },
        { "disable", [](EntryPointsTest& t, XPLMPluginID id) { t.call<XPluginDisable_f>(id, "XPluginDisable"); },
          "Plugin must exist to be disabled" },
        { "message",
          [](EntryPointsTest& t, XPLMPluginID id) {
              t.call<XPluginReceiveMessage_f>(id, "XPluginReceiveMessage", 0, 5000, static_cast<void*>(nullptr));
          },
          "Plugin must exist to receive messages" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_DEATH(
            {
                XPLMPluginID id = load("fail-start");
                row.call(*this, id);
            },
            row.text);
    }
    // The plug-in object is bound to the thread that started it.
    EXPECT_DEATH(
        {
            XPLMPluginID id = load("");
            std::thread other([&] { call<XPluginDisable_f>(id, "XPluginDisable"); });
            other.join();
        },
        "Plugin used from a thread other than the one that started it");
}

} // namespace
} // namespace binding_testing
