// CommandHistoryRow: one row of the command history, one command action (a press, the
// frames it was held, its release, as the command log folds them): the command's name, how
// long it was or has been held, the frames it was continued and how long ago it was last
// active, all in the Small font.
//
//     held:   "sim/flaps_down"   1.3s (live)   42   now (live)
//     ended:  "sim/flaps_down"   2.0s (fixed)  60   4.1s (live)
//
// The row keeps handles to its four cells, which the table row shares, and the action's last
// activity as it last showed it: `update` touches the cells only when that moved, and each
// duration only when its value changed. Live durations re-render themselves at their widget
// update, which the table gives only the rows in view.
#pragma once

#include "qvxplugin/search/command_log.h"
#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/ui/duration_text.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/widgets/table/row.h"
#include "zqxp/xplane_ui/widgets/text.h"

#include <optional>

namespace qvxplugin::ui::command_history_table {

using HistoryTableRow = zqxp::xplane_ui::widgets::table::TableRow<4, support::Shared<search::RefRecord>>;

// Fixed at end - start once the action ended; the time since its start while it is held.
[[nodiscard]] DurationValue held_duration(const search::CommandActionLogEntry& action);

class CommandHistoryRow {
public:
    [[nodiscard]] static CommandHistoryRow create(const search::CommandActionLogEntry& action);

    // A table row with the record as its value and the four cells in column order.
    [[nodiscard]] HistoryTableRow make_table_row() const;
    // Nothing when the action's last activity is the one last shown; else the duration (when
    // it changed), the frame count and the time since the last activity (when it changed).
    void update(const search::CommandActionLogEntry& action);

    [[nodiscard]] const support::Shared<search::RefRecord>& record() const { return m_record; }
    [[nodiscard]] const support::Shared<zqxp::xplane_ui::widgets::TextWidget>& command_cell() const
    {
        return m_command;
    }
    [[nodiscard]] const support::Shared<DurationTextWidget>& duration_cell() const { return m_duration; }
    [[nodiscard]] const support::Shared<zqxp::xplane_ui::widgets::TextWidget>& frames_cell() const { return m_frames; }
    [[nodiscard]] const support::Shared<DurationTextWidget>& last_activity_cell() const { return m_last_activity; }

private:
    CommandHistoryRow(support::Shared<search::RefRecord> record,
                      support::Shared<zqxp::xplane_ui::widgets::TextWidget> command,
                      support::Shared<DurationTextWidget> duration,
                      support::Shared<zqxp::xplane_ui::widgets::TextWidget> frames,
                      support::Shared<DurationTextWidget> last_activity)
        : m_record(std::move(record))
        , m_command(std::move(command))
        , m_duration(std::move(duration))
        , m_frames(std::move(frames))
        , m_last_activity(std::move(last_activity))
    {
    }

    support::Shared<search::RefRecord> m_record;
    support::Shared<zqxp::xplane_ui::widgets::TextWidget> m_command;
    support::Shared<DurationTextWidget> m_duration;
    support::Shared<zqxp::xplane_ui::widgets::TextWidget> m_frames;
    support::Shared<DurationTextWidget> m_last_activity;
    std::optional<search::Instant> m_shown_activity;
};

} // namespace qvxplugin::ui::command_history_table
