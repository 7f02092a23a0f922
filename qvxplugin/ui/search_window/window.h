// SearchWindow: a search of the catalogue and its live results.
//
//     root (column, gap 10)
//       top row: [search field ............] [/*] [Aa] [Ch] [all]
//       scroll: the result lines, one per matching record, in catalogue order
//       action bar of the selected line (only while a line is selected)
//
// Each window has its own search and its own live result set, which the catalogue keeps
// current (`RefRecords::track_search`). Every frame `update_search` turns a change of the
// text or a filter into a new result set (and the title, which counts its records then and
// only then), and merges result changes into the lines in one walk over both (they are in
// the same order): new records become lines in their places, lines whose records left go,
// and the lines that stay keep what they rendered; nothing is sorted again. Lines and results are matched by record,
// not by name: when the catalogue replaces a record (loading the deprecated datarefs) or the
// type filter brings a command where a dataref of the same name was, the old line goes and a
// line of the new record comes.
//
// Keys the window takes while no widget holds the focus (exact modifiers, on key down; the
// key up is taken without effect):
//
//   | keys                | effect                                                    |
//   |---------------------|-----------------------------------------------------------|
//   | Control+Option+C    | change filter: Ch -> ch -> CH -> Ch                        |
//   | Control+Option+I    | case sensitivity on / off                                 |
//   | Control+Option+R    | regular expressions on / off                              |
//   | Control+Option+S    | type filter: all -> dat -> com -> all                     |
//   | Control+F, L        | the keyboard focus to the search field                    |
//   | Control+N           | another search window                                     |
//   | Control+W           | closes the window (hidden at once, closed at the next frame)|
//
// The window, its field, its lines and its bar share one clipboard. The bar's field and
// Watch box are refreshed every frame while a bar is shown, so they follow values and watch
// changes made elsewhere.
//
// Log records carry the target qvxplugin::ui::search_window::window.
#pragma once

#include "qvxplugin/prefs/prefs.h"
#include "qvxplugin/search/ref_records.h"
#include "qvxplugin/search/search_params.h"
#include "qvxplugin/search/search_results.h"
#include "qvxplugin/ui/dataref_edit_field.h"
#include "qvxplugin/ui/ref_action_bar.h"
#include "qvxplugin/ui/search_window/result_line.h"
#include "qvxplugin/ui/selectable_list.h"
#include "support/error.h"
#include "support/shared.h"
#include "zqxp/clipboard/clipboard.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/fs_window.h"
#include "zqxp/xplane_ui/widgets/multi_state_button.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/text_field.h"

#include <functional>
#include <memory>
#include <optional>

namespace qvxplugin {
class QVXPlugin;
}

namespace qvxplugin::ui::search_window {

using ResultList = SelectableList<ResultLine>;

// The catalogue order of two records, a record being equal only to itself: two records of
// one name (a dataref and a command, or a record and the one that replaced it) are told
// apart by their handles, so that the merge takes the one away and brings the other.
[[nodiscard]] int compare_records(const support::Shared<search::RefRecord>& a,
                                  const support::Shared<search::RefRecord>& b);

class SearchWindow final : public zqxp::xplane_ui::FSWindow {
    struct Key {};

public:
    template<typename T>
    using Button = zqxp::xplane_ui::widgets::MultiStateButtonWidget<T>;

    // A new window, restored from `saved` when given (its text, filters and place, with its
    // results at once). Fails when the clipboard, the scroll container or the title cannot be
    // made; nothing stays open then.
    [[nodiscard]] static support::Result<support::Shared<SearchWindow>>
    create(support::Shared<search::RefRecords> catalogue, const support::Shared<QVXPlugin>& plugin,
           const std::optional<prefs::QVXWindowPref>& saved);
    // The same on a clipboard of the caller's.
    [[nodiscard]] static support::Result<support::Shared<SearchWindow>>
    create_with_clipboard(support::Shared<search::RefRecords> catalogue, const support::Shared<QVXPlugin>& plugin,
                          const std::optional<prefs::QVXWindowPref>& saved, zqxp::clipboard::SharedClipboard clipboard);

    SearchWindow(Key, support::Shared<search::RefRecords> catalogue, support::Weak<QVXPlugin> plugin,
                 zqxp::clipboard::SharedClipboard clipboard, support::Shared<ResultList> list,
                 support::Shared<zqxp::xplane_ui::widgets::ScrollContainer> scroll);

    // The per-frame refresh of the search: new parameters, then the merge of result changes.
    void update_search();
    // The bar of the line, or none.
    void set_selection_available(const std::optional<support::Shared<ResultLine>>& selection);
    // The keyboard focus to the bar's field, its text selected; a WARN line when there is none.
    void set_edit_field_active();
    // The window's own keys (the table above); the toolkit calls it only while no widget
    // holds the focus.
    [[nodiscard]] UIHandlerResponse keyboard_shortcut_handler(char32_t character, int key_flags,
                                                              std::uint8_t virtual_key);

    // What shutdown saves: the text, the filters and the place.
    [[nodiscard]] prefs::QVXWindowPref saved_state() const;

    [[nodiscard]] support::Shared<zqxp::xplane_ui::window::Window> get_window() const override { return *m_window; }
    void update() override;
    void close() override { m_keep_alive.reset(); }

    // What tests read.
    [[nodiscard]] const search::SearchParams& params() const { return m_params; }
    [[nodiscard]] const support::Shared<ResultList>& list() const { return m_list; }
    [[nodiscard]] const support::Shared<zqxp::xplane_ui::widgets::ScrollContainer>& scroll() const { return m_scroll; }
    [[nodiscard]] const support::Shared<zqxp::xplane_ui::widgets::TextFieldWidget>& search_field() const
    {
        return m_search_field;
    }
    [[nodiscard]] const support::Shared<zqxp::xplane_ui::FlexboxContainer>& root() const { return m_root; }
    [[nodiscard]] const std::optional<support::Shared<search::SearchResults>>& results() const { return m_results; }
    [[nodiscard]] bool has_bar() const { return m_bar.has_value(); }
    [[nodiscard]] const std::optional<ActionBar>& bar() const { return m_bar; }
    [[nodiscard]] bool is_open() const { return m_keep_alive.has_value(); }

private:
    void restore(const prefs::QVXWindowPref& saved);
    void install_actions();
    void merge_results();
    void scroll_selection_into_view();

    search::SearchParams m_params;
    std::optional<search::Instant> m_merged_stamp;
    std::optional<support::Shared<zqxp::xplane_ui::window::Window>> m_window; // from the end of create on
    support::Weak<SearchWindow> m_self;
    std::optional<support::Shared<search::SearchResults>> m_results;
    support::Shared<zqxp::xplane_ui::widgets::TextFieldWidget> m_search_field;
    support::Shared<Button<bool>> m_regex;
    support::Shared<Button<bool>> m_case;
    support::Shared<Button<search::ChangeFilterType>> m_change;
    support::Shared<Button<search::CommandDatarefFilterType>> m_type;
    support::Shared<ResultList> m_list;
    support::Shared<zqxp::xplane_ui::widgets::ScrollContainer> m_scroll;
    support::Shared<zqxp::xplane_ui::FlexboxContainer> m_root;
    support::Shared<search::RefRecords> m_catalogue;
    support::Weak<QVXPlugin> m_plugin;
    zqxp::clipboard::SharedClipboard m_clipboard;
    std::optional<ActionBar> m_bar; // the selected line's, while there is one
    std::optional<support::Shared<SearchWindow>> m_keep_alive;
    // Set by the field's and the buttons' actions and the shortcuts; consumed by update_search.
    std::shared_ptr<bool> m_params_changed = std::make_shared<bool>(true);
};

} // namespace qvxplugin::ui::search_window
