/*
 * Checks how the host dispatches commands: handler order, phases, holding, removal during a
 * dispatch, creation and refusal. The handlers and the host's X-Plane action append to one shared
 * trace, which the dispatch tests compare with the expected sequence. An entry is a tag and a
 * phase number, with 0 for begin, 1 for continue and 2 for end, so "H0 X0" is a handler followed
 * by X-Plane at begin. The fixture clears the trace and installs the X-Plane action once the host
 * is running.
 */
#include "simhost/testing/host_test.h"

namespace simhost::testing {
namespace {

// Each handler appends its tag and phase to TRACE and answers as its refcon says.
struct Handler {
    std::string tag;
    int answer = 1;
};
std::string TRACE;
Handler* UNREGISTER_WHICH = nullptr;

// Appends "<tag><phase> " (built piecewise: GCC 12 warns falsely on a chained operator+).
void mark(std::string_view tag, XPLMCommandPhase phase)
{
    TRACE += tag;
    TRACE += std::to_string(phase);
    TRACE += ' ';
}

int record(XPLMCommandRef, XPLMCommandPhase phase, void* refcon)
{
    auto* h = static_cast<Handler*>(refcon);
    mark(h->tag, phase);
    return h->answer;
}

// The 0 and the refcon must match the registration of the handler to remove, since the same
// callback can be registered several times with different refcons.
int removes_another(XPLMCommandRef command, XPLMCommandPhase phase, void*)
{
    mark("R", phase);
    XPLMUnregisterCommandHandler(command, record, 0, UNREGISTER_WHICH);
    return 1;
}

class Commands : public HostTest {
protected:
    void SetUp() override
    {
        // Starts the host, which the command creation and the X-Plane handler below depend on.
        HostTest::SetUp();
        TRACE.clear();
        command = XPLMCreateCommand("test/command", "A test command");
        host->set_xplane_command_handler("test/command", [this](XPLMCommandPhase phase) {
            mark("X", phase);
            return xplane_answer;
        });
    }
    XPLMCommandRef command = nullptr;
    int xplane_answer = 1;
};

TEST_F(Commands, HandlersRunBeforeXPlaneAfterInOrderUntilOneStops)
{
    struct Row {
        const char* name;
        int stop_at; // the handler (0..3) that answers 0, -1 for none; 4 = X-Plane
        const char* trace;
    };
    const Row rows[] = {
        { "all continue", -1, "B10 B20 X0 A10 A20 " },
        { "first before stops", 0, "B10 " },
        { "second before stops", 1, "B10 B20 " },
        { "X-Plane stops", 4, "B10 B20 X0 " },
        { "first after stops", 2, "B10 B20 X0 A10 " },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Handler handlers[] = { { "B1" }, { "B2" }, { "A1" }, { "A2" } };
        if (row.stop_at >= 0 && row.stop_at < 4)
            handlers[row.stop_at].answer = 0;
        xplane_answer = row.stop_at == 4 ? 0 : 1;
        // Registered out of order on purpose: after-handlers first.
        XPLMRegisterCommandHandler(command, record, 0, &handlers[2]);
        XPLMRegisterCommandHandler(command, record, 1, &handlers[0]);
        XPLMRegisterCommandHandler(command, record, 0, &handlers[3]);
        XPLMRegisterCommandHandler(command, record, 1, &handlers[1]);
        // Drops what the previous row's XPLMCommandEnd appended, so that the comparison sees the
        // begin phase alone.
        TRACE.clear();
        XPLMCommandBegin(command);
        EXPECT_EQ(TRACE, row.trace);
        XPLMCommandEnd(command);
        // The handlers are locals of this loop pass, so they must be unregistered before they go
        // out of scope. Tags starting with B were registered with before = 1, and the same flag is
        // needed to remove them.
        for (auto& h : handlers)
            XPLMUnregisterCommandHandler(command, record, h.tag[0] == 'B', &h);
    }
}

TEST_F(Commands, ContinueOncePerFrameWhileHeld)
{
    Handler h { "H" };
    XPLMRegisterCommandHandler(command, record, 1, &h);
    ASSERT_TRUE(host->command_begin("test/command"));
    // Three frames while held give three continue phases; the two frames after the end add none.
    host->run_frames(3);
    ASSERT_TRUE(host->command_end("test/command"));
    host->run_frames(2);
    EXPECT_EQ(TRACE, "H0 X0 H1 X1 H1 X1 H1 X1 H2 X2 ");

    TRACE.clear();
    ASSERT_TRUE(host->command_once("test/command"));
    EXPECT_EQ(TRACE, "H0 X0 H2 X2 ");
    EXPECT_FALSE(host->command_once("test/unknown"));
}

TEST_F(Commands, EndWithoutBeginIsReportedAndNotDispatched)
{
    expect_report("plug-in 0 ended command test/command without a Begin");
    XPLMCommandEnd(command);
    EXPECT_EQ(TRACE, "");
    ASSERT_EQ(host->reports().size(), 1u);
    EXPECT_EQ(host->reports()[0], "plug-in 0 ended command test/command without a Begin");
}

TEST_F(Commands, RemovalDuringADispatchTakesEffectAfterIt)
{
    Handler after { "A" };
    UNREGISTER_WHICH = &after;
    XPLMRegisterCommandHandler(command, removes_another, 1, nullptr);
    XPLMRegisterCommandHandler(command, record, 0, &after);
    // The handler is removed during the begin phase yet still runs in it, as A0 shows. The end
    // phase is a new dispatch and no longer includes it, so no A2 follows.
    XPLMCommandOnce(command);
    EXPECT_EQ(TRACE, "R0 X0 A0 R2 X2 ");
}

TEST_F(Commands, CreateReturnsTheExistingCommandAndCommandsTxtIsLoaded)
{
    // The name decides: the first command's handle comes back although the description differs.
    EXPECT_EQ(XPLMCreateCommand("test/command", "other"), command);
    EXPECT_NE(XPLMFindCommand("sim/operation/pause_toggle"), nullptr);
    EXPECT_EQ(XPLMFindCommand("sim/operation/no_such"), nullptr);
    EXPECT_EQ(XPLMCreateCommand("", "empty"), nullptr);
}

class RefusedCommands : public HostTest {
protected:
    HostConfig config() override
    {
        auto c = test_config();
        c.refused_commands = { "test/refused" };
        return c;
    }
};

TEST_F(RefusedCommands, CreationOfARefusedNameFailsAndLeavesNoCommand)
{
    EXPECT_EQ(XPLMCreateCommand("test/refused", "refused"), nullptr);
    EXPECT_EQ(XPLMFindCommand("test/refused"), nullptr);
    EXPECT_NE(XPLMCreateCommand("test/other", "created"), nullptr);
}

} // namespace
} // namespace simhost::testing
