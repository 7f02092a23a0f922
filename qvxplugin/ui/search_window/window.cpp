/*
 * Builds the search window and runs it once a frame. `update` first lets `update_search` turn the
 * controls into `m_params` and a fresh result set if `m_params_changed` is up, then
 * `merge_results` brings the list's lines in step with the results, and at last the widgets and
 * the action bar refresh. Buttons, typing and shortcuts leave the searching to that flag, so many
 * changes within a frame cost one search. Callbacks reach the window through weak handles, and
 * work that would need something still in use is returned as a deferred action.
 */
#include "qvxplugin/ui/search_window/window.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"
#include "support/log.h"

#include <algorithm>
#include <functional>

namespace qvxplugin::ui::search_window {
namespace {

namespace xui = zqxp::xplane_ui;
using search::ChangeFilterType;
using search::CommandDatarefFilterType;
using search::RefRecord;
using support::Shared;
using xui::AlignItems;
using xui::FlexboxContainer;
using xui::FlexDirection;
using xui::FlexItemProps;
using xui::widgets::ButtonStyle;
using xui::widgets::ScrollContainer;
using xui::widgets::TextFieldWidget;

constexpr std::uint8_t VK_C = 0x43;
constexpr std::uint8_t VK_F = 0x46;
constexpr std::uint8_t VK_I = 0x49;
constexpr std::uint8_t VK_L = 0x4C;
constexpr std::uint8_t VK_N = 0x4E;
constexpr std::uint8_t VK_R = 0x52;
constexpr std::uint8_t VK_S = 0x53;
constexpr std::uint8_t VK_W = 0x57;

constexpr FlexItemProps item(float grow, AlignItems align) { return { std::nullopt, grow, 0.0f, align }; }

Shared<FlexboxContainer> container(FlexDirection direction)
{
    return Shared<FlexboxContainer>::make(FlexboxContainer::create({ .gap = 10.0f, .direction = direction }));
}

template<typename T>
Shared<SearchWindow::Button<T>> button(std::vector<typename SearchWindow::Button<T>::StateSpec> states,
                                       std::uint32_t min_width)
{
    auto b = SearchWindow::Button<T>::create();
    b.set_states(std::move(states));
    if (min_width)
        b.set_min_size({ min_width, 0 });
    return Shared<SearchWindow::Button<T>>::make(std::move(b));
}

// Selects the first state holding the value; a button with none keeps its state.
template<typename T>
void select_value(const Shared<SearchWindow::Button<T>>& b, const T& value)
{
    auto button = b.try_borrow_mut();
    if (!button)
        return;
    const std::size_t selected = (*button)->selected();
    // The value is read from the selected state, so the states are selected in turn and tested. If
    // the loop ends without a match, the former index is put back.
    for (std::size_t i = 0; i < (*button)->state_count(); ++i) {
        (*button)->set_selected(i);
        if ((*button)->selected_value() == value)
            return;
    }
    (*button)->set_selected(selected);
}

template<typename T>
T value_of(const Shared<SearchWindow::Button<T>>& b)
{
    auto button = b.try_borrow();
    return button ? (*button)->selected_value() : T {};
}

ChangeFilterType next(ChangeFilterType f)
{
    // The three filters form a ring, so pressing the shortcut three times returns to the start.
    // Without a `default`, a compiler that checks switches can report an enumerator added later;
    // the return below serves values outside the enumeration.
    switch (f) {
    case ChangeFilterType::All:
        return ChangeFilterType::AllChanges;
    case ChangeFilterType::AllChanges:
        return ChangeFilterType::BigChanges;
    case ChangeFilterType::BigChanges:
        return ChangeFilterType::All;
    }
    return ChangeFilterType::All;
}

CommandDatarefFilterType next(CommandDatarefFilterType f)
{
    switch (f) {
    case CommandDatarefFilterType::All:
        return CommandDatarefFilterType::Dataref;
    case CommandDatarefFilterType::Dataref:
        return CommandDatarefFilterType::Command;
    case CommandDatarefFilterType::Command:
        return CommandDatarefFilterType::All;
    }
    return CommandDatarefFilterType::All;
}

} // namespace

int compare_records(const Shared<RefRecord>& a, const Shared<RefRecord>& b)
{
    // Zero means the same record and nothing else, which `merge_results` relies on to keep a line.
    if (a.same_as(b))
        return 0;
    const auto ra = a.try_borrow(), rb = b.try_borrow();
    if (ra && rb) {
        const auto order = **ra <=> **rb;
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    // Two records that compare equal, or a pair with one in use, are ordered by address, so
    // distinct records never give 0. `std::less` is used because a plain `<` on unrelated pointers
    // has no guaranteed order.
    return std::less<const void*>()(a.identity(), b.identity()) ? -1 : 1;
}

// The search field must be initialised before `m_clipboard`, which moves the parameter away.
// Members initialise in declaration order, so their order in the class matters here. In each
// filter button the first state is secondary and the others are primary, so a filter moved off its
// first state stands out.
SearchWindow::SearchWindow(Key, Shared<search::RefRecords> catalogue, support::Weak<QVXPlugin> plugin,
                           zqxp::clipboard::SharedClipboard clipboard, Shared<ResultList> list,
                           Shared<ScrollContainer> scroll)
    : m_search_field(TextFieldWidget::create_with_clipboard(clipboard))
    , m_regex(button<bool>({ { false, l10n::qvx::search_filter_regex(l10n::current_language_tag()), ButtonStyle::Secondary },
                             { true, l10n::qvx::search_filter_regex(l10n::current_language_tag()), ButtonStyle::Primary } },
                           25))
    , m_case(button<bool>(
          { { false, l10n::qvx::search_filter_case_insensitive(l10n::current_language_tag()), ButtonStyle::Secondary },
            { true, l10n::qvx::search_filter_case_sensitive(l10n::current_language_tag()), ButtonStyle::Primary } },
          0))
    , m_change(button<ChangeFilterType>(
          { { ChangeFilterType::All, l10n::qvx::search_filter_change_all(l10n::current_language_tag()),
              ButtonStyle::Secondary },
            { ChangeFilterType::AllChanges, l10n::qvx::search_filter_change_all_changes(l10n::current_language_tag()),
              ButtonStyle::Primary },
            { ChangeFilterType::BigChanges, l10n::qvx::search_filter_change_big_changes(l10n::current_language_tag()),
              ButtonStyle::Primary } },
          25))
    , m_type(button<CommandDatarefFilterType>(
          { { CommandDatarefFilterType::All, l10n::qvx::search_filter_type_all(l10n::current_language_tag()),
              ButtonStyle::Secondary },
            { CommandDatarefFilterType::Dataref, l10n::qvx::search_filter_type_datarefs(l10n::current_language_tag()),
              ButtonStyle::Primary },
            { CommandDatarefFilterType::Command, l10n::qvx::search_filter_type_commands(l10n::current_language_tag()),
              ButtonStyle::Primary } },
          32))
    , m_list(std::move(list))
    , m_scroll(std::move(scroll))
    , m_root(container(FlexDirection::Column))
    , m_catalogue(std::move(catalogue))
    , m_plugin(std::move(plugin))
    , m_clipboard(std::move(clipboard))
{
    if (auto field = m_search_field.try_borrow_mut()) {
        (*field)->set_placeholder(l10n::qvx::search_window_search_placeholder(l10n::current_language_tag()));
        (*field)->set_min_size({ 80, 0 });
    }
    auto filters = container(FlexDirection::Row);
    {
        auto f = filters.try_borrow_mut();
        (*f)->add_shared(m_regex, item(0, AlignItems::Auto));
        (*f)->add_shared(m_case, item(0, AlignItems::Auto));
        (*f)->add_shared(m_change, item(0, AlignItems::Auto));
        (*f)->add_shared(m_type, item(0, AlignItems::Auto));
    }
    auto top = container(FlexDirection::Row);
    {
        auto t = top.try_borrow_mut();
        (*t)->add_shared(m_search_field, item(1, AlignItems::Auto));
        (*t)->add_shared(filters, item(0, AlignItems::Auto));
    }
    // Two children from the start: the top row and the scrolled list. `set_selection_available`
    // recognises the action bar as the third one, so a further permanent child would need a change
    // there.
    auto root = m_root.try_borrow_mut();
    (*root)->add_shared(top, item(0, AlignItems::Stretch));
    (*root)->add_shared(m_scroll, item(1, AlignItems::Stretch));
}

support::Result<Shared<SearchWindow>> SearchWindow::create(Shared<search::RefRecords> catalogue,
                                                           const Shared<QVXPlugin>& plugin,
                                                           const std::optional<prefs::QVXWindowPref>& saved)
{
    auto clipboard = QVX_TRY(support::with_context(zqxp::clipboard::open_clipboard(), "Error creating clipboard"));
    return create_with_clipboard(std::move(catalogue), plugin, saved, std::move(clipboard));
}

support::Result<Shared<SearchWindow>>
SearchWindow::create_with_clipboard(Shared<search::RefRecords> catalogue, const Shared<QVXPlugin>& plugin,
                                    const std::optional<prefs::QVXWindowPref>& saved,
                                    zqxp::clipboard::SharedClipboard clipboard)
{
    auto list = ResultList::create();
    // The steps that return errors come before the window is made, so a failure leaves no
    // half-built window and no tracked result set in the catalogue.
    auto scroll = QVX_TRY(ScrollContainer::with_contents(list));
    auto title = QVX_TRY(l10n::qvx::search_window_title(l10n::current_language_tag(), 0));
    auto window = Shared<SearchWindow>::make(Key {}, std::move(catalogue), plugin.downgrade(), std::move(clipboard),
                                             std::move(list), std::move(scroll));
    // Held until the return: `restore` and `install_actions` run through this borrow, and a
    // callback reaching for the window through `m_self` meanwhile would find it in use.
    auto w = window.try_borrow_mut();

    // A live result set over the default search until the first frame builds the window's own.
    if (auto c = (*w)->m_catalogue.try_borrow_mut()) {
        auto results = search::SearchResults::create((*w)->m_params, (*c)->record_list());
        (*c)->track_search(results);
        (*w)->m_results = std::move(results);
    }

    // `restore` needs `m_window`, and `install_actions` needs `m_window` and `m_self`, so both are
    // set before those calls. `m_keep_alive` makes the window own itself: it lives on when the
    // caller drops the returned handle, until that member is cleared.
    auto host_window = Shared<xui::window::Window>::make(xui::window::Window::create_with_decoration_and_layer(
        xplm_WindowDecorationRoundRectangle, xplm_WindowLayerFloatingWindows, (*w)->m_root));
    (*host_window.try_borrow_mut())->set_title(title);
    (*w)->m_window = std::move(host_window);
    (*w)->m_self = window.downgrade();
    (*w)->m_keep_alive = window;
    // Saved values go in before the handlers are attached, so loading them triggers none;
    // `restore` raises the flag itself.
    if (saved)
        (*w)->restore(*saved);
    (*w)->install_actions();
    return window;
}

void SearchWindow::restore(const prefs::QVXWindowPref& saved)
{
    if (auto field = m_search_field.try_borrow_mut())
        (*field)->set_contents(saved.search_term);
    select_value(m_regex, saved.regex);
    select_value(m_case, saved.case_sensitive);
    select_value(m_change, saved.change_filter);
    select_value(m_type, saved.datarefs_commands);
    if (auto w = (*m_window).try_borrow_mut())
        (*w)->set_position(saved.position.moved_to_monitor().move_if_no_vr());
    *m_params_changed = true;
    // Searches now rather than at the first frame, so that a restored window starts with its
    // results unless the catalogue is in use.
    update_search();
}

void SearchWindow::install_actions()
{
    // The handlers hold the flag weakly and touch nothing else, so they work while the window
    // object itself is in use, as it is when `update` passes through the widgets, and do nothing
    // once the window is gone.
    const std::weak_ptr<bool> changed = m_params_changed;
    auto set_changed = [changed] {
        if (auto flag = changed.lock())
            *flag = true;
    };
    (*m_regex.try_borrow_mut())->set_action([set_changed](const bool&) { set_changed(); });
    (*m_case.try_borrow_mut())->set_action([set_changed](const bool&) { set_changed(); });
    (*m_change.try_borrow_mut())->set_action([set_changed](const ChangeFilterType&) { set_changed(); });
    (*m_type.try_borrow_mut())->set_action([set_changed](const CommandDatarefFilterType&) { set_changed(); });
    {
        auto field = m_search_field.try_borrow_mut();
        (*field)->set_type_action([set_changed] {
            set_changed();
            return UIHandlerResponse::handled();
        });
        (*field)->set_submit_action([set_changed] {
            set_changed();
            return UIHandlerResponse::handled();
        });
    }
    // Weak, because the list and the host window that store these handlers are themselves held by
    // this window; a strong handle would form a cycle.
    const support::Weak<SearchWindow> self = m_self;
    {
        auto list = m_list.try_borrow_mut();
        (*list)->set_selection_changed([self](std::optional<Shared<ResultLine>> selection) {
            // Deferred until the list has finished its own handling, since the action bar's widget
            // is added to and removed from the tree that contains the list. The selection is
            // captured by value; an empty one removes the bar.
            return UIHandlerResponse::action([self, selection = std::move(selection)] {
                if (auto strong = self.lock())
                    if (auto w = strong->try_borrow_mut())
                        (*w)->set_selection_available(selection);
                return UIHandlerResponse::handled();
            });
        });
        (*list)->set_edit_request([self] {
            if (auto strong = self.lock())
                if (auto w = strong->try_borrow_mut())
                    (*w)->set_edit_field_active();
        });
    }
    (*(*m_window).try_borrow_mut())->set_keyboard_handler([self](char32_t character, int flags, std::uint8_t vk) {
        auto strong = self.lock();
        if (!strong)
            return UIHandlerResponse::not_handled();
        auto w = strong->try_borrow_mut();
        if (!w)
            return UIHandlerResponse::not_handled();
        return (*w)->keyboard_shortcut_handler(character, flags, vk);
    });
}

void SearchWindow::update_search()
{
    if (*m_params_changed) {
        *m_params_changed = false;
        m_params.regex = value_of(m_regex);
        m_params.case_sensitive = value_of(m_case);
        m_params.change_filter = value_of(m_change);
        m_params.datarefs_commands = value_of(m_type);
        std::string text;
        if (auto field = m_search_field.try_borrow())
            text = (*field)->contents();
        m_params.set_search_terms(text);
        // A busy catalogue leaves the former results in place and raises the flag again, so the
        // search is retried with the parameters read afresh.
        if (auto c = m_catalogue.try_borrow_mut()) {
            auto results = search::SearchResults::create(m_params, (*c)->record_list());
            (*c)->track_search(results);
            m_results = std::move(results);
        } else {
            QVX_DEBUG("Catalogue busy; searching again at the next frame");
            *m_params_changed = true;
        }
        std::size_t count = 0;
        if (m_results)
            if (auto r = m_results->try_borrow())
                count = (*r)->results().size();
        // The count is the one found at this search: the term abc with 12 results gives `abc
        // (12)`, and an empty term puts the fixed word in its place.
        const std::string title = (m_params.search_term.empty() ? std::string("Quorvex") : m_params.search_term) + " ("
            + std::to_string(count) + ")";
        if (auto field = m_search_field.try_borrow_mut())
            (*field)->set_invalid(m_params.invalid_regex);
        if (auto w = (*m_window).try_borrow_mut())
            (*w)->set_title(title);
    }
    // Runs in frames without a new search too, because the results carry their own change stamp
    // and may have moved since the last merge.
    merge_results();
}

void SearchWindow::merge_results()
{
    if (!m_results)
        return;
    // The early returns leave `m_merged_stamp` alone, so a merge that could not run is tried again
    // next frame; an equal stamp means that the lines already match.
    const auto results = m_results->try_borrow();
    if (!results)
        return;
    const auto stamp = (*results)->last_results_change();
    if (stamp == m_merged_stamp)
        return;
    auto list = m_list.try_borrow_mut();
    if (!list)
        return;
    auto& lines = (*list)->items();
    // One walk over the results and the lines, both in catalogue order: a line whose record
    // is the result's stays (a handle compare, no names read), a result before the line is a
    // new line, a line before the result is gone. The lines that stay keep what they
    // rendered.
    const auto& records = (*results)->results();
    // Each record contributes one line, kept or new, so the vector ends at exactly the size
    // reserved. For example, records A C D over lines A B D keep A, drop B, create C and keep D.
    std::vector<Shared<ResultLine>> merged;
    merged.reserve(records.size());
    bool changed = false;
    std::size_t i = 0, j = 0;
    auto drop = [&](Shared<ResultLine>& line) {
        // The response is dropped: the bar stays until the user's next selection.
        if (const auto& selected = (*list)->selection(); selected && selected->same_as(line))
            (void)(*list)->remove_selection();
        changed = true;
    };
    while (i < records.size() || j < lines.size()) {
        if (j == lines.size()) {
            merged.push_back(Shared<ResultLine>::make(records[i++], m_plugin, m_clipboard));
            changed = true;
            continue;
        }
        if (i == records.size()) {
            drop(lines[j++]);
            continue;
        }
        // The lambda ends the line's borrow before the line is moved or dropped. A line in use
        // counts as lying before the result: it is dropped, and its record, if still among the
        // results, gets a new line at a later step.
        const int order = [&] {
            const auto line = lines[j].try_borrow();
            return line ? compare_records(records[i], (*line)->record()) : 1;
        }();
        if (order == 0) {
            merged.push_back(std::move(lines[j++]));
            ++i;
        } else if (order < 0) {
            merged.push_back(Shared<ResultLine>::make(records[i++], m_plugin, m_clipboard));
            changed = true;
        } else {
            drop(lines[j++]);
        }
    }
    // Dropped lines lose the list's handle here; a line destroyed with it ends a command it still
    // holds.
    lines = std::move(merged);
    // Skipped when the same lines remain in the same order, so the list is not told of a change
    // that did not happen.
    if (changed)
        (*list)->items_changed();
    // `scroll_selection_into_view` borrows the list again, which would fail while this borrow is
    // held.
    list.reset();
    scroll_selection_into_view();
    m_merged_stamp = stamp;
}

void SearchWindow::scroll_selection_into_view()
{
    // The bounds are copied out, so the borrows of list and line are over before the scroll
    // container is borrowed.
    std::optional<RectI32> line;
    if (auto list = m_list.try_borrow())
        if (const auto& selected = (*list)->selection())
            if (auto l = selected->try_borrow())
                line = (*l)->get_bounds();
    if (!line)
        return;
    auto scroll = m_scroll.try_borrow_mut();
    if (!scroll)
        return;
    const RectI32 band = (*scroll)->get_visible_bounds();
    // The vertical axis points up, so top is the larger number. With a band from 500 down to 300,
    // a line from 310 to 290 fails on its bottom edge and is scrolled in; a line fully inside
    // leaves the position alone.
    if (line->left < band.left || line->right > band.right || line->top > band.top || line->bottom < band.bottom)
        (*scroll)->scroll_into_view(*line);
}

void SearchWindow::set_selection_available(const std::optional<Shared<ResultLine>>& selection)
{
    // A third child is the bar of the former selection; it goes whether or not a new bar follows.
    if (auto root = m_root.try_borrow_mut(); root && (*root)->child_count() == 3)
        (*root)->pop();
    m_bar.reset();
    if (!selection)
        return;
    auto plugin = m_plugin.lock();
    if (!plugin)
        return;
    const Shared<RefRecord> record = (*selection->try_borrow())->record();
    auto bar = make_action_bar(record, m_clipboard, *plugin);
    if (!bar) {
        QVX_ERROR("Error creating action bar: {}", bar.error().full());
        return;
    }
    if (auto root = m_root.try_borrow_mut())
        (*root)->add_shared(bar->widget, item(0, AlignItems::Stretch));
    m_bar = std::move(*bar);
    std::optional<RectI32> bounds;
    if (auto l = selection->try_borrow())
        bounds = (*l)->get_bounds();
    if (auto scroll = m_scroll.try_borrow_mut(); scroll && bounds)
        (*scroll)->scroll_into_view(*bounds);
}

void SearchWindow::set_edit_field_active()
{
    // The bar holds the field weakly; the lock keeps it alive for the rest of the function. It
    // stays empty without a bar and for records whose bar has no field.
    std::optional<Shared<DatarefEditField>> field;
    if (m_bar)
        field = m_bar->edit_field.lock();
    if (!field) {
        QVX_WARN("Trying to make edit field active, but can't find it");
        return;
    }
    if (auto f = field->try_borrow())
        if (auto text = (*f)->text_field().try_borrow_mut())
            (*text)->select_all();
    if (auto w = (*m_window).try_borrow_mut())
        (*w)->set_keyboard_focus_to_widget(xui::SharedWidget(*field));
}

UIHandlerResponse SearchWindow::keyboard_shortcut_handler(char32_t, int key_flags, std::uint8_t virtual_key)
{
    const int modifiers = key_flags & 7;
    const bool down = (key_flags & xui::KEY_FLAG_DOWN) != 0;
    constexpr int CONTROL = xui::KEY_FLAG_CONTROL;
    constexpr int CONTROL_OPTION = xui::KEY_FLAG_CONTROL | xui::KEY_FLAG_OPTION;

    if (modifiers == CONTROL_OPTION) {
        // Chosen before the direction is looked at, so that the key up of a known shortcut is
        // claimed as well, while other keys return unhandled. The lambdas capture by reference and
        // are used within this call alone. With the type filter on Command, Control+Option+S steps
        // to All.
        std::function<void()> change;
        switch (virtual_key) {
        case VK_C:
            change = [&] { select_value(m_change, next(value_of(m_change))); };
            break;
        case VK_I:
            change = [&] { select_value(m_case, !value_of(m_case)); };
            break;
        case VK_R:
            change = [&] { select_value(m_regex, !value_of(m_regex)); };
            break;
        case VK_S:
            change = [&] { select_value(m_type, next(value_of(m_type))); };
            break;
        default:
            return UIHandlerResponse::not_handled();
        }
        if (down) {
            change();
            *m_params_changed = true;
        }
        return UIHandlerResponse::handled();
    }
    if (modifiers != CONTROL)
        return UIHandlerResponse::not_handled();
    switch (virtual_key) {
    case VK_F:
    case VK_L:
        if (!down)
            return UIHandlerResponse::handled();
        // The toolkit window is in use while its key callback runs.
        return UIHandlerResponse::action([window = (*m_window).downgrade(), field = m_search_field.downgrade()] {
            auto w = window.lock();
            auto f = field.lock();
            if (w && f)
                if (auto borrowed = w->try_borrow_mut())
                    (*borrowed)->set_keyboard_focus_to_widget(xui::SharedWidget(*f));
            return UIHandlerResponse::handled();
        });
    case VK_N:
        if (!down)
            return UIHandlerResponse::handled();
        // Captures the plug-in and not this window, which may be closed before the action runs.
        return UIHandlerResponse::action([plugin = m_plugin] {
            auto p = plugin.lock();
            if (!p)
                return UIHandlerResponse::handled();
            auto object = p->try_borrow();
            if (!object) {
                QVX_ERROR("Error opening search window: the plug-in is busy");
                return UIHandlerResponse::handled();
            }
            if (auto opened = (*object)->open_search_window(std::nullopt); !opened)
                QVX_ERROR("Error opening search window: {}", opened.error().full());
            return UIHandlerResponse::handled();
        });
    case VK_W:
        // Hidden once the key's callback has let go; the per-frame driver then closes it.
        return xui::hide_on_control_w((*m_window).downgrade(), key_flags, virtual_key);
    default:
        return UIHandlerResponse::not_handled();
    }
}

prefs::QVXWindowPref SearchWindow::saved_state() const
{
    prefs::QVXWindowPref saved;
    // Taken from the last search's parameters, not from the widgets, so a change still waiting for
    // its search is not included. The position keeps its default while the host window is in use.
    saved.search_term = m_params.search_term;
    saved.regex = m_params.regex;
    saved.case_sensitive = m_params.case_sensitive;
    saved.change_filter = m_params.change_filter;
    saved.datarefs_commands = m_params.datarefs_commands;
    if (auto w = (*m_window).try_borrow())
        saved.position = (*w)->get_position();
    return saved;
}

void SearchWindow::update()
{
    // Comes before the widgets, so that lines added or dropped by the merge are in place when the
    // tree is updated in the same frame.
    update_search();
    if (auto root = m_root.try_borrow_mut())
        (*root)->update((*root)->get_bounds());
    // The bar's field and Watch box follow changes made elsewhere.
    if (m_bar)
        m_bar->update();
}

} // namespace qvxplugin::ui::search_window
