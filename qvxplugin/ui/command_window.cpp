/*
 * Builds and refreshes the window of a single command. Creation copies the command's begin, end
 * and once actions out of its record, hands them to the two buttons, and arranges the widgets in
 * tabs under a line of live fields. The begin and end actions live in a CommandHold shared by the
 * button and the window, so a command begun by the button can also be ended by close() or the
 * destructor. Each frame, update() refreshes the widgets, then update_command_state() compares the
 * record's state with what is shown and rewrites only the fields that differ.
 */
#include "qvxplugin/ui/command_window.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"
#include "qvxplugin/ui/source_list.h"
#include "support/log.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/widgets/spacer.h"
#include "zqxp/xplane_ui/windows/about.h"

namespace qvxplugin::ui {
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
using xui::widgets::ButtonKind;
using xui::widgets::ButtonWidget;
using xui::widgets::TabContainer;
using xui::widgets::TextWidget;

// Must match the order in which create() adds the tabs: command 0, history 1, sources 2. update()
// relabels the tab at this index.
constexpr std::size_t HISTORY_TAB = 1;

FlexItemProps item(AlignItems align) { return { .basis = std::nullopt, .grow = 0.0f, .shrink = 0.0f, .align_self = align }; }

FlexboxContainer container(FlexDirection direction, JustifyContent justify)
{
    return FlexboxContainer::create({ .gap = 10.0f, .justify_content = justify, .align_items = AlignItems::Auto,
                                      .direction = direction, .align_content = AlignContent::Start, .wrap = false });
}

// "Active: …" in the host's language; the message id itself when it cannot be formatted.
std::string active_label(std::string_view value)
{
    auto label = l10n::qvx::command_active_field_label(l10n::current_language_tag(), value);
    if (label)
        return std::move(*label);
    QVX_ERROR("Error creating field label: {}", label.error().full());
    return "command-active-field-label";
}

} // namespace

// Cuts after the last slash: in "sim/operation/pause_toggle" it is at index 13, so the result
// starts at 14, "pause_toggle". A name ending in a slash gives an empty view. The result points
// into the caller's characters and must not outlive them.
std::string_view command_short_name(std::string_view name)
{
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

void CommandHold::press()
{
    // Set even when there is no begin function, so that the matching release() gets past its
    // check.
    held = true;
    if (begin)
        begin();
}

// Can be called from the button, from close() and from the destructor; whichever comes first ends
// the command and the others return at the check.
void CommandHold::release()
{
    if (!held)
        return;
    // Cleared before end() runs, so a further release() made during that call finds nothing left
    // to end.
    held = false;
    if (end)
        end();
}

Result<Shared<CommandWindow>> CommandWindow::create(const Shared<QVXPlugin>& plugin,
                                                    const Shared<search::RefRecords>& catalogue,
                                                    Shared<search::RefRecord> record)
{
    const std::string_view lang = l10n::current_language_tag();
    const std::string name = search::record_name(record);

    auto hold = Shared<CommandHold>::make();
    // Declared outside the block because the borrow of the record ends with it, before the widgets
    // below are given the record.
    std::function<void()> once;
    {
        auto r = record.try_borrow();
        auto h = *hold.try_borrow_mut();
        h->begin = (*r)->value.get_command_begin_action();
        h->end = (*r)->value.get_command_end_action();
        once = (*r)->value.get_command_once_action();
    }

    TextWidget name_text = TextWidget::create_with_text(name);
    name_text.set_font_size(zqxp::font::FontSize::Large);
    // The Active field starts as "?" and the last activity as never; both stand until
    // update_command_state() has read the record.
    Parts parts {
        .name = Shared<TextWidget>::make(std::move(name_text)),
        .active = Shared<TextWidget>::make(TextWidget::create_with_text(active_label("?"))),
        .last_active = Shared<DurationTextWidget>::make(DurationTextWidget::create(DurationValue::Never {})),
        .watch = Shared<WatchCheckbox>::make(WatchCheckbox::create(plugin, record)),
        .hold_button = Shared<ButtonWidget>::make(ButtonWidget::create(ButtonKind::Momentary)),
        .once_button = Shared<ButtonWidget>::make(ButtonWidget::create(ButtonKind::Click)),
        .history = Shared<command_history_table::CommandHistoryTable>::make(QVX_TRY([&] {
            // The catalogue is borrowed for this statement only, so it is free again while the
            // table is being built.
            auto log = (*catalogue.try_borrow())->command_log();
            return command_history_table::CommandHistoryTable::create(plugin, log, record, false);
        }())),
        .tabs = Shared<TabContainer>::make(TabContainer::create()),
    };
    {
        auto b = *parts.hold_button.try_borrow_mut();
        b->set_label(l10n::qvx::command_tab_command_activate_press(lang));
        // The button's action already runs after the click handling has let go.
        b->set_action([weak = hold.downgrade()](bool pressed) {
            // The button holds the command weakly and the window owns it. Once it is gone, a late
            // press or release does nothing.
            if (auto h = weak.lock())
                if (auto held = h->try_borrow_mut())
                    pressed ? (*held)->press() : (*held)->release();
            return UIHandlerResponse::handled();
        });
    }
    {
        auto b = *parts.once_button.try_borrow_mut();
        b->set_label(l10n::qvx::command_tab_command_activate_once(lang));
        b->set_action([once = std::move(once)](bool) {
            once();
            return UIHandlerResponse::handled();
        });
    }

    auto buttons = container(FlexDirection::Row, JustifyContent::Start);
    buttons.add_shared(parts.hold_button, item(AlignItems::Auto));
    buttons.add_shared(parts.once_button, item(AlignItems::Auto));
    // Reversed: the first child sits at the right edge, so the box is right of the buttons.
    auto command_row = container(FlexDirection::RowReverse, JustifyContent::Start);
    command_row.add_shared(parts.watch, item(AlignItems::Auto));
    command_row.add(std::move(buttons), item(AlignItems::Auto));
    auto command_tab = container(FlexDirection::Column, JustifyContent::Start);
    command_tab.add(std::move(command_row), item(AlignItems::Stretch));

    auto info = container(FlexDirection::Row, JustifyContent::SpaceBetween);
    info.add_shared(parts.active, item(AlignItems::Stretch));
    // The spacer takes up the free width, which keeps the Active field at the left edge and the
    // last-active label and time at the right.
    info.add(xui::widgets::SpacerWidget::create(), { .basis = std::nullopt, .grow = 1.0f, .shrink = 0.0f,
                                                     .align_self = AlignItems::Auto });
    info.add(TextWidget::create_with_text(l10n::qvx::command_last_active_field_label(lang)), item(AlignItems::Stretch));
    info.add_shared(parts.last_active, item(AlignItems::Stretch));

    const std::vector<search::RefSource> sources = (*catalogue.try_borrow())->sources_of(name);
    auto source_list = make_source_list(sources);
    if (!source_list)
        return std::unexpected(std::move(source_list.error()).context("Building list of dataref sources"));
    // Read before this window's first update of the table. The same number goes into the tab label
    // and m_history_count, so update() changes the label only once the count moves away from it.
    const std::size_t rows = (*parts.history.try_borrow())->row_count();
    {
        auto t = *parts.tabs.try_borrow_mut();
        t->add(l10n::qvx::command_tab_command(lang), std::move(command_tab));
        t->add_shared(QVX_TRY(l10n::qvx::command_tab_history(lang, rows)), parts.history);
        t->add_shared(QVX_TRY(l10n::qvx::command_tab_sources(lang, sources.size())), std::move(*source_list));
    }

    auto root = Shared<FlexboxContainer>::make(container(FlexDirection::Column, JustifyContent::Start));
    {
        auto r = *root.try_borrow_mut();
        r->add_shared(parts.name, item(AlignItems::Stretch));
        r->add(std::move(info), item(AlignItems::Stretch));
        r->add_shared(parts.tabs, { .basis = std::nullopt, .grow = 1.0f, .shrink = 0.0f,
                                    .align_self = AlignItems::Stretch });
    }
    // The last step that returns an error, placed before the window is made so that a failed
    // create leaves none behind.
    const std::string title = QVX_TRY(l10n::qvx::command_window_title(lang, command_short_name(name)));

    auto window = Shared<xui::window::Window>::make(
        xui::window::Window::create_with_decoration_and_layer(xplm_WindowDecorationRoundRectangle,
                                                              xplm_WindowLayerFloatingWindows, root));
    {
        auto w = *window.try_borrow_mut();
        w->set_title(title);
        // Closing inside the host's key callback would destroy the host window there: the
        // key hides it, and the next frame's driver closes it.
        w->set_keyboard_handler([weak = window.downgrade()](char32_t, int flags, std::uint8_t virtual_key) {
            return xui::windows::about::handle_about_key(weak, flags, virtual_key);
        });
    }
    // The record and the parts are moved away here, so everything that reads them in this function
    // has to come earlier.
    auto result = Shared<CommandWindow>::make(Key {}, std::move(window), std::move(record), std::move(parts),
                                              std::move(hold));
    {
        auto w = *result.try_borrow_mut();
        w->m_history_count = rows;
        w->m_keep_alive = result;
    }
    return result;
}

CommandWindow::CommandWindow(Key, Shared<xui::window::Window> window, Shared<search::RefRecord> record, Parts parts,
                             Shared<CommandHold> hold)
    : m_window(std::move(window))
    , m_record(std::move(record))
    , m_parts(std::move(parts))
    , m_hold(std::move(hold))
{
}

// Covers a window destroyed without close(). After a close() the hold is already released and this
// does not end the command twice.
CommandWindow::~CommandWindow()
{
    if (auto h = m_hold.try_borrow_mut())
        (*h)->release();
}

bool CommandWindow::is_holding() const
{
    auto h = m_hold.try_borrow();
    return h && (*h)->held;
}

void CommandWindow::close()
{
    // The button's release will never come once the window is gone.
    if (auto h = m_hold.try_borrow_mut())
        (*h)->release();
    // Kept last: this may be the final reference to the window, and dropping it then destroys the
    // object.
    m_keep_alive.reset();
}

void CommandWindow::update()
{
    if (auto w = m_parts.watch.try_borrow_mut())
        (*w)->update();
    if (auto d = m_parts.last_active.try_borrow_mut())
        (*d)->update({});
    // Starts as the shown count, so a busy table leaves the tab label unchanged for this frame.
    std::size_t rows = m_history_count;
    if (auto h = m_parts.history.try_borrow_mut()) {
        (*h)->update({});
        rows = (*h)->row_count();
    }
    if (rows != m_history_count) {
        auto label = l10n::qvx::command_tab_history(l10n::current_language_tag(), rows);
        if (!label)
            QVX_ERROR("Error creating tab label: {}", label.error().full());
        if (auto t = m_parts.tabs.try_borrow_mut())
            (*t)->set_tab_label(HISTORY_TAB, label ? *label : std::string("command-tab-history"));
        // Recorded even when the label could not be formatted, so the error is logged once per
        // change of the count and not every frame.
        m_history_count = rows;
    }
    update_command_state();
}

// Copies the state out under short borrows, then touches the text widgets after these have ended.
// A busy record or state, or a record that is not a command, leaves both fields as they are until
// a later frame.
void CommandWindow::update_command_state()
{
    std::optional<search::Instant> last;
    bool held = false;
    {
        auto r = m_record.try_borrow();
        const auto* command = r ? std::get_if<search::RefValue::Command>(&(*r)->value.value) : nullptr;
        if (!command)
            return;
        auto state = command->state.try_borrow();
        if (!state)
            return;
        last = (*state)->last_activation;
        held = (*state)->active;
    }
    // A missing last activation decides first: without one the field shows never, whatever the
    // active flag says. With one, the flag chooses between yes and no.
    const ActiveState now = !last ? ActiveState::Never : held ? ActiveState::Yes : ActiveState::No;
    // m_shown_active starts as Unknown, which is not among the values computed above, so the first
    // successful read replaces the "?".
    if (now != m_shown_active) {
        const std::string_view lang = l10n::current_language_tag();
        const std::string value = now == ActiveState::Never ? l10n::qvx::command_active_field_value_never(lang)
                                  : now == ActiveState::Yes ? l10n::qvx::command_active_field_value_yes(lang)
                                                            : l10n::qvx::command_active_field_value_no(lang);
        if (auto a = m_parts.active.try_borrow_mut())
            (*a)->set_text(active_label(value));
        m_shown_active = now;
    }
    // Both sides start empty, so a command that was never active keeps the initial text. A new
    // activation also refreshes the displayed value at once, because update() has already run this
    // widget's own update earlier in the frame.
    if (last != m_shown_activation) {
        m_shown_activation = last;
        if (last)
            if (auto d = m_parts.last_active.try_borrow_mut()) {
                (*d)->set_duration(DurationValue::Since { *last });
                (*d)->update_displayed_value();
            }
    }
}

} // namespace qvxplugin::ui
