// DatarefEditField: the value editor of one dataref, or of one element of an array dataref,
// around a text field. While the field has no focus it shows the current value, refreshed
// whenever the record's value changes; while it has focus the typed text stays, and the
// field is drawn invalid while that text does not parse as the dataref's type. Return or
// Enter writes it (after the key's handling has let go of everything), refreshes the
// catalogue at once and shows the value the host kept, all selected, so that the next
// character typed replaces it.
//
//     auto field = DatarefEditField::create(record, 3, catalogue);   // element 3 of an array
//     (*field.try_borrow_mut())->update();   // the owner, whenever the value changed
//
// What it shows and whether it can be edited:
//
//   | record                                        | text                    | editable   |
//   |-----------------------------------------------|-------------------------|------------|
//   | scalar                                        | the value               | can write  |
//   | array, element below the current length       | the element             | can write  |
//   | array, element at or beyond it (it shrank)    | empty                   | no         |
//   | byte data (element 0 or none)                 | the bytes before a NUL  | can write  |
//   | deprecated, withheld, command                 | the catalogue's word    | no         |
//
// The table is looked at again at every value change, so a field whose element came back
// (the array grew) shows and edits it again. A field that is not editable takes no focus and
// writes nothing. The invalid flag is set from the text when the field is built, when it
// takes the focus and after every key, so a click into a valid value is not drawn invalid.
//
// Without a system clipboard (no X display) the field edits as usual; cut, copy and paste
// log why there is none.
#pragma once

#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/search/ref_records.h"
#include "support/shared.h"
#include "zqxp/clipboard/clipboard.h"
#include "zqxp/xplane_ui/widget.h"
#include "zqxp/xplane_ui/widgets/text_field.h"

#include <cstddef>
#include <optional>
#include <string>

namespace qvxplugin::ui {

// The text a field shows for the record's element: none when the element lies at or beyond
// an array's current length; byte data up to its first NUL.
[[nodiscard]] std::optional<std::string> element_edit_text(const search::RefRecord& record,
                                                           std::optional<std::size_t> element);

class DatarefEditField final : public zqxp::xplane_ui::Widget {
public:
    using RectI32 = zqxp::xplane_ui::RectI32;
    using SizeConstraints = zqxp::xplane_ui::SizeConstraints;
    using MouseStatus = zqxp::xplane_ui::MouseStatus;
    using UIHandlerResponse = zqxp::xplane_ui::UIHandlerResponse;
    using TextField = zqxp::xplane_ui::widgets::TextFieldWidget;

    // On a text field of its own, on the system clipboard or, without one, on a clipboard
    // that tells why at every use. `element`: absent for a scalar; the index of an array
    // element; 0 (or absent) for byte data.
    [[nodiscard]] static support::Shared<DatarefEditField>
    create(support::Shared<search::RefRecord> record, std::optional<std::size_t> element,
           support::Shared<search::RefRecords> catalogue);
    // The same on a new text field over the given clipboard (a window's fields share one).
    [[nodiscard]] static support::Shared<DatarefEditField>
    create_with_clipboard(support::Shared<search::RefRecord> record, std::optional<std::size_t> element,
                          support::Shared<search::RefRecords> catalogue, zqxp::clipboard::SharedClipboard clipboard);
    // The same around a text field the caller made.
    [[nodiscard]] static support::Shared<DatarefEditField>
    create_with_text_field(support::Shared<search::RefRecord> record, std::optional<std::size_t> element,
                           support::Shared<search::RefRecords> catalogue, support::Shared<TextField> text_field);

    // Writes the field's text (nothing when it does not parse, or the element is gone), then
    // refreshes the catalogue and shows the current value, all selected.
    void submit();
    // Focused: the invalid flag from the text. Else, when the record's value changed since the
    // text was last set: the text and the editable flag from the value.
    void update();

    [[nodiscard]] const support::Shared<TextField>& text_field() const { return m_text_field; }
    [[nodiscard]] const support::Shared<search::RefRecord>& record() const { return m_record; }
    [[nodiscard]] std::optional<std::size_t> element() const { return m_element; }

    void set_bounds(RectI32 bounds) override;
    [[nodiscard]] RectI32 get_bounds() const override;
    [[nodiscard]] SizeConstraints get_size_constraints() const override;
    [[nodiscard]] bool has_layout_changed() const override;
    void recompute_layout() override;
    // The text field's.
    [[nodiscard]] zqxp::xplane_ui::LayoutMarkLink layout_mark() const override;

    [[nodiscard]] bool accepts_keyboard_focus() const override;
    void give_keyboard_focus() override;
    [[nodiscard]] bool has_keyboard_focus() const override;
    void remove_keyboard_focus() override;
    // Editable: the focus flips and the new state is the answer, so a walk enters the field
    // on one step and leaves it on the next. Not editable: false, the focus untouched.
    bool next_keyboard_focus() override { return focus_step(); }
    bool previous_keyboard_focus() override { return focus_step(); }
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override;

    void draw(RectI32 visible) const override;
    void scale_factor_changed() override;
    void font_changed() override;
    void describe(zqxp::xplane_ui::WidgetDescription& out) const override;
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override;
    UIHandlerResponse right_click(std::int32_t, std::int32_t, MouseStatus) override
    {
        return UIHandlerResponse::not_handled();
    }
    // The per-frame refresh comes from the owner through `update()`.
    void update(RectI32) override {}

private:
    DatarefEditField(support::Shared<search::RefRecord> record, std::optional<std::size_t> element,
                     support::Shared<search::RefRecords> catalogue, support::Shared<TextField> text_field)
        : m_element(element)
        , m_text_field(std::move(text_field))
        , m_record(std::move(record))
        , m_catalogue(std::move(catalogue))
    {
    }

    bool focus_step();
    // Text and editable flag from the current value.
    void show_value();
    // The invalid flag from the field's text.
    void check_text();
    [[nodiscard]] bool is_editable() const;

    std::optional<std::size_t> m_element;
    std::optional<search::Instant> m_synced_change;
    support::Shared<TextField> m_text_field;
    support::Shared<search::RefRecord> m_record;
    support::Shared<search::RefRecords> m_catalogue;
    bool m_writable = false; // the host lets us write the dataref
};

} // namespace qvxplugin::ui
