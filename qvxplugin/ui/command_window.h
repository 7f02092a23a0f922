// CommandWindow: one command record. Its name, whether it is active now and how long ago it
// was, two buttons that run it (for as long as one is held, or once), the Watch box, and
// three tabs: the buttons, the command's history of actions and the sources that named it.
//
//     sim/operation/pause_toggle
//     Active: No                                   Last active: 4.2s
//     [Command] [History (3)] [Source (1)]
//     [Activate while held] [Activate once]                [x] Watch
//
// It keeps itself alive from `create` until `close`; the plug-in object holds it weakly.
// Control+W (exactly Control, key W) hides it, and the next per-frame update finds it
// hidden and closes it, never inside its own key callback. A window that closes while its
// hold button holds the command ends the command, so no begin is left without its end.
// It needs no clipboard: nothing in it is copied or pasted.
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/ui/command_history_table/table.h"
#include "qvxplugin/ui/duration_text.h"
#include "qvxplugin/ui/watch_checkbox.h"
#include "support/error.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/fs_window.h"
#include "zqxp/xplane_ui/widgets/button.h"
#include "zqxp/xplane_ui/widgets/tab_container.h"
#include "zqxp/xplane_ui/widgets/text.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui {

// The part of a command's name the title shows: after its last "/", the whole name without one.
[[nodiscard]] std::string_view command_short_name(std::string_view name);

// The hold button's command: begun on press, ended on release, and ended by the window when
// it goes while still held.
struct CommandHold {
    std::function<void()> begin;
    std::function<void()> end;
    bool held = false;

    void press();
    void release();
};

class CommandWindow final : public zqxp::xplane_ui::FSWindow {
    struct Key {};

public:
    // What the Active field shows.
    enum class ActiveState : std::uint8_t { Unknown, Never, No, Yes };

    // The window for a command record, opened at once. The errors: the history table or the
    // source list cannot be built ("Building list of dataref sources"), or a title or tab
    // label cannot be formatted.
    [[nodiscard]] static support::Result<support::Shared<CommandWindow>>
    create(const support::Shared<QVXPlugin>& plugin, const support::Shared<search::RefRecords>& catalogue,
           support::Shared<search::RefRecord> record);

    struct Parts {
        support::Shared<zqxp::xplane_ui::widgets::TextWidget> name;
        support::Shared<zqxp::xplane_ui::widgets::TextWidget> active;
        support::Shared<DurationTextWidget> last_active;
        support::Shared<WatchCheckbox> watch;
        support::Shared<zqxp::xplane_ui::widgets::ButtonWidget> hold_button;
        support::Shared<zqxp::xplane_ui::widgets::ButtonWidget> once_button;
        support::Shared<command_history_table::CommandHistoryTable> history;
        support::Shared<zqxp::xplane_ui::widgets::TabContainer> tabs;
    };

    CommandWindow(Key, support::Shared<zqxp::xplane_ui::window::Window> window, support::Shared<search::RefRecord> record,
                  Parts parts, support::Shared<CommandHold> hold);
    // Ends a command its hold button still holds.
    ~CommandWindow() override;

    [[nodiscard]] support::Shared<zqxp::xplane_ui::window::Window> get_window() const override { return m_window; }
    // The Watch box, the history and its tab label, the Active field and the last-active time.
    void update() override;
    // Ends a held command and lets go of the window's hold on itself.
    void close() override;

    [[nodiscard]] const support::Shared<search::RefRecord>& record() const { return m_record; }
    [[nodiscard]] const Parts& parts() const { return m_parts; }
    [[nodiscard]] bool is_open() const { return m_keep_alive.has_value(); }
    [[nodiscard]] bool is_holding() const;

private:
    void update_command_state();

    support::Shared<zqxp::xplane_ui::window::Window> m_window;
    support::Shared<search::RefRecord> m_record;
    Parts m_parts;
    support::Shared<CommandHold> m_hold;
    std::optional<search::Instant> m_shown_activation;
    ActiveState m_shown_active = ActiveState::Unknown;
    std::size_t m_history_count = 0;
    std::optional<support::Shared<CommandWindow>> m_keep_alive;
};

} // namespace qvxplugin::ui
