// CommandLogWindow: the activity of every command, newest first, and the action bar of the
// selected row's command below it.
//
//     Command            Duration   Frames   Last activity
//     sim/flaps_down         1.3s       42             now
//     sim/pause_toggle       0.0s        0            4.1s
//     [Copy name] [x] Watch                     [Activate] [Details…]
//
// Title "Command history (n)": until the first frame n counts the command log's events, from
// then on the table's rows; it is set again only when the count changed.
//
// Selecting a row (a click, a drag across rows, a key) builds a new bar for its record in
// place of the old one; a click below the rows or Escape clears the selection and the bar.
// The table calls the window's selection action while the window and its root are held for
// the event, so the action only answers a deferred rebuild; the rebuild takes the window and
// its root once the event's handling has let go. Return on a row opens its command's window
// (the table's own activation). Each frame the bar's Watch box and its field follow changes
// made elsewhere.
//
// It keeps itself alive from `create` until `close`; the plug-in object holds it weakly.
// Control+W (exactly Control, key W, while no widget has the focus) hides it, and the next
// per-frame update closes it, never inside its own key callback.
//
// All log records carry the target qvxplugin::ui::command_log_window::window.
#pragma once

#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/search/command_log.h"
#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/ui/command_history_table/table.h"
#include "qvxplugin/ui/ref_action_bar.h"
#include "support/error.h"
#include "support/shared.h"
#include "zqxp/clipboard/clipboard.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/fs_window.h"

#include <cstddef>
#include <optional>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui::command_log_window {

class CommandLogWindow final : public zqxp::xplane_ui::FSWindow {
    struct Key {};

public:
    using Record = support::Shared<search::RefRecord>;

    // Opens the window at the toolkit's default place, on the system clipboard (or, without
    // one, a clipboard whose every use logs why). The error: the history table cannot be
    // built, or the title cannot be formatted ("Error getting command history title").
    [[nodiscard]] static support::Result<support::Shared<CommandLogWindow>>
    create(const support::Shared<QVXPlugin>& plugin, const support::Shared<search::CommandLog>& log);
    // The same on the given clipboard.
    [[nodiscard]] static support::Result<support::Shared<CommandLogWindow>>
    create_with_clipboard(const support::Shared<QVXPlugin>& plugin, const support::Shared<search::CommandLog>& log,
                          zqxp::clipboard::SharedClipboard clipboard);

    CommandLogWindow(Key, support::Shared<zqxp::xplane_ui::window::Window> window,
                     support::Shared<zqxp::xplane_ui::FlexboxContainer> root,
                     support::Shared<command_history_table::CommandHistoryTable> history,
                     zqxp::clipboard::SharedClipboard clipboard, support::Weak<QVXPlugin> plugin,
                     std::size_t title_count);

    // Applies a saved rectangle as a place in the simulator window, moved onto the monitor it
    // overlaps most (and out of VR's way); nothing without one.
    void deserialize(const std::optional<prefs::QVXCommandLogWindowPrefs>& saved);
    // Replaces the bar: a new one for the record, none without a record or once the plug-in
    // object is gone. A bar that cannot be built is logged; the table stays alone.
    void set_selection_available(const std::optional<Record>& record);

    [[nodiscard]] support::Shared<zqxp::xplane_ui::window::Window> get_window() const override { return m_window; }
    // The table's new and changed rows, the title when the row count changed, the bar.
    void update() override;
    void close() override { m_keep_alive.reset(); }

    [[nodiscard]] const support::Shared<zqxp::xplane_ui::FlexboxContainer>& root() const { return m_root; }
    [[nodiscard]] const support::Shared<command_history_table::CommandHistoryTable>& history() const
    {
        return m_history;
    }
    [[nodiscard]] const std::optional<ActionBar>& action_bar() const { return m_bar; }
    [[nodiscard]] bool is_open() const { return m_keep_alive.has_value(); }

private:
    void set_title(std::size_t count);

    support::Shared<zqxp::xplane_ui::window::Window> m_window;
    support::Shared<zqxp::xplane_ui::FlexboxContainer> m_root;
    support::Shared<command_history_table::CommandHistoryTable> m_history;
    zqxp::clipboard::SharedClipboard m_clipboard;
    support::Weak<QVXPlugin> m_plugin;
    std::optional<ActionBar> m_bar;
    std::size_t m_title_count = 0; // what the title shows
    std::optional<support::Shared<CommandLogWindow>> m_keep_alive;
};

} // namespace qvxplugin::ui::command_log_window
