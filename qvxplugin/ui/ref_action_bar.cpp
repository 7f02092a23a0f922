/*
 * Builds the row of buttons for one selected record: copying and watching at the left, activating,
 * editing and opening at the right. The record is classified once, and that result decides which
 * buttons are made and what they do, so a later change of the value does not alter a bar already
 * built. Each button's closure keeps what it needs and does its work at the press, logging an
 * error when something is in use. The row owns the watch box and the edit field; the returned bar
 * reaches them weakly for its per-frame update.
 */
#include "qvxplugin/ui/ref_action_bar.h"

#include "qvxplugin/l10n/language.h"
#include "qvxplugin/l10n/qvx.h"
#include "qvxplugin/plugin.h"
#include "qvxplugin/ui/command_window.h"
#include "support/log.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/widgets/button.h"

#include <memory>
#include <variant>

namespace qvxplugin::ui {
namespace {

namespace xui = zqxp::xplane_ui;
using search::DataRefValueData;
using search::RefRecord;
using search::RefValue;
using support::Shared;
using xui::AlignContent;
using xui::AlignItems;
using xui::FlexboxContainer;
using xui::FlexDirection;
using xui::FlexItemProps;
using xui::JustifyContent;
using xui::UIHandlerResponse;
using xui::widgets::ButtonKind;
using xui::widgets::ButtonStyle;
using xui::widgets::ButtonWidget;

// Neither grows nor shrinks, so a child keeps its own size along the row and only its alignment
// across the row varies.
constexpr FlexItemProps item(AlignItems align)
{
    return { .basis = std::nullopt, .grow = 0.0f, .shrink = 0.0f, .align_self = align };
}

FlexboxContainer row(JustifyContent justify, AlignContent align_content)
{
    return FlexboxContainer::create({ .gap = 10.0f, .justify_content = justify, .align_items = AlignItems::Auto,
                                      .direction = FlexDirection::Row, .align_content = align_content,
                                      .wrap = false });
}

Shared<ButtonWidget> button(ButtonKind kind, const std::string& label, ButtonStyle style, ButtonWidget::Action action)
{
    auto made = ButtonWidget::create(kind);
    made.set_label(label);
    made.set_min_size({ ACTION_BUTTON_MIN_WIDTH, 0 });
    made.set_style(style);
    made.set_action(std::move(action));
    return Shared<ButtonWidget>::make(std::move(made));
}

// What the bar offers for a record, read once under the value's cell.
struct Shape {
    // Withheld is a dataref whose value is marked Ignored, and Scalar a single float, double or
    // int. Other takes the remaining datarefs, such as arrays, and those whose state could not be
    // read at the time.
    enum class Kind : std::uint8_t { Command, Deprecated, Withheld, Scalar, Other };
    Kind kind = Kind::Other;
    bool writable = false; // a dataref whose handle the host lets us write
};

// The order of the tests matters: commands go first, so that a value that is neither a command nor
// a dataref can be taken as deprecated.
Shape shape_of(const RefRecord& record)
{
    if (record.value.is_command())
        return { Shape::Kind::Command, false };
    const auto* dataref = std::get_if<RefValue::Dataref>(&record.value.value);
    if (!dataref)
        return { Shape::Kind::Deprecated, false };
    // Asked of the handle before the state is borrowed, so the answer is known even when the state
    // is in use.
    const bool writable = xplm_zq::xplm::data_access::DataRef::can_write(dataref->dataref);
    const auto state = dataref->state.try_borrow();
    // A state that is in use counts as Other: the bar then offers to copy the value and open the
    // window, but gets no edit field, even for a writable float.
    if (!state)
        return { Shape::Kind::Other, writable };
    const auto& value = (*state)->value.value;
    if (std::holds_alternative<DataRefValueData::Ignored>(value))
        return { Shape::Kind::Withheld, writable };
    const bool scalar = std::holds_alternative<DataRefValueData::Float>(value)
        || std::holds_alternative<DataRefValueData::Double>(value) || std::holds_alternative<DataRefValueData::Int>(value);
    return { scalar ? Shape::Kind::Scalar : Shape::Kind::Other, writable };
}

// Sets the clipboard's text; `what` names it in the error line.
void copy_to_clipboard(const zqxp::clipboard::SharedClipboard& clipboard, const std::string& text, const char* what)
{
    // The clipboard is shared with the edit fields, so it is borrowed only for this one call, and
    // a clipboard in use costs a log line rather than a failure.
    auto c = clipboard.try_borrow_mut();
    if (!c) {
        QVX_ERROR("Error copying {} to clipboard: the clipboard is in use", what);
        return;
    }
    if (auto set = (*c)->set_text(text); !set)
        QVX_ERROR("Error copying {} to clipboard: {}", what, set.error().full());
}

// Opens the record's window through the plug-in object, when it is still there.
void open_ref_window(const support::Weak<QVXPlugin>& weak, const Shared<RefRecord>& record)
{
    auto plugin = weak.lock();
    if (!plugin)
        return;
    // A shared borrow that lasts until the window has been opened, so nothing in that call may
    // borrow the plug-in object mutably.
    auto object = plugin->try_borrow();
    if (!object) {
        QVX_ERROR("Error opening ref window: the plugin is busy");
        return;
    }
    if (auto opened = (*object)->open_ref_window(record); !opened)
        QVX_ERROR("Error opening ref window: {}", opened.error().full());
}

void load_deprecated_datarefs(const support::Weak<QVXPlugin>& weak)
{
    auto plugin = weak.lock();
    if (!plugin)
        return;
    auto object = plugin->try_borrow();
    if (!object) {
        QVX_ERROR("Error loading deprecated datarefs: the plugin is busy");
        return;
    }
    // The mutable borrow lasts for the whole load, so code reached from it cannot borrow the
    // catalogue again.
    if (auto catalogue = (*object)->catalogue().try_borrow_mut())
        (*catalogue)->load_deprecated_datarefs();
    else
        QVX_ERROR("Error loading deprecated datarefs: the catalogue is in use");
}

// Loads the value into the state the record already has, so holders of this record see it, whereas
// loading the deprecated datarefs works on the catalogue. The plug-in is only tested for being
// alive; nothing is called on it.
void load_withheld_value(const support::Weak<QVXPlugin>& weak, const Shared<RefRecord>& record)
{
    if (weak.expired())
        return;
    const auto r = record.try_borrow();
    const auto* dataref = r ? std::get_if<RefValue::Dataref>(&(*r)->value.value) : nullptr;
    if (!dataref)
        return;
    // Only the state is borrowed mutably; the record itself stays under a shared borrow, which
    // keeps the dataref pointer valid through the load.
    auto state = dataref->state.try_borrow_mut();
    if (!state) {
        QVX_ERROR("Error loading ignored dataref: the value is in use");
        return;
    }
    if (auto loaded = search::load_ignored(**state, dataref->dataref); !loaded)
        QVX_ERROR("Error loading ignored dataref: {}", loaded.error().full());
}

// Activate's command: the press begins it, the release ends it, and a bar let go of while
// the press lasts (replaced for another selection, or its window closed) ends it then.
struct HeldByBar {
    CommandHold hold;
    explicit HeldByBar(CommandHold h)
        : hold(std::move(h))
    {
    }
    // The destructor ends the command, so a copy would end it a second time while the other still
    // held it.
    HeldByBar(const HeldByBar&) = delete;
    HeldByBar& operator=(const HeldByBar&) = delete;
    // Runs as well after an ordinary release or when no press ever came, so it counts on the hold
    // to know whether anything is left to end.
    ~HeldByBar() { hold.release(); }
};

ButtonWidget::Action activate_action(const RefRecord& record)
{
    // Shared, so that copies of the button's action work on one hold; the destructor runs when the
    // last copy goes.
    auto held = std::make_shared<HeldByBar>(CommandHold {
        .begin = record.value.get_command_begin_action(),
        .end = record.value.get_command_end_action(),
    });
    // The button calls its action once the click handling has let go, so the command's own
    // handlers (our watch among them) find the record and the log free.
    return [held](bool pressed) {
        if (pressed) {
            // A second press without a release between them is dropped, so two presses and one
            // release still give one begin.
            if (!held->hold.held)
                held->hold.press();
        } else {
            held->hold.release();
        }
        return UIHandlerResponse::handled();
    };
}

} // namespace

void ActionBar::update() const
{
    // The row owns both widgets, so a weak pointer that no longer locks means the row is gone. A
    // widget in use is skipped for this call, and the next call tries again.
    if (auto box = watch.lock())
        if (auto b = box->try_borrow_mut())
            (*b)->update();
    if (auto field = edit_field.lock())
        if (auto f = field->try_borrow_mut())
            (*f)->update();
}

support::Result<ActionBar> make_action_bar(Shared<RefRecord> record, zqxp::clipboard::SharedClipboard clipboard,
                                           const Shared<QVXPlugin>& plugin)
{
    const std::string_view lang = l10n::current_language_tag();
    // The closures hold this weak pointer, so a bar that outlives the plug-in object does not keep
    // it alive, and its presses then do nothing.
    const support::Weak<QVXPlugin> weak = plugin.downgrade();
    const Shape shape = shape_of(**record.try_borrow());
    const bool is_command = shape.kind == Shape::Kind::Command;
    const bool is_dataref = !is_command && shape.kind != Shape::Kind::Deprecated;

    // 1. The Watch box.
    auto watch = Shared<WatchCheckbox>::make(WatchCheckbox::create(plugin, record));

    // 2, 3. Copy name.
    auto left = row(JustifyContent::Start, AlignContent::Start);
    left.add_shared(button(ButtonKind::Click, l10n::qvx::action_copy_name(lang), ButtonStyle::Secondary,
                           [clipboard, record](bool) {
                               copy_to_clipboard(clipboard, search::record_name(record), "name");
                               return UIHandlerResponse::handled();
                           }),
                    item(AlignItems::Auto));

    // 4. The value button: load what is withheld or deprecated, else copy the value.
    if (!is_command) {
        // The label starts as the load text, which the deprecated and withheld cases share; only
        // the copy case replaces it.
        ButtonWidget::Action action;
        std::string label = l10n::qvx::action_load_value(lang);
        if (shape.kind == Shape::Kind::Deprecated) {
            action = [weak](bool) {
                load_deprecated_datarefs(weak);
                return UIHandlerResponse::handled();
            };
        } else if (shape.kind == Shape::Kind::Withheld) {
            action = [weak, record](bool) {
                load_withheld_value(weak, record);
                return UIHandlerResponse::handled();
            };
        } else {
            label = l10n::qvx::action_copy_value(lang);
            // The text is made at the press, not when the bar is built, so it is the value of that
            // moment that gets copied.
            action = [clipboard, record](bool) {
                copy_to_clipboard(clipboard, RefRecord::get_display_string(**record.try_borrow(), false, 0.0f),
                                  "value");
                return UIHandlerResponse::handled();
            };
        }
        left.add_shared(button(ButtonKind::Click, label, ButtonStyle::Secondary, std::move(action)),
                        item(AlignItems::Stretch));
    }

    // 5.
    left.add_shared(watch, item(AlignItems::Center));

    // 6. The right group.
    auto right = row(JustifyContent::Start, AlignContent::End);
    // Stays empty for commands, deprecated names, read-only datarefs and arrays; update then finds
    // nothing to lock and passes over it.
    support::Weak<DatarefEditField> edit_field;
    if (is_command) {
        right.add_shared(button(ButtonKind::Momentary, l10n::qvx::action_command_activate(lang), ButtonStyle::Primary,
                                activate_action(**record.try_borrow())),
                         item(AlignItems::Stretch));
        right.add_shared(button(ButtonKind::Click, l10n::qvx::action_open_command_window(lang), ButtonStyle::Primary,
                                [weak, record](bool) {
                                    open_ref_window(weak, record);
                                    return UIHandlerResponse::handled();
                                }),
                         item(AlignItems::Stretch));
    } else {
        // A withheld value gets a field too, although its type is not known yet. A writable
        // float[4] gets none and is left to the window, which has a field per element.
        const bool editable = is_dataref && shape.writable
            && (shape.kind == Shape::Kind::Scalar || shape.kind == Shape::Kind::Withheld);
        if (editable) {
            // Borrowed just long enough to copy the catalogue pointer, then let go before the
            // field is made. Failing here gives up the whole bar, not only the field.
            auto object = plugin.try_borrow();
            if (!object)
                return std::unexpected(support::Error("the plug-in is busy, so the value field has no catalogue"));
            auto catalogue = (*object)->catalogue();
            object.reset();
            auto text_field = xui::widgets::TextFieldWidget::create_with_clipboard(clipboard);
            (*text_field.try_borrow_mut())->set_min_size({ ACTION_BUTTON_MIN_WIDTH, 2 });
            auto field = DatarefEditField::create_with_text_field(record, std::nullopt, std::move(catalogue),
                                                                  std::move(text_field));
            // Taken before the move on the next line, which hands the field to the row and leaves
            // this variable empty.
            edit_field = field.downgrade();
            right.add_shared(std::move(field), item(AlignItems::Stretch));
        }
        // A deprecated name takes the read-only label, since there is no handle to ask whether it
        // can be written.
        const std::string label = is_dataref && shape.writable ? l10n::qvx::action_open_dataref_window_rw(lang)
                                                               : l10n::qvx::action_open_dataref_window_ro(lang);
        right.add_shared(button(ButtonKind::Click, label, ButtonStyle::Primary,
                                [weak, record](bool) {
                                    open_ref_window(weak, record);
                                    return UIHandlerResponse::handled();
                                }),
                         item(AlignItems::Stretch));
    }

    // 7, 8.
    auto outer = row(JustifyContent::SpaceBetween, AlignContent::Stretch);
    // With the space put between the two groups, the left one sits at the row's start and the
    // right one at its end, whatever the width left over.
    outer.add(std::move(left), item(AlignItems::Start));
    outer.add(std::move(right), item(AlignItems::End));
    // The record is moved only now because the closures above each needed their own copy of the
    // pointer.
    return ActionBar {
        .widget = Shared<FlexboxContainer>::make(std::move(outer)),
        .record = std::move(record),
        .edit_field = std::move(edit_field),
        .watch = watch.downgrade(),
    };
}

} // namespace qvxplugin::ui
