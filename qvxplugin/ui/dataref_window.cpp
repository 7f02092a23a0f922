/*
 * Builds and refreshes a floating window for one record: its name, a value line with type, owner
 * and change times, and tabs for editing the value and listing its sources. `create` has `build`
 * fill a root container and then puts that root into a host window. From then on `update` does the
 * work, comparing the record's change instant and the line's width with those last seen. When the
 * catalogue holds another record of the same name, `update` empties the root and calls `build`
 * again, so `build` serves both new and existing windows.
 */
#include "qvxplugin/ui/dataref_window.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"
#include "qvxplugin/ui/source_list.h"
#include "support/log.h"
#include "support/overloaded.h"
#include "xplm-zq/xplm/plugin.h"
#include "xplm-zq/xplm/utilities.h"
#include "zqxp/clipboard/unavailable_clipboard.h"
#include "zqxp/xplane_ui/widgets/button.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/spacer.h"
#include "zqxp/xplane_ui/widgets/tab_container.h"

#include <fmt/format.h>

namespace qvxplugin::ui {
namespace {

namespace xui = zqxp::xplane_ui;
namespace da = xplm_zq::xplm::data_access;
using search::DataRefValueData;
using search::RefRecord;
using search::RefValue;
using support::Shared;
using xui::AlignItems;
using xui::FlexboxContainer;
using xui::FlexDirection;
using xui::FlexItemProps;
using xui::JustifyContent;
using xui::UIHandlerResponse;
using xui::widgets::ButtonWidget;
using xui::widgets::TextWidget;
using V = DataRefValueData;

// The host's decoration and layer of a dataref window: round rectangle, floating windows.
// From this many elements on, the fields scroll.
constexpr std::size_t SCROLL_FROM = 10;
// The first host version that tells a dataref's owner.
constexpr int OWNER_FROM_VERSION = 12040;

// None of the four shrinks. STRETCH and PLAIN do not grow along the container's direction, while
// FILLER and GROWING_STRETCH take up its spare room.
const FlexItemProps STRETCH { .basis = std::nullopt, .grow = 0.0f, .shrink = 0.0f, .align_self = AlignItems::Stretch };
const FlexItemProps PLAIN { .basis = std::nullopt, .grow = 0.0f, .shrink = 0.0f, .align_self = AlignItems::Auto };
const FlexItemProps FILLER { .basis = std::nullopt, .grow = 1.0f, .shrink = 0.0f, .align_self = AlignItems::Auto };
const FlexItemProps GROWING_STRETCH { .basis = std::nullopt, .grow = 1.0f, .shrink = 0.0f,
                                      .align_self = AlignItems::Stretch };

FlexboxContainer container(FlexDirection direction, float gap, JustifyContent justify, AlignItems align)
{
    return FlexboxContainer::create(
        { .gap = gap, .justify_content = justify, .align_items = align, .direction = direction });
}

FlexboxContainer column() { return container(FlexDirection::Column, 10.0f, JustifyContent::Start, AlignItems::Auto); }

// A message with variables that cannot fail with the ones given; should it fail all the
// same, the message id is shown and the reason logged.
std::string or_id(support::Result<std::string> text, std::string_view id)
{
    if (text)
        return std::move(*text);
    QVX_ERROR("Error formatting message {}: {}", id, text.error().full());
    return std::string(id);
}

// Null for a deprecated record and for a command, so a caller has to test it before use.
const RefValue::Dataref* dataref_of(const RefRecord& record) { return std::get_if<RefValue::Dataref>(&record.value.value); }

// The element count: an array's length; 1 for every other kind of value and record.
std::size_t element_count(const RefRecord& record)
{
    const auto* dataref = dataref_of(record);
    if (!dataref)
        return 1;
    const auto state = dataref->state.try_borrow();
    if (!state)
        return 1;
    // An int array of 8 gives 8 and an empty array 0. Byte data of 40 bytes gives 1, so it is
    // edited as one text in a single field.
    return std::visit(support::Overloaded {
                          [](const V::FloatArray& a) { return a.size(); },
                          [](const V::IntArray& a) { return a.size(); },
                          [](const auto&) -> std::size_t { return 1; },
                      },
                      (*state)->value.value);
}

// Byte data is not an array here, which is why `build` tests for it separately when it picks an
// index.
bool is_array(const RefRecord& record)
{
    const auto* dataref = dataref_of(record);
    if (!dataref)
        return false;
    const auto state = dataref->state.try_borrow();
    return state
        && (std::holds_alternative<V::FloatArray>((*state)->value.value)
            || std::holds_alternative<V::IntArray>((*state)->value.value));
}

// Looks at the value and not at the kind of record: a withheld value still sits in a dataref
// record, and `element_count` gives 1 for it.
bool is_withheld(const RefRecord& record)
{
    const auto* dataref = dataref_of(record);
    if (!dataref)
        return false;
    const auto state = dataref->state.try_borrow();
    return state && (*state)->value.is_ignored();
}

// The owning plug-in's name, when the host can tell it.
std::optional<std::string> owner_name(const RefRecord& record)
{
    const auto* dataref = dataref_of(record);
    // The version is tested before the host is asked about the owner: 12030 stops here, 12040 goes
    // on.
    if (!dataref || xplm_zq::xplm::utilities::get_versions().xplane_version < OWNER_FROM_VERSION)
        return std::nullopt;
    const auto info = da::DataRef::get_dataref_info(dataref->dataref);
    // A missing or negative id stands for no plug-in, so it must not reach the lookup below.
    if (!info.owner || *info.owner < 0)
        return std::nullopt;
    auto plugin = xplm_zq::xplm::plugin::Plugin(*info.owner).get_info();
    if (!plugin)
        return std::nullopt;
    return plugin->name;
}

Shared<ButtonWidget> load_button(std::string_view label, ButtonWidget::Action action)
{
    auto button = ButtonWidget::create(xui::widgets::ButtonKind::Click);
    button.set_label(label);
    button.set_style(xui::widgets::ButtonStyle::Secondary);
    button.set_min_size({ 90, 0 });
    button.set_action(std::move(action));
    return Shared<ButtonWidget>::make(std::move(button));
}

// The explanation and the load button of a value the window cannot show.
Shared<FlexboxContainer> load_panel(std::string_view text, Shared<ButtonWidget> button)
{
    // The text stretches across the panel, while the button keeps its own width.
    auto panel = column();
    panel.add(TextWidget::create_with_text(text), STRETCH);
    panel.add_shared(std::move(button), PLAIN);
    return Shared<FlexboxContainer>::make(std::move(panel));
}

} // namespace

// The type bits are tested one after another and the first match wins, scalars before arrays:
// types 6 (4 + 2) gives "double", and types 24 (16 + 8) gives the float array. A record that is
// not a dataref, or has none of these bits, gives an empty name.
std::string dataref_type_name(const RefRecord& record)
{
    const auto* dataref = dataref_of(record);
    if (!dataref)
        return {};
    const std::uint32_t types = dataref->types;
    if (types & 4)
        return "double";
    if (types & 2)
        return "float";
    if (types & 1)
        return "int";
    if (types & 8) {
        // Stays 0 when the value's cell is in use, and a withheld value gives 0 too, so the name
        // then reads "float[0]".
        std::size_t n = 0;
        if (const auto state = dataref->state.try_borrow())
            n = std::visit(support::Overloaded {
                               [](const V::FloatArray& a) { return a.size(); },
                               [](const V::IntArray& a) { return a.size(); },
                               [](const V::Data& a) { return a.size(); },
                               [](V::Ignored) -> std::size_t { return 0; },
                               [](const auto&) -> std::size_t { return 1; },
                           },
                           (*state)->value.value);
        return fmt::format("float[{}]", n);
    }
    if (types & 16)
        return fmt::format("int[{}]", RefRecord::get_array_length(record));
    if (types & 32)
        return fmt::format("data[{}]", RefRecord::get_array_length(record));
    return {};
}

// Pads to three places so that the labels line up: 7 gives "  7:" and 120 gives "120:". An index
// of 1000 is not cut, it only makes the label wider.
std::string index_label(std::size_t index) { return fmt::format("{:>3}:", index); }

std::string short_name(std::string_view name)
{
    const auto slash = name.rfind('/');
    // "sim/test/speed" gives "speed". A name without a slash comes back whole, and one that ends
    // in a slash gives an empty text.
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// Stores the handles only. The widget members stay unset until `build` has run, so `create` calls
// it before it hands the window out.
DatarefWindow::DatarefWindow(Key, support::Weak<QVXPlugin> plugin, Shared<search::RefRecords> catalogue,
                             Shared<RefRecord> record, zqxp::clipboard::SharedClipboard clipboard,
                             Shared<FlexboxContainer> root)
    : m_plugin(std::move(plugin))
    , m_catalogue(std::move(catalogue))
    , m_record(std::move(record))
    , m_clipboard(std::move(clipboard))
    , m_root(std::move(root))
{
}

support::Result<Shared<DatarefWindow>> DatarefWindow::create(const Shared<QVXPlugin>& plugin,
                                                             Shared<search::RefRecords> catalogue,
                                                             Shared<RefRecord> record)
{
    // The window object and the host window share this root. A later rebuild can therefore swap
    // its children without making a new host window.
    auto root = Shared<FlexboxContainer>::make(column());
    auto window = Shared<DatarefWindow>::make(Key {}, plugin.downgrade(), std::move(catalogue), std::move(record),
                                              zqxp::clipboard::open_clipboard_or_unavailable(), root);
    auto w = window.try_borrow_mut();
    // A failure returns before a host window exists and before `m_keep_alive` is set, so the
    // unfinished window goes away with its last handle.
    QVX_TRY((*w)->build(plugin));
    auto host_window = Shared<xui::window::Window>::make(
        xui::window::Window::create_with_decoration_and_layer(xplm_WindowDecorationRoundRectangle,
                                                              xplm_WindowLayerFloatingWindows, root));
    {
        // The block ends this borrow before the host window's handle is stored in the window
        // object.
        auto hw = host_window.try_borrow_mut();
        const std::string name = search::record_name((*w)->m_record);
        (*hw)->set_title(QVX_TRY(l10n::qvx::dataref_window_title(l10n::current_language_tag(), short_name(name))));
        (*hw)->recompute_layout();
        (*hw)->set_keyboard_handler([weak = host_window.downgrade()](char32_t, int flags, std::uint8_t virtual_key) {
            // The handler belongs to the host window, so a strong handle in it would make the host
            // window keep itself alive.
            return xui::hide_on_control_w(weak, flags, virtual_key);
        });
    }
    (*w)->m_window = host_window;
    (*w)->m_keep_alive = window;
    // `m_keep_alive` now refers to the window itself, so it lives on when the caller drops this
    // result, for as long as that member is set.
    return window;
}

// Makes the widgets as locals and hands them to the root and the members only at the end. An early
// return therefore leaves neither with a mix of old and new widgets.
support::Result<void> DatarefWindow::build(const Shared<QVXPlugin>& plugin)
{
    const std::string lang(l10n::current_language_tag());
    const auto borrowed = m_record.try_borrow();
    const RefRecord& record = **borrowed;
    const std::size_t n = element_count(record);
    const bool withheld = is_withheld(record);

    auto name = TextWidget::create_with_text(record.name);
    name.set_font_size(zqxp::font::FontSize::Large);

    auto value_text = Shared<TextWidget>::make(TextWidget::create_with_text(
        or_id(l10n::qvx::dataref_value_field_label(lang, RefRecord::get_display_string(record, true, 140.0f)),
              "dataref-value-field-label")));
    // The layout is not known yet, so the text was fitted to 140. The first `update` that finds
    // another width renders the line again.
    m_value_text_width = 140;
    auto watch_checkbox = Shared<WatchCheckbox>::make(WatchCheckbox::create(plugin, m_record));
    // Both times start as Never and get their text right here, because `update` refreshes only
    // durations that count from an instant.
    auto last_change = Shared<DurationTextWidget>::make(DurationTextWidget::create(DurationValue::Never {}));
    auto last_big_change = Shared<DurationTextWidget>::make(DurationTextWidget::create(DurationValue::Never {}));
    (*last_change.try_borrow_mut())->update_displayed_value();
    (*last_big_change.try_borrow_mut())->update_displayed_value();

    auto time_row = container(FlexDirection::Row, 10.0f, JustifyContent::SpaceBetween, AlignItems::Auto);
    time_row.add(TextWidget::create_with_text(l10n::qvx::dataref_last_change_field_label(lang)), PLAIN);
    time_row.add_shared(last_change, PLAIN);
    // The spacer takes the spare width and so pushes the second label and its time to the right
    // end of the row.
    time_row.add(xui::widgets::SpacerWidget::create(), FILLER);
    time_row.add(TextWidget::create_with_text(l10n::qvx::dataref_last_big_change_field_label(lang)), PLAIN);
    time_row.add_shared(last_big_change, PLAIN);

    const auto* dataref = dataref_of(record);
    const bool writable = dataref && da::DataRef::can_write(dataref->dataref);
    auto type_text = or_id(l10n::qvx::dataref_type_writable(lang, writable ? 1 : 0, dataref_type_name(record)),
                           "dataref-type-writable");
    // The word for an unknown owner covers each way the lookup can end without a name: an older
    // host, no valid id, or a plug-in that gives no information.
    const std::string owner = owner_name(record).value_or(l10n::qvx::dataref_owner_plugin_value_unknown(lang));
    auto owner_text = or_id(l10n::qvx::dataref_owner_plugin_field(lang, owner), "dataref-owner-plugin-field");
    auto type_row = container(FlexDirection::Row, 10.0f, JustifyContent::SpaceBetween, AlignItems::Center);
    type_row.add(TextWidget::create_with_text(type_text), PLAIN);
    type_row.add(TextWidget::create_with_text(owner_text), PLAIN);

    auto info = container(FlexDirection::Column, 0.0f, JustifyContent::Start, AlignItems::Auto);
    info.add_shared(value_text, STRETCH);
    info.add(std::move(type_row), STRETCH);
    info.add(std::move(time_row), STRETCH);

    // The Value tab.
    std::vector<Shared<DatarefEditField>> fields;
    auto tabs = xui::widgets::TabContainer::create();
    const support::Weak<QVXPlugin> weak = plugin.downgrade();
    // The tab takes one of three forms: a load button for a deprecated record, another for a
    // withheld value, and edit fields for the rest. `fields` stays empty in the first two, so
    // `update` then has no field to refresh.
    if (std::holds_alternative<RefValue::Deprecated>(record.value.value)) {
        auto button = load_button("Load all deprecated datarefs", [weak](bool) {
            // The click only returns the action. The catalogue is borrowed mutably when the action
            // runs, not while the click is being handled.
            return UIHandlerResponse::action([weak] {
                auto strong = weak.lock();
                if (!strong)
                    return UIHandlerResponse::handled();
                auto object = strong->try_borrow();
                if (!object) {
                    QVX_ERROR("Error loading deprecated datarefs: the plug-in is busy");
                    return UIHandlerResponse::handled();
                }
                // If the load puts a new record under this name, the next `update` finds it
                // through `replacement` and rebuilds the window around it.
                if (auto catalogue = (*object)->catalogue().try_borrow_mut())
                    (*catalogue)->load_deprecated_datarefs();
                else
                    QVX_ERROR("Error loading deprecated datarefs: the catalogue is in use");
                return UIHandlerResponse::handled();
            });
        });
        tabs.add_shared(l10n::qvx::dataref_tab_value(lang),
                        load_panel("This dataref is deprecated. Loading the value\nmay cause a warning message to be shown.",
                                   std::move(button)));
    } else if (withheld) {
        // The action holds the record itself, so it works on the value this panel was made for
        // even if the window has moved on to another record.
        auto button = load_button("Load value", [weak, record = m_record](bool) {
            return UIHandlerResponse::action([weak, record] {
                // The plug-in is not used here, only checked: once it is gone, nothing is loaded.
                if (weak.expired())
                    return UIHandlerResponse::handled();
                const auto r = record.try_borrow();
                const auto* d = dataref_of(**r);
                // The `decltype` makes an empty borrow of the same type for a record that is not a
                // dataref, so that case and a value in use end in the one test below.
                auto state = d ? d->state.try_borrow_mut() : decltype(d->state.try_borrow_mut()) {};
                if (!state) {
                    QVX_ERROR("Error loading ignored dataref: the value is in use");
                    return UIHandlerResponse::handled();
                }
                if (auto loaded = search::load_ignored(**state, d->dataref); !loaded)
                    QVX_ERROR("Error loading ignored dataref: {}", loaded.error().full());
                return UIHandlerResponse::handled();
            });
        });
        tabs.add_shared("Value", load_panel("This dataref has been ignored (see the 'Sources' tab to\n see how). "
                                            "Loading the value\nmay cause a unexpected behavior.",
                                            std::move(button)));
    } else {
        auto values = Shared<FlexboxContainer>::make(column());
        auto v = values.try_borrow_mut();
        // Byte data that is not empty is edited at index 0, and so is an array of one element. A
        // scalar gets no index.
        const bool indexed = is_array(record) || (dataref && RefRecord::get_array_length(record) > 0
                                                  && std::holds_alternative<V::Data>(
                                                      (*dataref->state.try_borrow())->value.value));
        // Covers scalars, byte data and arrays of one element. The watch box shares the row with
        // the field here.
        if (n == 1) {
            auto field = DatarefEditField::create_with_clipboard(m_record, indexed ? std::optional<std::size_t>(0)
                                                                                   : std::nullopt,
                                                                 m_catalogue, m_clipboard);
            if (auto tf = (*field.try_borrow())->text_field().try_borrow_mut())
                (*tf)->set_min_size({ 90, 2 });
            auto row = container(FlexDirection::Row, 0.0f, JustifyContent::SpaceBetween, AlignItems::Center);
            row.add_shared(watch_checkbox, STRETCH);
            row.add(xui::widgets::SpacerWidget::create(), FILLER);
            row.add_shared(field, STRETCH);
            (*v)->add(std::move(row), STRETCH);
            fields.push_back(std::move(field));
        } else {
            fields.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The fields share one record, catalogue and clipboard and differ only in their
                // index, so a write through one can be followed by the others.
                auto field = DatarefEditField::create_with_clipboard(m_record, i, m_catalogue, m_clipboard);
                auto row = container(FlexDirection::Row, 10.0f, JustifyContent::SpaceBetween, AlignItems::Center);
                row.add(TextWidget::create_with_text(index_label(i), TextWidget::Rendering::WhenDrawn), PLAIN);
                row.add_shared(field, FILLER);
                (*v)->add(std::move(row), STRETCH);
                fields.push_back(std::move(field));
            }
        }
        // Ends the mutable borrow, so that the tab or the scroll container can borrow `values` in
        // its turn.
        v.reset();
        // 9 elements go straight into the tab; 10 are put into a scroll container at least 130
        // high.
        if (n < SCROLL_FROM) {
            tabs.add_shared(l10n::qvx::dataref_tab_value(lang), values);
        } else {
            auto scroll = QVX_TRY(xui::widgets::ScrollContainer::with_contents(values));
            (*scroll.try_borrow_mut())->set_min_height(130);
            tabs.add_shared(l10n::qvx::dataref_tab_value(lang), scroll);
        }
    }

    // Stays empty when the catalogue is in use, and the tab's title then counts 0 sources.
    std::vector<search::RefSource> sources;
    if (auto catalogue = m_catalogue.try_borrow())
        sources = (*catalogue)->sources_of(record.name);
    auto list = QVX_TRY(support::with_context(make_source_list(sources), "Building list of dataref sources"));
    tabs.add_shared(QVX_TRY(l10n::qvx::dataref_tab_sources(lang, sources.size())), std::move(list));

    // No step after this point returns an error, so the root is never left half filled.
    auto r = m_root.try_borrow_mut();
    (*r)->add(std::move(name), STRETCH);
    (*r)->add(std::move(info), STRETCH);
    // A single editable value has the box in its own row already; from two elements on it gets a
    // row above the tabs.
    if (n >= 2)
        (*r)->add_shared(watch_checkbox, STRETCH);
    (*r)->add(std::move(tabs), GROWING_STRETCH);

    // On a rebuild these assignments let go of the handles to the previous record's widgets.
    m_edit_fields = std::move(fields);
    m_watch_checkbox = std::move(watch_checkbox);
    m_value_text = std::move(value_text);
    m_last_change_text = std::move(last_change);
    m_last_big_change_text = std::move(last_big_change);
    // Forgets the old record's instant, so that `update` takes the new record's instant as a
    // change and sets the times from it.
    m_last_change_seen.reset();
    return {};
}

std::optional<Shared<RefRecord>> DatarefWindow::replacement() const
{
    const auto catalogue = m_catalogue.try_borrow();
    // A catalogue in use counts as no replacement for now; the next `update` asks again.
    if (!catalogue)
        return std::nullopt;
    // Looked up by name and then compared by handle, so a record made anew counts as a replacement
    // even if its value is the same.
    auto current = (*catalogue)->find(search::record_name(m_record));
    // A command of the name is another kind, not a replacement.
    if (!current || current->same_as(m_record) || (*current->try_borrow())->value.is_command())
        return std::nullopt;
    return current;
}

std::string DatarefWindow::value_text() const
{
    // The widget is unset before the first `build`; that case and a widget in use both give an
    // empty text.
    const auto text = m_value_text ? m_value_text->try_borrow() : std::nullopt;
    return text ? (*text)->text() : std::string();
}

void DatarefWindow::render_value_line(std::int32_t width)
{
    const auto record = m_record.try_borrow();
    std::string text;
    // An array's text fills the whole width and gets no label, while other values are put into the
    // labelled message.
    if (is_array(**record)) {
        text = RefRecord::get_display_string(**record, true, static_cast<float>(width));
    } else {
        // 30 of the width is kept back for the label: a width of 200 leaves 170 for the value, and
        // 30 leaves 0. Below 30 the difference would be negative, so the value is asked for
        // without it.
        const std::string value = width < 30 ? RefRecord::get_display_string(**record, false, 0.0f)
                                             : RefRecord::get_display_string(**record, true,
                                                                             static_cast<float>(width - 30));
        text = or_id(l10n::qvx::dataref_value_field_label(l10n::current_language_tag(), value),
                     "dataref-value-field-label");
    }
    if (auto t = m_value_text->try_borrow_mut())
        (*t)->set_text(text);
    // `update` compares against this width and renders the line again only when it differs.
    m_value_text_width = width;
}

void DatarefWindow::update()
{
    // Comes first because everything below reads widgets and state that belong to the record being
    // replaced.
    if (auto replaced = replacement()) {
        auto plugin = m_plugin.lock();
        if (!plugin)
            return;
        QVX_DEBUG("Showing the catalogue's new record of {}", (*replaced->try_borrow())->name);
        // `build` only appends to the root, so the old widgets would stay above the new ones if
        // they were not removed first. The loop ends at an empty root or one that is in use.
        while (true) {
            auto r = m_root.try_borrow_mut();
            if (!r || (*r)->child_count() == 0)
                break;
            (*r)->pop();
        }
        // Has to be set before `build`, which reads the record from this member.
        m_record = std::move(*replaced);
        if (auto built = build(*plugin); !built)
            QVX_ERROR("Error showing the new record: {}", built.error().full());
        // The times are left to the next call, which finds no instant seen yet.
        return;
    }
    if (!m_value_text)
        return;
    if (auto box = (*m_watch_checkbox).try_borrow_mut())
        (*box)->update();

    std::optional<search::Instant> change;
    std::optional<search::Instant> big_change;
    {
        const auto record = m_record.try_borrow();
        // A deprecated record sets neither instant, so its times stay at Never.
        std::visit(support::Overloaded {
                       [&](const RefValue::Dataref& d) {
                           if (const auto state = d.state.try_borrow()) {
                               change = (*state)->last_change;
                               big_change = (*state)->last_big_change;
                           }
                       },
                       [&](const RefValue::Command& c) {
                           // A command has one instant, its last activation, and it serves for
                           // both times.
                           if (const auto state = c.state.try_borrow())
                               change = big_change = (*state)->last_activation;
                       },
                       [](const RefValue::Deprecated&) {},
                   },
                   (*record)->value.value);
    }
    const std::int32_t width = [&] {
        const auto t = m_value_text->try_borrow();
        // With the text widget in use the remembered width is returned, so this alone never causes
        // a new rendering.
        return t ? static_cast<std::int32_t>((*t)->get_bounds().width()) : m_value_text_width;
    }();
    if (change != m_last_change_seen) {
        // The fields are called only when the instant moved. Each then decides by its own focus
        // and its own synced instant whether to take the new value.
        for (const auto& field : m_edit_fields)
            if (auto f = field.try_borrow_mut())
                (*f)->update();
        m_last_change_seen = change;
        // Without an instant the time shown before is kept; it is not set back to Never.
        if (change)
            if (auto t = m_last_change_text->try_borrow_mut())
                (*t)->set_duration(DurationValue::Since { *change });
        if (big_change)
            if (auto t = m_last_big_change_text->try_borrow_mut())
                (*t)->set_duration(DurationValue::Since { *big_change });
        render_value_line(width);
    } else if (width != m_value_text_width) {
        // The value is the same, but it may have to be cut at another place. The fields and the
        // times are not touched.
        render_value_line(width);
    }
    // Elapsed time grows without any change of the value, so this runs on every call that gets
    // this far. A Never has nothing to count and is passed over. The list holds pointers, which
    // spares copying the shared handles.
    for (const auto* text : { &*m_last_big_change_text, &*m_last_change_text })
        if (auto t = text->try_borrow_mut(); t && std::holds_alternative<DurationValue::Since>((*t)->value().value))
            (*t)->update_displayed_value();
}

} // namespace qvxplugin::ui
