// CommandHistoryTable: the command actions of the command log, newest first, in a four-column
// table (command, duration, frames, last activity), for every command or for one. The
// command log window shows it for all commands; the command window for its own.
//
//     auto history = QVX_TRY(CommandHistoryTable::create(plugin, log, record, false));
//     history.update({});   // once a frame: rows for new actions, changed rows refreshed
//
// Rows are only ever added: the n-th row from the bottom belongs to the n-th action (of the
// filter's command, with a filter), and each later action gets a row at the top. A row is
// refreshed when its action's last activity moved (row.h).
//
// A frame costs the new actions and the actions that were open, never the whole log:
//   - with a filter, the table keeps the log positions of its command's actions, extended
//     by the actions added since the last frame;
//   - only an action still open can change (a continue or an end touches open actions
//     alone), so the open ones are remembered and only their rows are refreshed; with no
//     new event since the last frame (`CommandLog::last_event_time`), nothing is read;
//   - the inner table updates only the rows in view, so only they re-render live durations.
//
// The table holds the command log and the plug-in object weakly. With the log gone, each
// update logs an ERROR and leaves the rows as they are. A command filter that was never
// active leaves the whole table, its inner table included, untouched.
#pragma once

#include "qvxplugin/search/command_log.h"
#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/ui/command_history_table/row.h"
#include "support/error.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/widget.h"
#include "zqxp/xplane_ui/widgets/table/table.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui::command_history_table {

class CommandHistoryTable final : public zqxp::xplane_ui::Widget {
public:
    using Record = support::Shared<search::RefRecord>;
    using Table = zqxp::xplane_ui::widgets::table::TableWidget<4, Record>;
    using RectI32 = zqxp::xplane_ui::RectI32;
    using SizeConstraints = zqxp::xplane_ui::SizeConstraints;
    using UIHandlerResponse = zqxp::xplane_ui::UIHandlerResponse;
    using MouseStatus = zqxp::xplane_ui::MouseStatus;
    using CursorStatus = zqxp::xplane_ui::CursorStatus;

    // The table with its headers and empty text in the host's language ("No commands used",
    // or "Never used" with a filter); rows selectable as asked, always scrolling. Activating
    // a row opens its record's window through the plug-in object. The error: no scroll
    // container.
    [[nodiscard]] static support::Result<CommandHistoryTable> create(const support::Shared<QVXPlugin>& plugin,
                                                                     const support::Shared<search::CommandLog>& log,
                                                                     std::optional<Record> filter, bool selectable);

    // The rows the table holds.
    [[nodiscard]] std::size_t row_count() const { return m_rows.size(); }
    [[nodiscard]] const std::deque<CommandHistoryRow>& rows() const { return m_rows; }
    [[nodiscard]] Table& table() { return m_table; }
    [[nodiscard]] const Table& table() const { return m_table; }

    void set_bounds(RectI32 bounds) override { m_table.set_bounds(bounds); }
    [[nodiscard]] RectI32 get_bounds() const override { return m_table.get_bounds(); }
    [[nodiscard]] SizeConstraints get_size_constraints() const override { return m_table.get_size_constraints(); }
    [[nodiscard]] bool has_layout_changed() const override { return m_table.has_layout_changed(); }
    void recompute_layout() override { m_table.recompute_layout(); }
    [[nodiscard]] bool accepts_keyboard_focus() const override { return m_table.accepts_keyboard_focus(); }
    void give_keyboard_focus() override { m_table.give_keyboard_focus(); }
    [[nodiscard]] bool has_keyboard_focus() const override { return m_table.has_keyboard_focus(); }
    void remove_keyboard_focus() override { m_table.remove_keyboard_focus(); }
    bool next_keyboard_focus() override { return m_table.next_keyboard_focus(); }
    bool previous_keyboard_focus() override { return m_table.previous_keyboard_focus(); }
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override
    {
        return m_table.key_press(character, key_flags, virtual_key);
    }
    CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside) override
    {
        return m_table.handle_cursor(x, y, inside);
    }
    void draw(RectI32 visible) const override { m_table.draw(visible); }
    void describe(zqxp::xplane_ui::WidgetDescription& out) const override { m_table.describe(out); }
    void scale_factor_changed() override { m_table.scale_factor_changed(); }
    void font_changed() override { m_table.font_changed(); }
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override
    {
        return m_table.left_click(x, y, status);
    }
    UIHandlerResponse right_click(std::int32_t x, std::int32_t y, MouseStatus status) override
    {
        return m_table.right_click(x, y, status);
    }
    void find_mouse_targets(std::int32_t x, std::int32_t y,
                            std::vector<zqxp::xplane_ui::SharedWidget>& targets) override
    {
        m_table.find_mouse_targets(x, y, targets);
    }
    bool scroll(std::int32_t x, std::int32_t y, std::int32_t clicks) override { return m_table.scroll(x, y, clicks); }
    // Rows for the new actions, the changed rows refreshed, then the inner table's update.
    void update(RectI32 visible) override;

private:
    CommandHistoryTable(Table table, support::Weak<search::CommandLog> log, std::optional<Record> filter);

    // Whether a filter command has never been active.
    [[nodiscard]] bool filter_never_active() const;
    // Reads the log's new actions and the open ones into the rows.
    void follow(const search::CommandLog& log);
    // The row of the action at log position `index`; none when it has no row.
    [[nodiscard]] CommandHistoryRow* row_of_action(std::size_t index);

    Table m_table;
    std::deque<CommandHistoryRow> m_rows; // newest first
    support::Weak<search::CommandLog> m_log;
    std::optional<Record> m_filter;
    std::string m_filter_name;
    std::vector<std::size_t> m_shown;   // with a filter: the log positions of the rows, oldest first
    std::size_t m_scanned = 0;          // log actions looked at
    std::vector<std::size_t> m_open;    // log positions of the shown actions open at the last read
    std::optional<search::Instant> m_seen_event; // the log's last event time at the last read
};

} // namespace qvxplugin::ui::command_history_table
