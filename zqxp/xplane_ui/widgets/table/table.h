// TableWidget: a table of N columns, a header row of labels and below it the rows, each a
// value of type RowValue and one cell widget per column, newest first.
//
//     auto table = QVX_TRY(TableWidget<4, Record>::create(props, labels, alignments));
//     table.add_front(TableRow<4, Record>::create(record, { name, duration, frames, last }));
//
// The table owns a header (header.h), the rows (rows.h) and an inner column container that
// stacks the header above the rows, or above a scroll container holding them. Its own work
// is the column widths: each column is as wide as its widest label or cell, and the width
// the rows have beyond that is shared out from the first column on, the rounding remainders
// falling to the later columns (a spare of 7 over four columns gives 1, 2, 2, 2). Everything
// else goes to the inner container.
#pragma once

#include "support/error.h"
#include "support/shared.h"
#include "zqxp/xplane_ui/flexbox_container.h"
#include "zqxp/xplane_ui/widgets/table/header.h"
#include "zqxp/xplane_ui/widgets/table/props.h"
#include "zqxp/xplane_ui/widgets/table/row.h"
#include "zqxp/xplane_ui/widgets/table/rows.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zqxp::xplane_ui::widgets::table {

namespace detail {

// The spare width beyond the minima and the gaps, computed in 64 bits (a sum of minima can
// exceed any 32-bit width), shared out from the first column on: each column gets the
// remaining spare divided by the columns left, rounded down. Nothing when there is none.
void share_spare_width(std::span<std::uint32_t> widths, std::span<const std::uint32_t> min_widths,
                       std::uint32_t available, std::uint32_t col_gap);

// The inner container's second child: the rows, or a scroll container holding them.
[[nodiscard]] support::Result<SharedWidget> rows_child(SharedWidget rows, bool scroll);

} // namespace detail

template<std::size_t N, typename RowValue>
class TableWidget final : public Widget {
public:
    using Row = TableRow<N, RowValue>;
    using Rows = TableRows<N, RowValue>;
    using Labels = std::array<std::string, N>;
    using Alignments = std::array<ColumnAlignment, N>;

    // Fails only when the scroll container cannot be made (a missing view dataref).
    [[nodiscard]] static support::Result<TableWidget> create(TableProps props, const Labels& labels,
                                                             Alignments alignments)
    {
        auto shared_props = std::make_shared<const TableProps>(std::move(props));
        auto header = support::Shared<TableHeader>::make(TableHeader::create(shared_props, labels, alignments));
        auto rows = support::Shared<Rows>::make(Rows::create(shared_props, alignments));
        auto second = detail::rows_child(rows, shared_props->scroll);
        if (!second)
            return std::unexpected(std::move(second.error()));
        FlexboxContainer container = FlexboxContainer::create({
            .gap = 0.0f,
            .justify_content = JustifyContent::Start,
            .align_items = AlignItems::Auto,
            .direction = FlexDirection::Column,
            .align_content = AlignContent::Stretch,
            .wrap = false,
        });
        container.add_shared(header, { .basis = std::nullopt, .grow = 0.0f, .shrink = 0.0f,
                                       .align_self = AlignItems::Stretch });
        container.add_shared(std::move(*second), { .basis = std::nullopt, .grow = 1.0f, .shrink = 0.0f,
                                                   .align_self = AlignItems::Stretch });
        return TableWidget(std::move(shared_props), std::move(header), std::move(rows),
                           support::Shared<FlexboxContainer>::make(std::move(container)));
    }

    // The header labels' and the rows' minima, and the widths that fill the rows' width.
    [[nodiscard]] ColumnWidths<N> compute_col_widths() const
    {
        ColumnWidths<N> out;
        if (auto h = m_header.try_borrow()) {
            const auto labels = (*h)->label_min_widths();
            for (std::size_t c = 0; c < N && c < labels.size(); ++c)
                out.min_widths[c] = labels[c];
        }
        std::uint32_t available = 0;
        if (auto r = m_rows.try_borrow()) {
            const ColumnArray<N>& rows = (*r)->column_minima();
            for (std::size_t c = 0; c < N; ++c)
                out.min_widths[c] = std::max(out.min_widths[c], rows[c]);
            available = (*r)->get_bounds().width();
        }
        out.widths = out.min_widths;
        detail::share_spare_width(out.widths, out.min_widths, available, m_props->col_gap);
        return out;
    }

    // Inserts a row above all others (rows are shown newest first).
    void add_front(Row row)
    {
        m_layout_changed = true;
        if (auto r = m_rows.try_borrow_mut())
            (*r)->push_front(std::move(row));
        const ColumnWidths<N> widths = compute_col_widths();
        if (widths.widths != m_widths)
            hand_out(widths);
    }
    [[nodiscard]] std::size_t row_count() const
    {
        auto r = m_rows.try_borrow();
        return r ? (*r)->row_count() : 0;
    }

    // Called with the activated row (Return or Enter on the selection); replaces the previous
    // action.
    void set_activation_action(typename Rows::ActivationAction action)
    {
        if (auto r = m_rows.try_borrow_mut())
            (*r)->set_activation_action(std::move(action));
    }
    // Called with the newly selected row, or nullptr when the selection was cleared; its
    // response is evaluated once the window has let go (rows.h).
    void set_selection_change_action(typename Rows::SelectionChangeAction action)
    {
        if (auto r = m_rows.try_borrow_mut())
            (*r)->set_selection_change_action(std::move(action));
    }

    [[nodiscard]] const support::Shared<TableHeader>& header() const { return m_header; }
    [[nodiscard]] const support::Shared<Rows>& rows() const { return m_rows; }
    [[nodiscard]] const support::Shared<FlexboxContainer>& container() const { return m_container; }
    [[nodiscard]] const ColumnArray<N>& widths() const { return m_widths; }

    // ---- LayoutObject ------------------------------------------------------------------

    void set_bounds(RectI32 bounds) override
    {
        if (auto c = m_container.try_borrow_mut())
            (*c)->set_bounds(bounds);
    }
    [[nodiscard]] RectI32 get_bounds() const override
    {
        auto c = m_container.try_borrow();
        return c ? (*c)->get_bounds() : RectI32 {};
    }
    [[nodiscard]] SizeConstraints get_size_constraints() const override
    {
        auto c = m_container.try_borrow();
        return c ? (*c)->get_size_constraints() : SizeConstraints {};
    }
    [[nodiscard]] bool has_layout_changed() const override
    {
        if (m_layout_changed || compute_col_widths().widths != m_widths)
            return true;
        auto c = m_container.try_borrow();
        return c && (*c)->has_layout_changed();
    }
    void recompute_layout() override
    {
        m_layout_changed = false;
        // The minima afresh when rows move anyway; a layout for a change elsewhere (or a
        // cell in view that grew, which raised them already) keeps them and costs no row.
        if (auto r = m_rows.try_borrow_mut(); r && !(*r)->can_lay_out_in_place())
            (*r)->measure_all();
        hand_out(compute_col_widths());
        if (auto c = m_container.try_borrow_mut())
            (*c)->recompute_layout();
    }

    // ---- KeyboardHandlingObject --------------------------------------------------------

    [[nodiscard]] bool accepts_keyboard_focus() const override
    {
        auto c = m_container.try_borrow();
        return c && (*c)->accepts_keyboard_focus();
    }
    void give_keyboard_focus() override { }
    [[nodiscard]] bool has_keyboard_focus() const override
    {
        auto c = m_container.try_borrow();
        return c && (*c)->has_keyboard_focus();
    }
    void remove_keyboard_focus() override
    {
        if (auto c = m_container.try_borrow_mut())
            (*c)->remove_keyboard_focus();
    }
    bool next_keyboard_focus() override
    {
        auto c = m_container.try_borrow_mut();
        return c && (*c)->next_keyboard_focus();
    }
    bool previous_keyboard_focus() override
    {
        auto c = m_container.try_borrow_mut();
        return c && (*c)->previous_keyboard_focus();
    }
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override
    {
        if (auto c = m_container.try_borrow_mut())
            return (*c)->key_press(character, key_flags, virtual_key);
        return UIHandlerResponse::not_handled();
    }

    // ---- the rest ----------------------------------------------------------------------

    CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside) override
    {
        if (auto c = m_container.try_borrow_mut())
            return (*c)->handle_cursor(x, y, inside);
        return xplm_CursorDefault;
    }
    void draw(RectI32 visible) const override
    {
        if (auto c = m_container.try_borrow())
            (*c)->draw(visible);
    }
    void describe(WidgetDescription& out) const override
    {
        out.kind = "table";
        out.children.push_back(m_container);
    }
    void scale_factor_changed() override
    {
        if (auto c = m_container.try_borrow_mut())
            (*c)->scale_factor_changed();
    }
    void font_changed() override
    {
        if (auto c = m_container.try_borrow_mut())
            (*c)->font_changed();
    }
    // Clicks reach the rows through the window's walk of the mouse targets.
    void find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets) override
    {
        if (auto c = m_container.try_borrow_mut())
            (*c)->find_mouse_targets(x, y, targets);
    }
    bool scroll(std::int32_t x, std::int32_t y, std::int32_t clicks) override
    {
        auto c = m_container.try_borrow_mut();
        return c && (*c)->scroll(x, y, clicks);
    }
    // The header and the rows first, then the widths: a change marks the layout, which the
    // window lays out after the frame's update.
    void update(RectI32 visible) override
    {
        if (auto c = m_container.try_borrow_mut())
            (*c)->update(visible);
        const ColumnWidths<N> widths = compute_col_widths();
        if (widths.widths == m_widths)
            return;
        m_layout_changed = true;
        hand_out(widths);
    }

private:
    TableWidget(SharedTableProps props, support::Shared<TableHeader> header, support::Shared<Rows> rows,
                support::Shared<FlexboxContainer> container)
        : m_header(std::move(header))
        , m_rows(std::move(rows))
        , m_container(std::move(container))
        , m_props(std::move(props))
    {
    }

    // A part whose widths are unchanged keeps everything, its minima included.
    void hand_out(const ColumnWidths<N>& widths)
    {
        if (auto h = m_header.try_borrow_mut())
            if (!std::ranges::equal((*h)->widths(), widths.widths))
                (*h)->set_column_widths(widths.min_widths, widths.widths);
        if (auto r = m_rows.try_borrow_mut())
            if ((*r)->widths() != widths.widths)
                (*r)->set_column_widths(widths.min_widths, widths.widths);
        m_widths = widths.widths;
    }

    support::Shared<TableHeader> m_header;
    support::Shared<Rows> m_rows;
    support::Shared<FlexboxContainer> m_container;
    SharedTableProps m_props;
    ColumnArray<N> m_widths {};
    bool m_layout_changed = true;
};

} // namespace zqxp::xplane_ui::widgets::table
