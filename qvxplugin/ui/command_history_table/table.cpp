/*
 * Turns the command log into table rows, newest in front, for the whole log or for one command.
 * `update` runs `follow` when the log may have changed; that refreshes the rows of actions that
 * were open, adds rows for actions appended since, and notes which are open now. Actions are known
 * by their index in the log, and `row_of_action` translates that into a position among the rows.
 */
#include "qvxplugin/ui/command_history_table/table.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"
#include "support/log.h"

#include <algorithm>

namespace qvxplugin::ui::command_history_table {

namespace table = zqxp::xplane_ui::widgets::table;

support::Result<CommandHistoryTable> CommandHistoryTable::create(const support::Shared<QVXPlugin>& plugin,
                                                                 const support::Shared<search::CommandLog>& log,
                                                                 std::optional<Record> filter, bool selectable)
{
    const std::string_view lang = l10n::current_language_tag();
    table::TableProps props {
        .empty_text = filter ? l10n::qvx::command_history_empty_single(lang) : l10n::qvx::command_history_empty_all(lang),
        .col_gap = 10,
        .row_gap = 0,
        .selectable = selectable,
        .scroll = true,
    };
    const Table::Labels labels {
        l10n::qvx::command_history_header_command(lang),
        l10n::qvx::command_history_header_duration(lang),
        l10n::qvx::command_history_header_frames(lang),
        l10n::qvx::command_history_header_last_activity(lang),
    };
    auto inner = QVX_TRY(Table::create(std::move(props), labels,
                                       { table::ColumnAlignment::Left, table::ColumnAlignment::Right,
                                         table::ColumnAlignment::Right, table::ColumnAlignment::Right }));
    // The table's handler is still running: the window opens once it has let go.
    inner.set_activation_action([weak = plugin.downgrade()](const HistoryTableRow& row) {
        // The closures hold the plug-in weakly, so the table does not keep it alive. The record is
        // copied out of the row because this action runs later, when the row may be gone.
        return UIHandlerResponse::action([weak, record = row.value()] {
            auto plugin = weak.lock();
            if (!plugin)
                return UIHandlerResponse::handled();
            auto object = plugin->try_borrow();
            if (!object) {
                QVX_ERROR("Error opening plugin window for ref {}: the plugin is busy", search::record_name(record));
                return UIHandlerResponse::handled();
            }
            if (auto opened = (*object)->open_ref_window(record); !opened)
                QVX_ERROR("Error opening plugin window for ref {}: {}", search::record_name(record), opened.error().full());
            return UIHandlerResponse::handled();
        });
    });
    return CommandHistoryTable(std::move(inner), log.downgrade(), std::move(filter));
}

CommandHistoryTable::CommandHistoryTable(Table table, support::Weak<search::CommandLog> log,
                                         std::optional<Record> filter)
    : m_table(std::move(table))
    , m_log(std::move(log))
    , m_filter(std::move(filter))
{
    if (m_filter)
        m_filter_name = search::record_name(*m_filter);
}

// True only when it is certain: without a filter, with a busy record or state, or for a record
// that is no command, the answer is false and `update` goes on to the log.
bool CommandHistoryTable::filter_never_active() const
{
    if (!m_filter)
        return false;
    auto record = m_filter->try_borrow();
    if (!record)
        return false;
    const auto* command = std::get_if<search::RefValue::Command>(&(*record)->value.value);
    if (!command)
        return false;
    auto state = command->state.try_borrow();
    return state && !(*state)->last_activation.has_value();
}

CommandHistoryRow* CommandHistoryTable::row_of_action(std::size_t index)
{
    std::size_t from_back = index;
    if (m_filter) {
        // The binary search needs m_shown ascending, the order in which `follow` appends. With {2,
        // 5, 9}, index 5 gives position 1 and index 4 gives no row.
        const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), index);
        if (it == m_shown.end() || *it != index)
            return nullptr;
        from_back = static_cast<std::size_t>(it - m_shown.begin());
    }
    if (from_back >= m_rows.size())
        return nullptr;
    // New rows go in at the front, so positions count from the back: of three rows, position 0 is
    // m_rows[2].
    return &m_rows[m_rows.size() - 1 - from_back];
}

void CommandHistoryTable::follow(const search::CommandLog& log)
{
    const auto& actions = log.actions();
    // Only open actions change, so the ones open at the last read are all that can have
    // moved; those still open stay remembered below.
    for (const std::size_t index : m_open)
        if (index < actions.size())
            if (CommandHistoryRow* row = row_of_action(index))
                row->update(actions[index]);

    // An action that began and ended since the last read gets its row here, already in its final
    // state.
    for (std::size_t i = m_scanned; i < actions.size(); ++i) {
        const search::CommandActionLogEntry& action = actions[i];
        if (m_filter && !action.record.same_as(*m_filter) && search::record_name(action.record) != m_filter_name)
            continue;
        CommandHistoryRow row = CommandHistoryRow::create(action);
        m_table.add_front(row.make_table_row());
        m_rows.push_front(std::move(row));
        if (m_filter)
            m_shown.push_back(i);
    }
    m_scanned = actions.size();

    // Rebuilt after the new rows exist, because `row_of_action` also serves as the filter here: it
    // finds no row for an action that was left out.
    m_open.clear();
    for (const auto& [record, index] : log.active())
        if (row_of_action(index))
            m_open.push_back(index);
}

void CommandHistoryTable::update(RectI32 visible)
{
    auto log = m_log.lock();
    if (!log) {
        QVX_ERROR("Command log has been dropped, but the table is still alive.");
        return;
    }
    if (filter_never_active())
        return;
    if (auto l = log->try_borrow()) {
        const search::Instant last = (*l)->last_event_time();
        // While a shown action is open the log is read at each update it is free, so a growing
        // frame count or an end is picked up even at an equal event time.
        if (m_seen_event != last || m_scanned != (*l)->actions().size() || !m_open.empty()) {
            follow(**l);
            m_seen_event = last;
        }
    } else {
        QVX_DEBUG("Command log busy; history left as it was");
    }
    // Runs even when the log was busy, so the visible live durations keep moving.
    m_table.update(visible);
}

} // namespace qvxplugin::ui::command_history_table
