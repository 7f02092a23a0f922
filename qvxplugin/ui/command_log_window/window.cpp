/*
 * Builds the window that lists every command's actions and keeps it current. Creation puts the
 * table into a column as its first child, then wires two callbacks through weak references: the
 * host window's key handler and the table's selection action. A selection travels from the table
 * through a deferred action to set_selection_available, which swaps the column's second child, the
 * action bar. Each frame, update() lets the table read the log, carries its row count into the
 * title if it changed, and then updates the bar.
 */
#include "qvxplugin/ui/command_log_window/window.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"
#include "support/log.h"
#include "zqxp/clipboard/unavailable_clipboard.h"

namespace qvxplugin::ui::command_log_window {
namespace {

namespace xui = zqxp::xplane_ui;
using support::Result;
using support::Shared;
using xui::AlignContent;
using xui::AlignItems;
using xui::FlexboxContainer;
using xui::FlexDirection;
using xui::FlexItemProps;
using xui::JustifyContent;
using xui::UIHandlerResponse;

// With grow 1 here and 0 for the bar, the table takes all the height the column has left and the
// bar keeps its own.
constexpr FlexItemProps TABLE_ITEM { .basis = std::nullopt, .grow = 1.0f, .shrink = 0.0f,
                                     .align_self = AlignItems::Stretch };
constexpr FlexItemProps BAR_ITEM { .basis = std::nullopt, .grow = 0.0f, .shrink = 0.0f,
                                   .align_self = AlignItems::Stretch };

Result<std::string> title_for(std::size_t count)
{
    return support::with_context(l10n::qvx::command_history_title(l10n::current_language_tag(), count),
                                 "Error getting command history title");
}

// Gives 0 when the log cannot be borrowed; the first update() then corrects the title as soon as
// the table has rows.
std::size_t event_count(const Shared<search::CommandLog>& log)
{
    auto l = log.try_borrow();
    return l ? (*l)->events().size() : 0;
}

} // namespace

Result<Shared<CommandLogWindow>> CommandLogWindow::create(const Shared<QVXPlugin>& plugin,
                                                          const Shared<search::CommandLog>& log)
{
    return create_with_clipboard(plugin, log, zqxp::clipboard::open_clipboard_or_unavailable());
}

Result<Shared<CommandLogWindow>> CommandLogWindow::create_with_clipboard(const Shared<QVXPlugin>& plugin,
                                                                         const Shared<search::CommandLog>& log,
                                                                         zqxp::clipboard::SharedClipboard clipboard)
{
    // 1. The table, every command's, rows selectable.
    auto history = Shared<command_history_table::CommandHistoryTable>::make(
        QVX_TRY(command_history_table::CommandHistoryTable::create(plugin, log, std::nullopt, true)));

    // 3. The root and the host window.
    auto root = Shared<FlexboxContainer>::make(FlexboxContainer::create({
        .gap = 10.0f,
        .justify_content = JustifyContent::Start,
        .align_items = AlignItems::Auto,
        .direction = FlexDirection::Column,
        .align_content = AlignContent::Stretch,
        .wrap = false,
    }));
    (*root.try_borrow_mut())->add_shared(history, TABLE_ITEM);

    // 4. The first title counts the log's events; the frames count rows.
    const std::size_t events = event_count(log);
    // Formatted before the window is made: this is the last step that returns an error, so a
    // failed create leaves no window behind.
    const std::string title = QVX_TRY(title_for(events));

    auto window = Shared<xui::window::Window>::make(
        xui::window::Window::create_with_decoration_and_layer(xplm_WindowDecorationRoundRectangle,
                                                              xplm_WindowLayerFloatingWindows, root));
    {
        auto w = *window.try_borrow_mut();
        w->set_title(title);
        // 7. Closing inside the host's key callback would destroy the host window there: the
        // key hides it, and the next frame's driver closes it.
        w->set_keyboard_handler([weak = window.downgrade()](char32_t, int flags, std::uint8_t virtual_key) {
            // The reference is weak because the window owns this handler; a strong one would make
            // the window keep itself alive.
            return xui::hide_on_control_w(weak, flags, virtual_key);
        });
    }

    // 5.
    auto result = Shared<CommandLogWindow>::make(Key {}, std::move(window), std::move(root), history,
                                                 std::move(clipboard), plugin.downgrade(), events);
    (*result.try_borrow_mut())->m_keep_alive = result;

    // 6. The table calls this inside the event's handling, with the window's root (and the
    // table in it) held: the bar is rebuilt once that has let go.
    (*history.try_borrow_mut())->table().set_selection_change_action(
        [weak = result.downgrade()](const command_history_table::HistoryTableRow* row) {
            // Weak again: the window owns the table and the table owns this action, so a strong
            // reference would outlast close().
            if (weak.expired())
                return UIHandlerResponse::handled();
            // The record is taken out of the row now, so that the action below, which runs later,
            // does not depend on the row pointer. A null row, the cleared selection, leaves it
            // empty, and an empty record removes the bar.
            std::optional<Record> record;
            if (row)
                record = row->value();
            return UIHandlerResponse::action([weak, record = std::move(record)] {
                // Locked a second time, since the window may have closed between the selection and
                // this deferred run.
                auto window = weak.lock();
                if (!window)
                    return UIHandlerResponse::handled();
                if (auto w = window->try_borrow_mut())
                    (*w)->set_selection_available(record);
                else
                    QVX_ERROR("Command log window busy; the action bar was not replaced");
                return UIHandlerResponse::handled();
            });
        });
    return result;
}

CommandLogWindow::CommandLogWindow(Key, Shared<xui::window::Window> window, Shared<FlexboxContainer> root,
                                   Shared<command_history_table::CommandHistoryTable> history,
                                   zqxp::clipboard::SharedClipboard clipboard, support::Weak<QVXPlugin> plugin,
                                   std::size_t title_count)
    : m_window(std::move(window))
    , m_root(std::move(root))
    , m_history(std::move(history))
    , m_clipboard(std::move(clipboard))
    , m_plugin(std::move(plugin))
    , m_title_count(title_count)
{
}

void CommandLogWindow::deserialize(const std::optional<prefs::QVXCommandLogWindowPrefs>& saved)
{
    // Two levels can be missing, the saved preferences and the rectangle in them; either way the
    // window stays where it was opened.
    if (!saved || !saved->window)
        return;
    const auto& r = *saved->window;
    const xui::WindowPosition place = xui::WindowPosition::Simulator { { r.pos_left, r.pos_top, r.pos_right,
                                                                         r.pos_bottom } };
    if (auto w = m_window.try_borrow_mut())
        (*w)->set_position(place.moved_to_monitor().move_if_no_vr());
}

void CommandLogWindow::set_selection_available(const std::optional<Record>& record)
{
    auto root = m_root.try_borrow_mut();
    if (!root) {
        QVX_ERROR("Command log window busy; the action bar was not replaced");
        return;
    }
    // The old bar goes first, ending a command its Activate still holds.
    if ((*root)->child_count() == 2)
        (*root)->pop();
    // The root and m_bar both hold the old bar, so both let go before a new one is built. From
    // here on each early return leaves the table alone in the column.
    m_bar.reset();
    if (!record)
        return;
    auto plugin = m_plugin.lock();
    if (!plugin)
        return;
    auto bar = make_action_bar(*record, m_clipboard, *plugin);
    if (!bar) {
        QVX_ERROR("Error creating action bar: {}", bar.error().full());
        return;
    }
    (*root)->add_shared(bar->widget, BAR_ITEM);
    // Moved last, because the line above still reads the widget from this result. Once m_bar is
    // set, update() drives the bar every frame.
    m_bar = std::move(*bar);
}

void CommandLogWindow::set_title(std::size_t count)
{
    auto title = title_for(count);
    if (!title) {
        QVX_ERROR("{}", title.error().full());
        // m_title_count keeps its old value here, so the next update() still sees a difference and
        // tries again.
        return;
    }
    if (auto w = m_window.try_borrow_mut())
        (*w)->set_title(*title);
    m_title_count = count;
}

void CommandLogWindow::update()
{
    // Starts as the shown count, so a table that is busy this frame leaves the title alone. For
    // example, opened on 7 events that make 3 rows, the title goes from 7 to 3 in the first frame
    // and is not set again until the row count moves off 3.
    std::size_t rows = m_title_count;
    if (auto h = m_history.try_borrow_mut()) {
        (*h)->update({});
        rows = (*h)->row_count();
    }
    // A title set every frame would cost the host a call and a formatted text per frame.
    if (rows != m_title_count)
        set_title(rows);
    if (m_bar)
        m_bar->update();
}

} // namespace qvxplugin::ui::command_log_window
