/*
 * Shows one logged command action as four text cells and keeps them current. `create` fills the
 * cells once, `make_table_row` hands out shared handles to them, and `update` then writes into the
 * same cells, so the table row needs no replacing.
 */
#include "qvxplugin/ui/command_history_table/row.h"

#include "support/log.h"

#include <fmt/format.h>

namespace qvxplugin::ui::command_history_table {

using zqxp::font::FontSize;
using zqxp::xplane_ui::widgets::TextWidget;

DurationValue held_duration(const search::CommandActionLogEntry& action)
{
    // The end decides: an action started at 10 s and ended at 12 s gives a fixed 2 s, while one
    // without an end counts on from 10 s.
    if (action.end)
        return DurationValue::Fixed { std::chrono::duration_cast<std::chrono::nanoseconds>(*action.end - action.start) };
    return DurationValue::Since { action.start };
}

CommandHistoryRow CommandHistoryRow::create(const search::CommandActionLogEntry& action)
{
    TextWidget command = TextWidget::create_with_text(search::record_name(action.record));
    command.set_font_size(FontSize::Small);
    DurationTextWidget duration = DurationTextWidget::create(held_duration(action));
    duration.set_font_size(FontSize::Small);
    TextWidget frames = TextWidget::create_with_text(fmt::format("{}", action.continue_count));
    frames.set_font_size(FontSize::Small);
    // Counts from the last activity even when the action has ended, so this cell stays live.
    DurationTextWidget last = DurationTextWidget::create(DurationValue::Since { action.last_activity });
    last.set_font_size(FontSize::Small);
    return CommandHistoryRow(action.record, support::Shared<TextWidget>::make(std::move(command)),
                             support::Shared<DurationTextWidget>::make(std::move(duration)),
                             support::Shared<TextWidget>::make(std::move(frames)),
                             support::Shared<DurationTextWidget>::make(std::move(last)));
}

HistoryTableRow CommandHistoryRow::make_table_row() const
{
    return HistoryTableRow::create(m_record, { m_command, m_duration, m_frames, m_last_activity });
}

void CommandHistoryRow::update(const search::CommandActionLogEntry& action)
{
    // A new row has no shown activity yet, so its first `update` goes through. After that, an end
    // or a new frame count is displayed only if `last_activity` moved with it.
    if (m_shown_activity == action.last_activity)
        return;
    // A cell another access holds (a draw cannot be running here) is left for the next change.
    if (auto cell = m_duration.try_borrow_mut())
        (*cell)->set_duration(held_duration(action));
    else
        QVX_DEBUG("Duration cell busy; left as it was");
    if (auto cell = m_frames.try_borrow_mut())
        (*cell)->set_text(fmt::format("{}", action.continue_count));
    if (auto cell = m_last_activity.try_borrow_mut())
        (*cell)->set_duration(DurationValue::Since { action.last_activity });
    m_shown_activity = action.last_activity;
}

} // namespace qvxplugin::ui::command_history_table
