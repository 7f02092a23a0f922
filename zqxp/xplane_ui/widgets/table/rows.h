// TableRows: the body of a table (table.h). It keeps the rows newest first, lays them out top
// to bottom in the column widths the table hands it, draws them, keeps a selection with its
// highlight, routes the mouse, the cursor and keys to the rows' cells, and calls the table's
// two actions: activation (Return or Enter on the selected row) and selection change. While
// it has no rows it shows the table's empty text instead.
//
// Index:
//   - the key table and the click rules
//   - what is kept between layouts, so that a frame costs what the visible rows cost
//   - TableRows
//
// Keys, while the rows widget itself holds the focus and the flags are exactly key down (no
// Shift, Option or Control, not a release; anything else is NotHandled):
//
//   | virtual key        | effect                                              | answer          |
//   |--------------------|-----------------------------------------------------|-----------------|
//   | 13 Return, 187 Enter | selected: activation action with the selected row | its answer      |
//   |                    | nothing selected                                    | NotHandled      |
//   | 27 Escape          | the selection is cleared                            | Handled         |
//   | 36 Home, 35 End    | selectable with rows: the first / last row selected | Handled         |
//   | 38 Up, 74 J        | selected below the top: the row above selected      | Handled         |
//   | 40 Down, 75 K      | selected above the bottom: the row below selected   | Handled         |
//   | any other          | nothing                                             | NotHandled      |
//
// Without the focus, keys go to the first row (front to back) whose cell holds it.
//
// Left clicks, for every mouse phase alike: the first row holding the point offers it to its
// cells; a cell's answer other than NotHandled is returned and the selection stays. Otherwise
// that row becomes selected and the click is Handled; a click on no row clears the selection
// and is NotHandled.
//
// The selection-change action is called with the newly selected row (or none when cleared)
// inside the handler, but the response it gives is never evaluated there: the window and
// every widget on the event's path are still held, and the response typically reaches back
// into the window that owns the table. The handler answers an action instead, which the
// window runs once it has let go: it evaluates that response, logs "Error handling selection
// change action" when it is not consumed, and answers what the handler would have answered
// (Handled, or NotHandled for a click on no row). Keys that move or clear the selection do
// the same and answer Handled. Without a selection-change action the selection simply moves
// and nothing is logged.
//
// Large tables. Rows are only ever added at the front, and a frame must not cost more with
// a hundred thousand rows than with a hundred. The widget therefore keeps, between layouts:
//   - each row's height and the sum of all heights (the minimum height);
//   - the largest minimum width of each column over all rows, raised as rows are added and
//     rows are measured again, and computed afresh by `measure_all` (the table calls it
//     before every layout);
//   - which rows have a cell that takes the focus (checked when a row is added and at
//     every layout).
// A layout visits every row when rows moved (a row added, a row's height, the bounds or
// the column widths changed). Otherwise only rows were measured again whose cells changed
// width (a live duration in view ticking), and the layout places those rows alone where
// they stand: a window laid out again for a change elsewhere costs nothing per row.
// Updating and drawing reach only the rows that overlap the visible rectangle (found by
// binary search over the laid-out rows; rows added since the last layout are always
// included), and the rows that were updated or received an event are measured again
// straight away. A cell changed through its owner's own handle while its row is out of
// view is measured when the row comes into view or at the next layout.
#pragma once

#include "support/shared.h"
#include "zqxp/xplane_ui/draw_basic/rect.h"
#include "zqxp/xplane_ui/style.h"
#include "zqxp/xplane_ui/widget.h"
#include "zqxp/xplane_ui/widgets/table/header.h"
#include "zqxp/xplane_ui/widgets/table/props.h"
#include "zqxp/xplane_ui/widgets/table/row.h"
#include "zqxp/xplane_ui/widgets/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace zqxp::xplane_ui::widgets::table {

// Virtual keys the rows answer.
inline constexpr std::uint8_t VK_RETURN = 13;
inline constexpr std::uint8_t VK_ENTER = 187;
inline constexpr std::uint8_t VK_ESCAPE = 27;
inline constexpr std::uint8_t VK_END = 35;
inline constexpr std::uint8_t VK_HOME = 36;
inline constexpr std::uint8_t VK_UP = 38;
inline constexpr std::uint8_t VK_DOWN = 40;
inline constexpr std::uint8_t VK_J = 74;
inline constexpr std::uint8_t VK_K = 75;

namespace detail {

// The action a handler answers after the selection changed: it evaluates the selection-change
// action's response once the window has let go, logs the error line when it is not
// consumed, and answers `answer`.
[[nodiscard]] UIHandlerResponse after_selection_change(UIHandlerResponse response, UIHandlerResponse::Kind answer);

std::int32_t saturate_i32(std::int64_t value);

} // namespace detail

template<std::size_t N, typename RowValue>
class TableRows final : public Widget {
public:
    using Row = TableRow<N, RowValue>;
    using Alignments = std::array<ColumnAlignment, N>;
    // Called with the newly selected row, or nullptr when the selection was cleared.
    using SelectionChangeAction = std::move_only_function<UIHandlerResponse(const Row*)>;
    using ActivationAction = std::move_only_function<UIHandlerResponse(const Row&)>;

    // No rows, no selection, no actions, zero bounds and widths, layout changed; the empty
    // text (Small font) when the options give one, the background when rows are selectable.
    [[nodiscard]] static TableRows create(SharedTableProps props, Alignments alignments)
    {
        return TableRows(std::move(props), alignments);
    }

    void set_activation_action(ActivationAction action) { m_activation_action = std::move(action); }
    void set_selection_change_action(SelectionChangeAction action) { m_selection_change_action = std::move(action); }

    // Inserts a row above all others; the selected row stays selected (its index grows by
    // one), and so does the hovered one. The layout is marked changed.
    void push_front(Row row)
    {
        if (m_selected)
            ++*m_selected;
        if (m_hovered)
            ++*m_hovered;
        Entry entry { std::move(row) };
        ColumnArray<N> mins {};
        entry.height = entry.row.measure(mins);
        raise_minima(mins);
        m_height_sum += entry.height;
        if (cells::accept_focus(entry.row.cell_widgets()))
            m_focusable.push_back(m_rows.size()); // its index from the back, which never changes
        m_rows.push_front(std::move(entry));
        ++m_unplaced;
        m_layout_changed = true;
    }

    [[nodiscard]] std::size_t row_count() const { return m_rows.size(); }
    [[nodiscard]] const Row& row(std::size_t index) const { return m_rows[index].row; }
    [[nodiscard]] std::optional<std::size_t> selected() const { return m_selected; }
    [[nodiscard]] bool has_highlight() const { return m_highlight.has_value(); }
    [[nodiscard]] std::optional<GLuint> highlight_buffer() const
    {
        return m_highlight ? std::optional<GLuint>(m_highlight->buffer()) : std::nullopt;
    }
    [[nodiscard]] std::optional<GLuint> background_buffer() const
    {
        return m_background ? std::optional<GLuint>(m_background->buffer()) : std::nullopt;
    }
    [[nodiscard]] const std::optional<support::Shared<TextWidget>>& empty_widget() const { return m_empty; }

    // The largest minimum width of each column over all rows (0 without rows).
    [[nodiscard]] const ColumnArray<N>& column_minima() const { return m_row_minima; }
    // Measures every row afresh: heights, their sum, the column minima and the rows with a
    // cell that takes the focus.
    void measure_all()
    {
        m_row_minima = {};
        m_height_sum = 0;
        m_focusable.clear();
        for (std::size_t i = m_rows.size(); i-- > 0;) { // from the back, so the list stays ascending
            Entry& entry = m_rows[i];
            ColumnArray<N> mins {};
            entry.height = entry.row.measure(mins);
            raise_minima(mins);
            m_height_sum += entry.height;
            if (cells::accept_focus(entry.row.cell_widgets()))
                m_focusable.push_back(m_rows.size() - 1 - i);
        }
    }

    [[nodiscard]] const ColumnArray<N>& widths() const { return m_widths; }
    [[nodiscard]] const ColumnArray<N>& min_widths() const { return m_min_widths; }
    // Stores both and marks the layout changed.
    void set_column_widths(const ColumnArray<N>& min_widths, const ColumnArray<N>& widths)
    {
        m_min_widths = min_widths;
        m_widths = widths;
        m_layout_changed = true;
        m_move_all = true;
    }

    // Moves the highlight to the selected row, or removes it.
    void update_selection()
    {
        if (!m_selected) {
            m_highlight.reset();
            return;
        }
        if (!m_highlight)
            m_highlight.emplace();
        m_highlight->update(m_rows[*m_selected].row.get_bounds().template cast<float>());
    }

    // Selects a row from the keyboard; the answer as for keys in the table above.
    [[nodiscard]] UIHandlerResponse select_index_unchecked(std::size_t index)
    {
        std::optional<UIHandlerResponse> response;
        if (m_selection_change_action)
            response.emplace(m_selection_change_action(&m_rows[index].row));
        m_selected = index;
        update_selection();
        if (!response)
            return UIHandlerResponse::handled();
        return detail::after_selection_change(std::move(*response), UIHandlerResponse::Kind::Handled);
    }

    // ---- LayoutObject ------------------------------------------------------------------

    void set_bounds(RectI32 bounds) override
    {
        m_layout_changed = bounds != m_bounds;
        m_move_all = m_move_all || m_layout_changed;
        m_bounds = bounds;
        if (m_rows.empty() && m_empty)
            if (auto e = m_empty->try_borrow_mut())
                (*e)->set_bounds(bounds);
    }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }

    [[nodiscard]] SizeConstraints get_size_constraints() const override
    {
        if (m_rows.empty() && m_empty)
            if (auto e = m_empty->try_borrow())
                return (*e)->get_size_constraints();
        std::uint64_t height = m_height_sum;
        if (!m_rows.empty())
            height += std::uint64_t { m_props->row_gap } * (m_rows.size() - 1);
        return { .min_size = { columns_span(m_min_widths, m_props->col_gap), saturate_u32(height) } };
    }

    [[nodiscard]] bool has_layout_changed() const override { return m_layout_changed || m_rows_changed; }

    // No row moved since the last layout: only the rows measured again need placing.
    [[nodiscard]] bool can_lay_out_in_place() const
    {
        return !m_move_all && m_unplaced == 0 && !m_heights_changed && !m_rows.empty();
    }

    void recompute_layout() override
    {
        if (m_rows.empty() && m_empty) {
            if (auto e = m_empty->try_borrow_mut())
                (*e)->recompute_layout();
            return;
        }
        if (can_lay_out_in_place()) {
            for (const std::size_t i : m_dirty) {
                Entry& entry = m_rows[i];
                entry.row.set_bounds_with_column_widths(entry.row.placed_bounds(), m_widths, m_alignments,
                                                        m_props->col_gap);
                entry.row.clear_layout_changed();
                for (const SharedWidget& cell : entry.row.cell_widgets())
                    if (auto c = borrow_widget_mut(cell))
                        (*c)->recompute_layout();
            }
            m_dirty.clear();
            m_rows_changed = false;
            update_selection();
            return;
        }
        m_dirty.clear();
        m_heights_changed = false;
        m_move_all = false;
        const std::int64_t row_width = columns_span(m_widths, m_props->col_gap);
        std::int64_t y = m_bounds.top;
        m_height_sum = 0;
        for (Entry& entry : m_rows) {
            ColumnArray<N> mins {};
            entry.height = entry.row.measure(mins);
            raise_minima(mins);
            m_height_sum += entry.height;
            const RectI32 rect { m_bounds.left, detail::saturate_i32(y),
                                 detail::saturate_i32(std::int64_t { m_bounds.left } + row_width),
                                 detail::saturate_i32(y - entry.height) };
            entry.row.set_bounds_with_column_widths(rect, m_widths, m_alignments, m_props->col_gap);
            entry.row.clear_layout_changed();
            for (const SharedWidget& cell : entry.row.cell_widgets())
                if (auto c = borrow_widget_mut(cell))
                    (*c)->recompute_layout();
            y -= std::int64_t { entry.height } + m_props->row_gap;
        }
        m_unplaced = 0;
        m_rows_changed = false;
        if (m_background && !m_rows.empty()) {
            const std::array<RectI32, 2> ends { m_rows.front().row.get_bounds(), m_rows.back().row.get_bounds() };
            RectI32 area = zqgeometry::geometry::containing(ends);
            area.bottom = m_bounds.bottom;
            m_background->update(area.cast<float>());
        }
        update_selection();
        m_layout_changed = false;
    }

    // ---- KeyboardHandlingObject --------------------------------------------------------

    [[nodiscard]] bool accepts_keyboard_focus() const override { return m_props->selectable; }
    void give_keyboard_focus() override { m_has_focus = true; }
    [[nodiscard]] bool has_keyboard_focus() const override { return m_has_focus || focused_row().has_value(); }
    void remove_keyboard_focus() override
    {
        if (m_has_focus) {
            m_has_focus = false;
            return;
        }
        if (auto i = focused_row())
            cells::remove_focus(m_rows[*i].row.cell_widgets());
    }

    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override
    {
        if (!m_has_focus) {
            auto i = focused_row();
            if (!i)
                return UIHandlerResponse::not_handled();
            UIHandlerResponse response = m_rows[*i].row.key_press(character, key_flags, virtual_key);
            remeasure(*i);
            return response;
        }
        if ((key_flags & 0x1F) != KEY_FLAG_DOWN)
            return UIHandlerResponse::not_handled();
        const std::size_t count = m_rows.size();
        switch (virtual_key) {
        case VK_RETURN:
        case VK_ENTER:
            if (!m_selected)
                return UIHandlerResponse::not_handled();
            return m_activation_action ? m_activation_action(m_rows[*m_selected].row)
                                       : UIHandlerResponse::not_handled();
        case VK_ESCAPE: {
            const bool had_selection = m_selected.has_value();
            m_selected.reset();
            update_selection();
            if (!had_selection || !m_selection_change_action)
                return UIHandlerResponse::handled();
            return detail::after_selection_change(m_selection_change_action(nullptr),
                                                  UIHandlerResponse::Kind::Handled);
        }
        case VK_HOME:
            if (m_props->selectable && count > 0)
                return select_index_unchecked(0);
            return UIHandlerResponse::handled();
        case VK_END:
            if (m_props->selectable && count > 0)
                return select_index_unchecked(count - 1);
            return UIHandlerResponse::handled();
        case VK_UP:
        case VK_J:
            if (m_selected && *m_selected > 0)
                return select_index_unchecked(*m_selected - 1);
            return UIHandlerResponse::handled();
        case VK_DOWN:
        case VK_K:
            if (m_selected && *m_selected + 1 < count)
                return select_index_unchecked(*m_selected + 1);
            return UIHandlerResponse::handled();
        default: return UIHandlerResponse::not_handled();
        }
    }

    // ---- CursorHandlingObject ----------------------------------------------------------

    CursorStatus handle_cursor(std::int32_t x, std::int32_t y, bool inside) override
    {
        if (!inside) {
            if (m_hovered) {
                (void)m_rows[*m_hovered].row.handle_cursor(x, y, false);
                remeasure(*m_hovered);
                m_hovered.reset();
            }
            return xplm_CursorDefault;
        }
        if (m_hovered && !m_rows[*m_hovered].row.get_bounds().contains(x, y)) {
            (void)m_rows[*m_hovered].row.handle_cursor(x, y, false);
            remeasure(*m_hovered);
            m_hovered.reset();
        }
        CursorStatus status = xplm_CursorDefault;
        for_rows_holding(x, y, [&](std::size_t i) {
            m_hovered = i;
            status = m_rows[i].row.handle_cursor(x, y, true);
            remeasure(i);
        });
        return status;
    }

    // ---- RenderObject ------------------------------------------------------------------

    void draw(RectI32 visible) const override
    {
        m_drawn = visible;
        if (m_rows.empty()) {
            if (m_empty)
                if (auto e = m_empty->try_borrow())
                    (*e)->draw(visible);
            return;
        }
        if (m_props->selectable) {
            const ChromeColors& palette = get_chrome_colors();
            if (m_background)
                m_background->draw(palette[TABLE_BACKGROUND_COLOR]);
            if (m_highlight)
                m_highlight->draw(palette[SELECTED_ROW_COLOR]);
        }
        for_rows_overlapping(visible, [&](std::size_t i) {
            for (const SharedWidget& cell : m_rows[i].row.cell_widgets())
                if (auto c = borrow_widget(cell))
                    (*c)->draw(visible);
        });
    }
    // The empty text while there are no rows; else every row's cells, row after row, with
    // the selected row's cells as the one part "selected row" (its rectangle).
    void describe(WidgetDescription& out) const override
    {
        out.kind = "rows";
        if (m_rows.empty()) {
            if (m_empty)
                out.children.push_back(*m_empty);
            return;
        }
        if (m_selected && *m_selected < m_rows.size())
            out.parts.push_back({ .kind = "selected row", .bounds = m_rows[*m_selected].row.get_bounds() });
        for (const Entry& entry : m_rows)
            for (const SharedWidget& cell : entry.row.cell_widgets())
                out.children.push_back(cell);
    }
    void scale_factor_changed() override
    {
        m_layout_changed = true;
        m_move_all = true;
        for (Entry& entry : m_rows)
            for (const SharedWidget& cell : entry.row.cell_widgets())
                if (auto c = borrow_widget_mut(cell))
                    (*c)->scale_factor_changed();
        if (m_empty)
            if (auto e = m_empty->try_borrow_mut())
                (*e)->scale_factor_changed();
        measure_all();
    }
    void font_changed() override
    {
        m_move_all = true;
        for (Entry& entry : m_rows) {
            for (const SharedWidget& cell : entry.row.cell_widgets())
                if (auto c = borrow_widget_mut(cell))
                    (*c)->font_changed();
            m_rows_changed = m_rows_changed || entry.row.has_layout_changed();
        }
        if (m_empty)
            if (auto e = m_empty->try_borrow_mut())
                (*e)->font_changed();
        measure_all();
    }

    // ---- MouseClickHandlingObject ------------------------------------------------------

    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, MouseStatus status) override
    {
        if (auto i = first_row_holding(x, y)) {
            UIHandlerResponse response = m_rows[*i].row.left_click(x, y, status);
            remeasure(*i);
            if (response.kind() != UIHandlerResponse::Kind::NotHandled)
                return response;
            m_selected = i;
            if (!m_highlight)
                m_highlight.emplace();
            m_highlight->update(m_rows[*i].row.get_bounds().template cast<float>());
            if (!m_selection_change_action)
                return UIHandlerResponse::handled();
            return detail::after_selection_change(m_selection_change_action(&m_rows[*i].row),
                                                  UIHandlerResponse::Kind::Handled);
        }
        m_selected.reset();
        m_highlight.reset();
        if (!m_selection_change_action)
            return UIHandlerResponse::not_handled();
        return detail::after_selection_change(m_selection_change_action(nullptr),
                                              UIHandlerResponse::Kind::NotHandled);
    }
    UIHandlerResponse right_click(std::int32_t x, std::int32_t y, MouseStatus status) override
    {
        auto i = first_row_holding(x, y);
        if (!i)
            return UIHandlerResponse::not_handled();
        UIHandlerResponse response = m_rows[*i].row.right_click(x, y, status);
        remeasure(*i);
        return response;
    }
    void find_mouse_targets(std::int32_t x, std::int32_t y, std::vector<SharedWidget>& targets) override
    {
        for_rows_holding(x, y, [&](std::size_t i) { m_rows[i].row.find_mouse_targets(x, y, targets); });
    }

    // ---- Widget ------------------------------------------------------------------------

    // Each row overlapping the visible rectangle (or the one last drawn: an owner may pass an
    // empty rectangle) gets its cells updated with the row's own rectangle.
    void update(RectI32 visible) override
    {
        if (m_rows.empty()) {
            if (m_empty)
                if (auto e = m_empty->try_borrow_mut())
                    (*e)->update(m_bounds);
            return;
        }
        auto update_row = [&](std::size_t i) {
            const RectI32 rect = m_rows[i].row.get_bounds();
            for (const SharedWidget& cell : m_rows[i].row.cell_widgets())
                if (auto c = borrow_widget_mut(cell))
                    (*c)->update(rect);
            remeasure(i);
        };
        for_rows_overlapping(visible, update_row);
        if (m_drawn && *m_drawn != visible)
            for_rows_overlapping(*m_drawn, [&](std::size_t i) {
                if (i >= m_unplaced && !overlaps_vertically(i, visible))
                    update_row(i);
            });
    }

private:
    static constexpr std::size_t TABLE_BACKGROUND_COLOR = 44;
    static constexpr std::size_t SELECTED_ROW_COLOR = 45;

    struct Entry {
        Row row;
        std::uint32_t height = 0; // the largest minimum cell height when last measured
    };

    TableRows(SharedTableProps props, Alignments alignments)
        : m_props(std::move(props))
        , m_alignments(alignments)
    {
        if (m_props->selectable)
            m_background.emplace();
        if (m_props->empty_text) {
            TextWidget text = TextWidget::create_with_text(*m_props->empty_text);
            text.set_font_size(font::FontSize::Small);
            m_empty = support::Shared<TextWidget>::make(std::move(text));
        }
    }

    static std::uint32_t saturate_u32(std::uint64_t value)
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
    }

    void raise_minima(const ColumnArray<N>& mins)
    {
        for (std::size_t c = 0; c < N; ++c)
            m_row_minima[c] = std::max(m_row_minima[c], mins[c]);
    }

    // After a row's cells were updated or handled an event: its height and minima again, and
    // whether it must be laid out.
    void remeasure(std::size_t i)
    {
        Entry& entry = m_rows[i];
        ColumnArray<N> mins {};
        const std::uint32_t height = entry.row.measure(mins);
        raise_minima(mins);
        m_height_sum = m_height_sum - entry.height + height;
        m_heights_changed = m_heights_changed || height != entry.height;
        if (entry.row.has_layout_changed()) {
            m_rows_changed = true;
            if (m_dirty.empty() || m_dirty.back() != i)
                m_dirty.push_back(i);
        }
        m_rows_changed = m_rows_changed || m_heights_changed;
        entry.height = height;
    }

    [[nodiscard]] bool overlaps_vertically(std::size_t i, RectI32 visible) const
    {
        const RectI32 r = m_rows[i].row.placed_bounds();
        return r.bottom < visible.top && visible.bottom < r.top;
    }

    // Calls f with the index of every row whose placed rectangle overlaps the band between
    // `top` and `bottom` (exclusive), front to back; rows not laid out yet are always
    // included.
    template<typename F>
    void for_rows_between(std::int64_t top, std::int64_t bottom, F&& f) const
    {
        const std::size_t unplaced = std::min(m_unplaced, m_rows.size());
        for (std::size_t i = 0; i < unplaced; ++i)
            f(i);
        if (top <= bottom)
            return;
        // Laid out top to bottom, so tops and bottoms fall with the index.
        auto first = std::partition_point(m_rows.begin() + static_cast<std::ptrdiff_t>(unplaced), m_rows.end(),
                                          [&](const Entry& e) { return e.row.placed_bounds().bottom >= top; });
        for (auto it = first; it != m_rows.end() && it->row.placed_bounds().top > bottom; ++it)
            if (it->row.placed_bounds().top > it->row.placed_bounds().bottom)
                f(static_cast<std::size_t>(it - m_rows.begin()));
    }
    template<typename F>
    void for_rows_overlapping(RectI32 visible, F&& f) const
    {
        for_rows_between(visible.top, visible.bottom, std::forward<F>(f));
    }

    // Every row whose rectangle holds the point, front to back (at most one once laid out).
    template<typename F>
    void for_rows_holding(std::int32_t x, std::int32_t y, F&& f) const
    {
        for_rows_between(std::int64_t { y } + 1, std::int64_t { y } - 1, [&](std::size_t i) {
            if (m_rows[i].row.get_bounds().contains(x, y))
                f(i);
        });
    }
    [[nodiscard]] std::optional<std::size_t> first_row_holding(std::int32_t x, std::int32_t y) const
    {
        std::optional<std::size_t> found;
        for_rows_holding(x, y, [&](std::size_t i) {
            if (!found)
                found = i;
        });
        return found;
    }

    // The first row, front to back, with a cell holding the focus.
    [[nodiscard]] std::optional<std::size_t> focused_row() const
    {
        for (auto it = m_focusable.rbegin(); it != m_focusable.rend(); ++it) {
            const std::size_t i = m_rows.size() - 1 - *it;
            if (cells::have_focus(m_rows[i].row.cell_widgets()))
                return i;
        }
        return std::nullopt;
    }

    std::optional<std::size_t> m_selected;
    std::optional<std::size_t> m_hovered;
    std::deque<Entry> m_rows;
    std::optional<draw_basic::DrawRect> m_background;
    std::optional<draw_basic::DrawRect> m_highlight;
    SharedTableProps m_props;
    SelectionChangeAction m_selection_change_action;
    ActivationAction m_activation_action;
    RectI32 m_bounds {};
    ColumnArray<N> m_widths {};
    ColumnArray<N> m_min_widths {};
    std::optional<support::Shared<TextWidget>> m_empty;
    Alignments m_alignments;
    bool m_layout_changed = true;
    bool m_has_focus = false;

    // Kept between layouts (see the top of this file).
    ColumnArray<N> m_row_minima {};
    std::uint64_t m_height_sum = 0;
    std::vector<std::size_t> m_focusable; // indices from the back, ascending
    std::size_t m_unplaced = 0;           // rows at the front added since the last layout
    bool m_rows_changed = false;          // a row measured since the last layout must be laid out again
    bool m_heights_changed = false;       // … and a row's height changed with it: rows move
    std::vector<std::size_t> m_dirty;     // the rows measured again with a changed layout
    bool m_move_all = true;               // bounds, widths, fonts or scale changed: every row is placed
    mutable std::optional<RectI32> m_drawn; // the visible rectangle of the last draw
};

} // namespace zqxp::xplane_ui::widgets::table
