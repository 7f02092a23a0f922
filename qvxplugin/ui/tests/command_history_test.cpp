// The command history table over a command log made by hand: rows for new actions only,
// newest first, a filter by command name, durations going from live to fixed, and a log or
// a filter command that leaves nothing to show.
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/tests/hand_records.h"
#include "qvxplugin/ui/command_history_table/table.h"
#include "qvxplugin/ui/tests/plugin_object.h"
#include "zqxp/font/fonts.h"
#include "zqxp/tests/gl_recorder.h"
#include "zqxp/tests/log_capture.h"

#include <gtest/gtest.h>

namespace qvxplugin::ui::command_history_table {
namespace {

using namespace std::chrono_literals;
using search::CommandLog;
using search::Instant;
using search::testing::hand_command;

// The phase numbers as the X-Plane SDK defines them for commands; `add` takes them as plain bytes.
constexpr std::uint8_t BEGIN = 0;
constexpr std::uint8_t CONTINUE = 1;
constexpr std::uint8_t END = 2;

class History : public testing::PluginObjectTest {
protected:
    // Without a filter the table covers every command in the log. A failed creation is reported
    // with its full error text.
    CommandHistoryTable make(std::optional<support::Shared<search::RefRecord>> filter = std::nullopt)
    {
        auto table = CommandHistoryTable::create(*plugin, log, std::move(filter), false);
        EXPECT_TRUE(table) << table.error().full();
        return std::move(*table);
    }
    void add(const support::Shared<search::RefRecord>& record, std::uint8_t phase, Instant time)
    {
        (*log.try_borrow_mut())->add(record, phase, time);
    }
    // Each row, top first: "name frames".
    static std::vector<std::string> shown(const CommandHistoryTable& table)
    {
        std::vector<std::string> out;
        for (const auto& row : table.rows())
            out.push_back(search::record_name(row.record()) + " " + (*row.frames_cell().try_borrow())->text());
        return out;
    }

    // The handle passed to each table; one test replaces it to let the first log go.
    support::Shared<CommandLog> log = support::Shared<CommandLog>::make(search::Clock::now());
    // Set a minute back so that the offsets used below, up to eight seconds, still lie in the
    // past.
    Instant t0 = search::Clock::now() - 60s;
};

// The filter record carries an activation time, so it is the empty log that leaves the filtered
// table without rows here.
TEST_F(History, AnEmptyLogShowsItsTextByFilter)
{
    for (const bool filtered : { false, true }) {
        SCOPED_TRACE(filtered);
        auto table = filtered ? make(hand_command("sim/a", t0)) : make();
        table.update({});
        const auto rows = table.table().rows().try_borrow();
        ASSERT_TRUE((*rows)->empty_widget());
        EXPECT_EQ((*(*rows)->empty_widget()->try_borrow())->text(), filtered ? "Never used" : "No commands used");
        EXPECT_EQ(table.row_count(), 0u);
        EXPECT_EQ(table.table().row_count(), 0u);
    }
}

// The log gets three actions: sim/a begun and ended, sim/b likewise, then sim/a begun and
// continued twice without an end. Frames count the continues, hence 0, 0 and 2, listed in reverse
// order of start.
TEST_F(History, AFilterKeepsItsCommandsActionsByNameNewestFirst)
{
    auto a = hand_command("sim/a", t0);
    auto b = hand_command("sim/b", t0);
    add(a, BEGIN, t0);
    add(a, END, t0 + 1s);
    add(b, BEGIN, t0 + 2s);
    add(b, END, t0 + 3s);
    add(a, BEGIN, t0 + 4s);
    add(a, CONTINUE, t0 + 5s);
    add(a, CONTINUE, t0 + 6s);

    auto all = make();
    all.update({});
    EXPECT_EQ(shown(all), (std::vector<std::string> { "sim/a 2", "sim/b 0", "sim/a 0" }));

    // Another handle of the name filters alike.
    auto filtered = make(hand_command("sim/a", t0));
    filtered.update({});
    EXPECT_EQ(shown(filtered), (std::vector<std::string> { "sim/a 2", "sim/a 0" }));
    EXPECT_EQ(filtered.table().row_count(), 2u);

    // Later activity of the other command adds nothing; the held one's end refreshes its row.
    add(b, BEGIN, t0 + 7s);
    // Ends the action begun at t0 + 4s, so its duration becomes fixed at 4s. Its frames stay at 2,
    // because an end is not a frame.
    add(a, END, t0 + 8s);
    filtered.update({});
    EXPECT_EQ(shown(filtered), (std::vector<std::string> { "sim/a 2", "sim/a 0" }));
    EXPECT_EQ((*filtered.rows()[0].duration_cell().try_borrow())->value(), DurationValue(DurationValue::Fixed { 4s }));
}

// The log does hold an action of this name, so the missing activation time on the filter record
// alone keeps the table empty.
TEST_F(History, AFilterCommandNeverActiveLeavesTheTableAsItIs)
{
    auto a = hand_command("sim/a");
    add(a, BEGIN, t0);
    auto filtered = make(hand_command("sim/a"));
    filtered.update({});
    EXPECT_EQ(filtered.row_count(), 0u) << "the filter record has no last activation";
}

TEST_F(History, AHeldActionGoesFromALiveToAFixedDuration)
{
    auto a = hand_command("sim/a", t0);
    add(a, BEGIN, t0);
    auto table = make();
    table.update({});
    ASSERT_EQ(table.row_count(), 1u);
    // The reference is read again after later updates; those only change the cells of this row and
    // add no other, as the row count checked after the end confirms.
    const CommandHistoryRow& row = table.rows()[0];
    EXPECT_EQ((*row.duration_cell().try_borrow())->value(), DurationValue(DurationValue::Since { t0 }));

    add(a, CONTINUE, t0 + 1s);
    add(a, CONTINUE, t0 + 2s);
    table.update({});
    EXPECT_EQ((*row.frames_cell().try_borrow())->text(), "2");
    // A continue leaves the start of the duration at t0 and moves only the last activity, here to
    // the second continue at t0 + 2s.
    EXPECT_EQ((*row.duration_cell().try_borrow())->value(), DurationValue(DurationValue::Since { t0 }));
    EXPECT_EQ((*row.last_activity_cell().try_borrow())->value(), DurationValue(DurationValue::Since { t0 + 2s }));

    add(a, END, t0 + 2500ms);
    table.update({});
    EXPECT_EQ(table.row_count(), 1u);
    // Measured from the begin at t0 to the end at t0 + 2500ms, not to the last continue.
    EXPECT_EQ((*row.duration_cell().try_borrow())->value(), DurationValue(DurationValue::Fixed { 2500ms }));
    EXPECT_EQ((*row.duration_cell().try_borrow())->text().text(), "2.5s");
    // The last activity stays live after the end: it goes on counting, now from the moment of the
    // end.
    EXPECT_EQ((*row.last_activity_cell().try_borrow())->value(), DurationValue(DurationValue::Since { t0 + 2500ms }));
}

// With no begin logged, the continue itself opens the action: it counts as one frame and its time
// becomes the start of the live duration.
TEST_F(History, ALoneContinueGetsARowLikeAnyAction)
{
    auto a = hand_command("sim/a", t0);
    add(a, CONTINUE, t0);
    auto table = make();
    table.update({});
    EXPECT_EQ(shown(table), std::vector<std::string> { "sim/a 1" });
    EXPECT_EQ((*table.rows()[0].duration_cell().try_borrow())->value(), DurationValue(DurationValue::Since { t0 }));
}

// An end with no begin before it also makes an action, with 0 frames. The repeated update after
// the second one checks that an action already shown is not added again.
TEST_F(History, RowsStandForTheFirstActionsAndEachLaterActionGetsOne)
{
    auto a = hand_command("sim/a", t0);
    auto b = hand_command("sim/b", t0);
    add(a, END, t0);
    auto table = make();
    table.update({});
    EXPECT_EQ(shown(table), std::vector<std::string> { "sim/a 0" });
    add(b, END, t0 + 1s);
    table.update({});
    table.update({});
    EXPECT_EQ(shown(table), (std::vector<std::string> { "sim/b 0", "sim/a 0" }));
    EXPECT_EQ(table.table().row_count(), 2u);
}

TEST_F(History, ADroppedLogIsAnErrorAtEachUpdateAndTheRowsStay)
{
    zqxp::testing::LogCapture lines;
    auto a = hand_command("sim/a", t0);
    add(a, END, t0);
    auto table = make();
    table.update({});
    // Assigning a new log lets go of the fixture's handle to the old one. The table must not keep
    // the old log alive itself, or the errors expected below would not appear.
    log = support::Shared<CommandLog>::make(search::Clock::now());
    table.update({});
    table.update({});
    // One error for each of the two updates after the drop; the update before it found the log and
    // added the row that is still counted at the end.
    EXPECT_EQ(lines.count("ERROR - Command log has been dropped, but the table is still alive."), 2);
    EXPECT_EQ(lines.target_of("Command log has been dropped"), "qvxplugin::ui::command_history_table::table");
    EXPECT_EQ(table.row_count(), 1u);
}

} // namespace
} // namespace qvxplugin::ui::command_history_table
