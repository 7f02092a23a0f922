// The action bar: a strip of buttons that acts on one selected record, shown by the search
// window under its results and by the command log window under its history while a line or
// row is selected.
//
//     [Copy name] [Copy value] [x] Watch                          [ 1.5      ] [Edit…]
//     [Copy name] [x] Watch                                       [Activate] [Details…]
//
// What it holds, by record (left group, then right group):
//
//   | record                                  | left                           | right                  |
//   |-----------------------------------------|--------------------------------|------------------------|
//   | command                                 | Copy name, Watch               | Activate, Details…     |
//   | deprecated name                         | Copy name, Load value, Watch   | View…                  |
//   | withheld dataref, writable              | Copy name, Load value, Watch   | edit field, Edit…      |
//   | withheld dataref, read-only             | Copy name, Load value, Watch   | View…                  |
//   | float, double or int, writable          | Copy name, Copy value, Watch   | edit field, Edit…      |
//   | float, double or int, read-only         | Copy name, Copy value, Watch   | View…                  |
//   | array or byte data                      | Copy name, Copy value, Watch   | Edit… / View…          |
//
// Load value on a deprecated name loads every deprecated dataref, not only this one. The
// buttons' actions run once the click handling has let go of the bar and its window, so they
// may open windows and change the catalogue. The bar holds the plug-in object only weakly:
// once it is gone, loading and opening do nothing.
//
// Activate begins the command on press and ends it on release; the window's press capture
// brings the release wherever the pointer went. A bar that is replaced or dropped while
// Activate holds its command ends the command, so no begin is left without its end.
//
// The bar keeps no state besides its widgets; the owner replaces it when the selection
// changes, and calls `update` once a frame so that the Watch box and the edit field follow
// changes made elsewhere (another window's box, a value the simulator moved).
//
// All log records carry the target qvxplugin::ui::ref_action_bar.
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/ui/dataref_edit_field.h"
#include "qvxplugin/ui/watch_checkbox.h"
#include "support/error.h"
#include "support/shared.h"
#include "zqxp/clipboard/clipboard.h"
#include "zqxp/xplane_ui/widget.h"

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui {

// Every button of the bar is at least this wide.
inline constexpr std::uint32_t ACTION_BUTTON_MIN_WIDTH = 90;

struct ActionBar {
    // The outer row, for the owner's layout.
    zqxp::xplane_ui::SharedWidget widget;
    // The record it acts on.
    support::Shared<search::RefRecord> record;
    // The value field, empty when the bar has none (commands, deprecated names, arrays, byte
    // data, read-only datarefs); the search window moves the focus into it.
    support::Weak<DatarefEditField> edit_field;
    support::Weak<WatchCheckbox> watch;

    // The owner's per-frame refresh: the Watch box from the watch list, the field from the
    // value (a focused field keeps what is being typed).
    void update() const;
};

// A fresh bar for the record. The clipboard is the owner window's, shared with the bar's
// field; the plug-in object is held only weakly. Fails only when the edit field cannot be
// built; the caller logs "Error creating action bar: " with the error and goes on without.
[[nodiscard]] support::Result<ActionBar> make_action_bar(support::Shared<search::RefRecord> record,
                                                         zqxp::clipboard::SharedClipboard clipboard,
                                                         const support::Shared<QVXPlugin>& plugin);

} // namespace qvxplugin::ui
