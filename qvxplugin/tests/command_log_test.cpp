// The command log's folding of phases into actions, and the command watch that feeds it
// from the host's command handling.
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/tests/search_fixture.h"

#include <chrono>

namespace qvxplugin::search::testing {
namespace {

support::Shared<RefRecord> command_record(const char* name)
{
    return support::Shared<RefRecord>::make(
        RefRecord { name, name, RefValue { RefValue::Command { {}, support::Shared<CommandState>::make() } }, 0.0f });
}

TEST(CommandLogTest, PhasesFoldIntoActions)
{
    struct Action {
        const char* name;
        int start, last; // event numbers
        int end;         // -1 while open
        std::uint32_t continues;
    };
    struct Row {
        const char* what;
        std::vector<std::pair<const char*, std::uint8_t>> phases;
        std::vector<Action> actions;
        std::size_t open;
    };
    const Row rows[] = {
        { "press, hold, release", { { "a", 0 }, { "a", 1 }, { "a", 1 }, { "a", 2 } }, { { "a", 0, 3, 3, 2 } }, 0 },
        { "continue without begin", { { "a", 1 }, { "a", 2 } }, { { "a", 0, 1, 1, 1 } }, 0 },
        { "end without begin", { { "a", 2 } }, { { "a", 0, 0, 0, 0 } }, 0 },
        { "begin, begin, end closes both", { { "a", 0 }, { "a", 0 }, { "a", 2 } },
          { { "a", 0, 2, 2, 0 }, { "a", 1, 2, 2, 0 } }, 0 },
        { "two commands interleaved", { { "a", 0 }, { "b", 0 }, { "a", 1 }, { "b", 2 } },
          { { "a", 0, 2, -1, 1 }, { "b", 1, 3, 3, 0 } }, 1 },
        { "continue goes to the oldest", { { "a", 0 }, { "a", 0 }, { "a", 1 } },
          { { "a", 0, 2, -1, 1 }, { "a", 1, 1, -1, 0 } }, 2 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Instant t0 = Clock::now();
        const auto at = [&](int i) { return t0 + std::chrono::milliseconds(i + 1); };
        CommandLog log(t0);
        EXPECT_EQ(log.last_event_time(), t0);
        std::map<std::string, support::Shared<RefRecord>> records;
        int i = 0;
        for (const auto& [name, phase] : row.phases) {
            auto it = records.find(name);
            if (it == records.end())
                it = records.emplace(name, command_record(name)).first;
            // A new record of the same name each time for "a": matching is by name.
            log.add(std::string(name) == "a" ? command_record(name) : it->second, phase, at(i++));
        }
        EXPECT_EQ(log.events().size(), row.phases.size());
        EXPECT_EQ(log.last_event_time(), at(i - 1));
        ASSERT_EQ(log.actions().size(), row.actions.size());
        for (std::size_t k = 0; k < row.actions.size(); ++k) {
            SCOPED_TRACE(k);
            const auto& got = log.actions()[k];
            const auto& want = row.actions[k];
            EXPECT_EQ(record_name(got.record), want.name);
            EXPECT_EQ(got.start, at(want.start));
            EXPECT_EQ(got.last_activity, at(want.last));
            EXPECT_EQ(got.end, want.end < 0 ? std::nullopt : std::optional(at(want.end)));
            EXPECT_EQ(got.continue_count, want.continues);
        }
        EXPECT_EQ(log.active().size(), row.open);
    }
}

class CommandWatchTest : public SearchHostTest {
protected:
    void SetUp() override
    {
        SearchHostTest::SetUp();
        host->set_xplane_command_handler("qvx_test/flaps", [this](XPLMCommandPhase phase) {
            xplane_phases.push_back(phase);
            return 1;
        });
    }
    void TearDown() override
    {
        // The log holds command records, whose watches unregister while the host still runs.
        log = support::Shared<CommandLog>::make(Clock::now());
        SearchHostTest::TearDown();
    }
    support::Shared<CommandLog> log = support::Shared<CommandLog>::make(Clock::now());
    std::vector<int> xplane_phases;
};

TEST_F(CommandWatchTest, StampsTheRecordLogsEveryPhaseAndNeverConsumes)
{
    EXPECT_FALSE(RefRecord::make_command("qvx_test/no_such_command", log).has_value());
    auto record = RefRecord::make_command("qvx_test/flaps", log);
    ASSERT_TRUE(record.has_value());
    const auto& state = std::get<RefValue::Command>((*record->try_borrow())->value.value).state;
    EXPECT_FALSE((*state.try_borrow())->last_activation.has_value());

    ASSERT_TRUE(host->command_begin("qvx_test/flaps").has_value());
    EXPECT_TRUE((*state.try_borrow())->active);
    host->run_frames(2); // the host sends continue phases while the command is held
    ASSERT_TRUE(host->command_end("qvx_test/flaps").has_value());
    EXPECT_FALSE((*state.try_borrow())->active) << "an end phase clears it";
    EXPECT_TRUE((*state.try_borrow())->last_activation.has_value()) << "and still stamps";
    {
        auto l = log.try_borrow();
        ASSERT_EQ((*l)->actions().size(), 1u);
        EXPECT_EQ((*l)->actions()[0].continue_count, 2u);
        EXPECT_TRUE((*l)->actions()[0].end.has_value());
        EXPECT_EQ((*l)->events().size(), 4u);
    }
    EXPECT_EQ(xplane_phases, (std::vector<int> { 0, 1, 1, 2 })) << "X-Plane's own handling ran for every phase";

    // The actions of the record's value trigger the command through the host.
    const RefValue& value = (*record->try_borrow())->value;
    value.get_command_once_action()();
    EXPECT_EQ((*log.try_borrow())->events().size(), 6u);
    RefValue dataref_value { RefValue::Deprecated {} };
    dataref_value.get_command_once_action()(); // nothing to trigger
    EXPECT_EQ(xplane_phases.size(), 6u);

    // The log holds the records it names, so the watch lives on with it.
    record.reset();
    ASSERT_TRUE(host->command_once("qvx_test/flaps").has_value());
    EXPECT_EQ((*log.try_borrow())->events().size(), 8u);
}

TEST_F(CommandWatchTest, ReleasingTheRecordRemovesItsWatch)
{
    auto record = RefRecord::make_command("qvx_test/flaps", log);
    ASSERT_TRUE(record.has_value());
    record.reset();
    ASSERT_TRUE(host->command_once("qvx_test/flaps").has_value());
    EXPECT_TRUE((*log.try_borrow())->events().empty());
    EXPECT_EQ(xplane_phases.size(), 2u);
    EXPECT_TRUE(host->reports().empty()) << "nothing left registered";
}

// The host runs the watch also while we hold the log or the record's cell (a window that
// triggers a command from inside its own access): the watch then leaves that part out and
// says so, and the command still works.
TEST_F(CommandWatchTest, BusyLogOrRecordIsSkippedNeutrally)
{
    auto record = RefRecord::make_command("qvx_test/flaps", log);
    ASSERT_TRUE(record.has_value());
    const auto& state = std::get<RefValue::Command>((*record->try_borrow())->value.value).state;
    {
        auto held = log.try_borrow_mut();
        ASSERT_TRUE(host->command_once("qvx_test/flaps").has_value());
    }
    EXPECT_TRUE(host->log_contains("Quorvex:DEBUG - Command log in use; phase 0 of qvx_test/flaps not logged\n"));
    EXPECT_TRUE((*state.try_borrow())->last_activation.has_value());
    EXPECT_TRUE((*log.try_borrow())->events().empty());
    {
        auto held = state.try_borrow_mut();
        ASSERT_TRUE(host->command_once("qvx_test/flaps").has_value());
    }
    EXPECT_TRUE(host->log_contains("Quorvex:DEBUG - Command qvx_test/flaps in use; phase 0 not stamped on it\n"));
    EXPECT_EQ((*log.try_borrow())->events().size(), 2u);
    EXPECT_EQ(xplane_phases.size(), 4u);
}

} // namespace
} // namespace qvxplugin::search::testing
