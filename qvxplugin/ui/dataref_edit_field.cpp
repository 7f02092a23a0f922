/*
 * Shows one dataref value, or one element of it, as editable text and writes typed text back to
 * the host. The text field and the record sit behind shared cells that are borrowed for each step,
 * and a step that cannot borrow the text field leaves it as it is. The text is refreshed on two
 * paths: `update`, when the record's change instant differs from the last one synced, and
 * `submit`, after a write. Both take it from `element_edit_text`, which also tells whether the
 * element still exists. Keys go to the text field first and then through `update`.
 */
#include "qvxplugin/ui/dataref_edit_field.h"

#include "support/log.h"
#include "support/overloaded.h"
#include "zqxp/clipboard/unavailable_clipboard.h"

#include <variant>

namespace qvxplugin::ui {
namespace {

using search::DataRefValueData;
using search::RefRecord;
using search::RefValue;
using V = DataRefValueData;

// The record's last-change instant; none for a record that is not a dataref (or whose value
// is being read just now).
std::optional<search::Instant> last_change_of(const RefRecord& record)
{
    const auto* dataref = std::get_if<RefValue::Dataref>(&record.value.value);
    if (!dataref)
        return std::nullopt;
    const auto state = dataref->state.try_borrow();
    return state ? (*state)->last_change : std::nullopt;
}

bool can_write(const RefRecord& record)
{
    const auto* dataref = std::get_if<RefValue::Dataref>(&record.value.value);
    return dataref && xplm_zq::xplm::data_access::DataRef::can_write(dataref->dataref);
}

// What kind of value the field looks at, read once under the value's cell.
enum class Shape { Array, Bytes, Other };

// Copies the kind out and drops the borrow on return, so the value's cell is free when the caller
// goes on to ask `RefRecord` for the text.
Shape shape_of(const RefRecord& record)
{
    const auto* dataref = std::get_if<RefValue::Dataref>(&record.value.value);
    if (!dataref)
        return Shape::Other;
    const auto state = dataref->state.try_borrow();
    if (!state)
        return Shape::Other;
    const auto& value = (*state)->value.value;
    if (std::holds_alternative<V::FloatArray>(value) || std::holds_alternative<V::IntArray>(value))
        return Shape::Array;
    if (std::holds_alternative<V::Data>(value))
        return Shape::Bytes;
    return Shape::Other;
}

} // namespace

std::optional<std::string> element_edit_text(const RefRecord& record, std::optional<std::size_t> element)
{
    switch (shape_of(record)) {
    case Shape::Array:
        // The field was made for an element the array no longer has: nothing to show.
        if (element.value_or(0) >= RefRecord::get_array_length(record))
            return std::nullopt;
        // Reached only for an element inside the array: with 4 elements, index 3 gets here and
        // index 4 does not. An absent index is tested as 0, so an empty array shows nothing.
        return RefRecord::get_array_element_edit_string(record, element);
    case Shape::Bytes: {
        // A NUL ends the text as it ends the host's string: the zero padding behind it would
        // be drawn as boxes and keep a character typed after it from being written.
        std::string text = RefRecord::get_array_element_edit_string(record, element);
        // The bytes 'A', 'B', NUL, NUL give "AB". Data that begins with a NUL gives an empty text,
        // which still counts as a value and does not make the field read-only.
        if (const auto nul = text.find('\0'); nul != std::string::npos)
            text.resize(nul);
        return text;
    }
    // Scalars, withheld values, deprecated records and commands come here, and so does a value
    // whose cell was in use when its shape was read.
    case Shape::Other:
        break;
    }
    return RefRecord::get_array_element_edit_string(record, element);
}

support::Shared<DatarefEditField> DatarefEditField::create(support::Shared<RefRecord> record,
                                                           std::optional<std::size_t> element,
                                                           support::Shared<search::RefRecords> catalogue)
{
    return create_with_clipboard(std::move(record), element, std::move(catalogue),
                                 zqxp::clipboard::open_clipboard_or_unavailable());
}

support::Shared<DatarefEditField>
DatarefEditField::create_with_clipboard(support::Shared<RefRecord> record, std::optional<std::size_t> element,
                                        support::Shared<search::RefRecords> catalogue,
                                        zqxp::clipboard::SharedClipboard clipboard)
{
    return create_with_text_field(std::move(record), element, std::move(catalogue),
                                  TextField::create_with_clipboard(std::move(clipboard)));
}

// The other two factories end here. The object is made first and then filled through its own cell;
// the submit action comes last because it needs a weak handle to the finished object.
support::Shared<DatarefEditField>
DatarefEditField::create_with_text_field(support::Shared<RefRecord> record, std::optional<std::size_t> element,
                                         support::Shared<search::RefRecords> catalogue,
                                         support::Shared<TextField> text_field)
{
    // This borrow ends with the statement, which leaves the text field free for `show_value` and
    // `check_text` to borrow below.
    if (auto field = text_field.try_borrow_mut())
        (*field)->set_placeholder("New value");
    auto edit = support::Shared<DatarefEditField>::make(
        DatarefEditField(std::move(record), element, std::move(catalogue), text_field));
    {
        // The order counts: `show_value` reads `m_writable` for the editable flag, and
        // `check_text` judges the text that `show_value` has just put in.
        auto e = edit.try_borrow_mut();
        (*e)->m_writable = can_write(**(*e)->m_record.try_borrow());
        (*e)->show_value();
        (*e)->check_text();
    }
    // Weak: a dropped field is never brought back by a late Return.
    if (auto field = text_field.try_borrow_mut()) {
        (*field)->set_submit_action([weak = edit.downgrade()] {
            // The strong handle is held for the whole call, so the edit field cannot go away while
            // `submit` runs.
            if (auto strong = weak.lock()) {
                if (auto e = strong->try_borrow_mut())
                    (*e)->submit();
                else
                    QVX_DEBUG("Edit field busy; nothing written");
            }
            return UIHandlerResponse::handled();
        });
    }
    return edit;
}

void DatarefEditField::show_value()
{
    const auto record = m_record.try_borrow();
    const auto text = element_edit_text(**record, m_element);
    auto field = m_text_field.try_borrow_mut();
    if (!field)
        return;
    (*field)->set_contents(text.value_or(""));
    (*field)->set_editable(m_writable && text.has_value());
    // A field that is not editable accepts no focus, so one whose element is gone must give up the
    // focus it has.
    if (!text && (*field)->has_keyboard_focus())
        (*field)->remove_keyboard_focus();
}

// The element index plays no part here: the record alone decides what parses.
void DatarefEditField::check_text()
{
    auto field = m_text_field.try_borrow_mut();
    if (!field)
        return;
    (*field)->set_invalid(!RefRecord::check_parseable_element(**m_record.try_borrow(), (*field)->contents()));
}

// A text field that is in use counts as not editable, so the focus is refused for that moment.
bool DatarefEditField::is_editable() const
{
    const auto field = m_text_field.try_borrow();
    return field && (*field)->is_editable();
}

void DatarefEditField::submit()
{
    // Copied out so that the text field is not held borrowed during the host and catalogue calls.
    std::string text;
    if (const auto field = m_text_field.try_borrow())
        text = (*field)->contents();
    // This borrow lasts to the end of the function, across the write and both catalogue calls.
    const auto record = m_record.try_borrow();
    const RefRecord& r = **record;
    QVX_TRACE("Setting dataref {} to {}", r.name, text);
    // An element that went away since the field was last refreshed is not written: the
    // host would be handed an offset beyond what its owner holds.
    if (element_edit_text(r, m_element))
        (void)RefRecord::set_value(r, text, m_element);
    std::vector<support::Shared<RefRecord>> changed;
    if (auto catalogue = m_catalogue.try_borrow())
        changed = (*catalogue)->update_values();
    else
        QVX_DEBUG("Catalogue busy; values refreshed at the next frame");
    // The mutable borrow can succeed only because the shared one above ended with its own
    // statement. When that step was skipped, `changed` is empty.
    if (auto catalogue = m_catalogue.try_borrow_mut())
        (*catalogue)->update_search(changed);
    // Read again because the host may keep something else: if 7 is typed and the owner holds the
    // value at 5, the field shows 5. `m_synced_change` is left alone, so a later `update` without
    // focus settles the text and the editable flag.
    const auto shown = element_edit_text(r, m_element);
    if (auto field = m_text_field.try_borrow_mut()) {
        (*field)->set_contents(shown.value_or(""));
        (*field)->select_all();
    }
}

void DatarefEditField::update()
{
    if (has_keyboard_focus()) {
        check_text();
        // `m_synced_change` is not moved on here, so a change that arrives during typing is still
        // seen by the first `update` after the focus is gone.
        return;
    }
    const auto change = last_change_of(**m_record.try_borrow());
    // Instants are compared, not values. Both start as none, so a dataref that never changed keeps
    // the text it was given at creation.
    if (change == m_synced_change)
        return;
    m_synced_change = change;
    show_value();
}

bool DatarefEditField::focus_step()
{
    if (!is_editable())
        return false;
    if (has_keyboard_focus()) {
        remove_keyboard_focus();
        return false;
    }
    give_keyboard_focus();
    return true;
}

// ---- Widget: the text field's, under its own cell ----

void DatarefEditField::set_bounds(RectI32 bounds)
{
    // The setters from here on drop the call when the text field is in use; the getters answer
    // with a default value instead.
    if (auto field = m_text_field.try_borrow_mut())
        (*field)->set_bounds(bounds);
}

zqxp::xplane_ui::RectI32 DatarefEditField::get_bounds() const
{
    const auto field = m_text_field.try_borrow();
    return field ? (*field)->get_bounds() : RectI32 {};
}

zqxp::xplane_ui::SizeConstraints DatarefEditField::get_size_constraints() const
{
    const auto field = m_text_field.try_borrow();
    return field ? (*field)->get_size_constraints() : SizeConstraints {};
}

bool DatarefEditField::has_layout_changed() const
{
    const auto field = m_text_field.try_borrow();
    return field && (*field)->has_layout_changed();
}

void DatarefEditField::recompute_layout()
{
    if (auto field = m_text_field.try_borrow_mut())
        (*field)->recompute_layout();
}

zqxp::xplane_ui::LayoutMarkLink DatarefEditField::layout_mark() const
{
    const auto field = m_text_field.try_borrow();
    return field ? (*field)->layout_mark() : zqxp::xplane_ui::LayoutMarkLink {};
}

bool DatarefEditField::accepts_keyboard_focus() const { return is_editable(); }

void DatarefEditField::give_keyboard_focus()
{
    // The borrow has to end with this statement, since `check_text` borrows the text field again.
    if (auto field = m_text_field.try_borrow_mut())
        (*field)->give_keyboard_focus();
    // The text field starts out invalid; a valid value clicked into is not drawn as an error.
    check_text();
}

bool DatarefEditField::has_keyboard_focus() const
{
    const auto field = m_text_field.try_borrow();
    return field && (*field)->has_keyboard_focus();
}

void DatarefEditField::remove_keyboard_focus()
{
    if (auto field = m_text_field.try_borrow_mut())
        (*field)->remove_keyboard_focus();
}

zqxp::xplane_ui::UIHandlerResponse DatarefEditField::key_press(char32_t character, int key_flags,
                                                               std::uint8_t virtual_key)
{
    UIHandlerResponse response = UIHandlerResponse::not_handled();
    if (auto field = m_text_field.try_borrow_mut())
        response = (*field)->key_press(character, key_flags, virtual_key);
    // Runs after the key's borrow is released, because it borrows the text field anew. If the key
    // took the focus away, this may put the current value in place of the typed text.
    update();
    return response;
}

void DatarefEditField::draw(RectI32 visible) const
{
    if (const auto field = m_text_field.try_borrow())
        (*field)->draw(visible);
}

void DatarefEditField::describe(zqxp::xplane_ui::WidgetDescription& out) const
{
    // Named by its class; what it shows is its text field's.
    out.children.push_back(m_text_field);
}

void DatarefEditField::scale_factor_changed()
{
    if (auto field = m_text_field.try_borrow_mut())
        (*field)->scale_factor_changed();
}

void DatarefEditField::font_changed()
{
    if (auto field = m_text_field.try_borrow_mut())
        (*field)->font_changed();
}

zqxp::xplane_ui::UIHandlerResponse DatarefEditField::left_click(std::int32_t x, std::int32_t y, MouseStatus status)
{
    auto field = m_text_field.try_borrow_mut();
    return field ? (*field)->left_click(x, y, status) : UIHandlerResponse::not_handled();
}

} // namespace qvxplugin::ui
