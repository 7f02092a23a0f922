// SelectableList<Item>: a vertical list of items with one selection, keyboard navigation,
// selection by mouse and a highlight behind the selected item. It sits in a scroll container
// and never scrolls by itself: the container hands it the visible band, and only the items
// overlapping that band are refreshed and drawn, so a list of every record in the simulator
// costs a frame what its visible lines cost.
//
//     auto list = SelectableList<ResultLine>::create();
//     (*list.try_borrow_mut())->set_selection_changed([weak](std::optional<Shared<ResultLine>> s) {
//         return UIHandlerResponse::action(...);   // runs after the list is released
//     });
//
// The owner fills, prunes and orders `items()` itself and calls `items_changed()` after every
// change. Items are stacked from the list's top edge downwards, each at its minimum height,
// in item order. Item identity is the handle (the same item object).
//
// Selection moves (to report = answer an action that calls the selection-changed callback
// with the new selection, once the list has been released):
//
//   | move             | no selection  | selection at i                                   |
//   |------------------|---------------|--------------------------------------------------|
//   | next_selection   | select_first  | i+1, or i when last; report only when it moved    |
//   | prev_selection   | select_last   | i-1 and report; at 0 nothing (Handled)            |
//   | select_first     | first or none, always reported                                   |
//   | select_last      | last or none, always reported                                    |
//   | remove_selection | none, reported                                                   |
//
// A selection that is not among the items moves nowhere (Handled).
//
// Keys go to the selected item first; what it leaves (NotHandled) the list takes as in
// `list_key`. A click selects the item under the point (any phase, so a drag moves the
// selection) and calls the callback at once; the selected item again is Handled, no item
// NotHandled.
//
// An item may hold something a key began (a command held with Space). The list tells it to
// let go (`release_held`) whenever it stops receiving the list's keys: the selection moves
// off it, or the list loses the keyboard focus. An item let go of by the owner ends its own
// hold when it is destroyed.
//
// Item layout marks: the items of this list change their size only through `font_changed`,
// which the list forwards and marks itself for, so `has_layout_changed` answers from the
// list's own mark, without a walk over the items.
#pragma once

#include "support/shared.h"
#include "zqxp/xplane_ui/draw_basic/rect.h"
#include "zqxp/xplane_ui/draw_basic/shape.h"
#include "zqxp/xplane_ui/style.h"
#include "zqxp/xplane_ui/widget.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qvxplugin::ui {

using zqxp::xplane_ui::RectF32;
using zqxp::xplane_ui::RectI32;
using zqxp::xplane_ui::UIHandlerResponse;

// What an item of the list does.
template<typename Item>
concept SelectableListItem = requires(Item& item, const Item& c, RectI32 r, zqxp::xplane_ui::ChromeColor colour,
                                      char32_t ch, int flags, std::uint8_t vk) {
    item.update();                      // per frame, only while it overlaps the visible band
    c.draw_with_background(r, colour);  // the clip, the highlight colour (black when not selected)
    item.recompute_layout();            // its minimum size from the current font
    { c.get_size_constraints() } -> std::same_as<zqxp::xplane_ui::SizeConstraints>;
    item.set_bounds(r);
    { c.get_bounds() } -> std::same_as<RectI32>;
    item.scale_factor_changed();
    item.font_changed();
    { item.key_press(ch, flags, vk) } -> std::same_as<UIHandlerResponse>;
    item.release_held();                // it no longer receives the list's keys
};

// What the list does with a key its selected item left, by the key flags and virtual key.
enum class ListKey : std::uint8_t {
    NotHandled,
    Consume, // Handled, without effect (a key up of a listed key)
    RemoveSelection,
    SelectFirst,
    SelectLast,
    Prev,
    Next,
    RequestEdit, // a digit or decimal point: the owner moves the focus to its editor
};

// No modifier:
//   | key                                   | down             | up      |
//   |---------------------------------------|------------------|---------|
//   | Escape                                | RemoveSelection  | Consume |
//   | Home, End                             | SelectFirst/Last | Consume |
//   | Up, J                                 | Prev             | Consume |
//   | Down, K                               | Next             | Consume |
//   | 0-9, numpad 0-9, numpad '.', '.'      | RequestEdit      | Consume |
// Control alone: Up SelectFirst, Down SelectLast (up: Consume). Everything else NotHandled.
[[nodiscard]] ListKey list_key(int key_flags, std::uint8_t virtual_key);

// Strict overlap of an item with the visible band (an item whose top is the band's bottom
// does not overlap), and the part of the item that shows.
[[nodiscard]] bool overlaps(const RectI32& item, const RectI32& visible);
[[nodiscard]] RectI32 clip_to(const RectI32& item, const RectI32& visible);

// The palette entries of the list: its background, and the selected item's highlight with
// and without the keyboard focus.
inline constexpr std::size_t LIST_BACKGROUND = 22;
inline constexpr std::size_t LIST_SELECTED_FOCUSED = 24;
inline constexpr std::size_t LIST_SELECTED_UNFOCUSED = 26;

template<SelectableListItem Item>
class SelectableList final : public zqxp::xplane_ui::Widget {
    struct Key {};

public:
    using ItemRef = support::Shared<Item>;
    using SelectionChanged = std::function<UIHandlerResponse(std::optional<ItemRef>)>;
    using EditRequest = std::function<void()>;

    [[nodiscard]] static support::Shared<SelectableList> create()
    {
        auto list = support::Shared<SelectableList>::make(Key {});
        (*list.try_borrow_mut())->m_self = list.downgrade();
        return list;
    }
    explicit SelectableList(Key) {}

    void set_selection_changed(SelectionChanged callback)
    {
        m_selection_changed = std::make_shared<SelectionChanged>(std::move(callback));
    }
    void set_edit_request(EditRequest callback) { m_edit_request = std::make_shared<EditRequest>(std::move(callback)); }

    // The owner's: change them, then call `items_changed`.
    [[nodiscard]] std::vector<ItemRef>& items() { return m_items; }
    [[nodiscard]] const std::vector<ItemRef>& items() const { return m_items; }
    // The items were added, removed or reordered: lay out again.
    void items_changed()
    {
        m_layout_dirty = true;
        m_stacked = false;
        m_min_size.reset();
    }
    [[nodiscard]] const std::optional<ItemRef>& selection() const { return m_selection; }
    // The index of the selection among the items; none when there is none or it is not there.
    [[nodiscard]] std::optional<std::size_t> selection_index() const
    {
        if (!m_selection)
            return std::nullopt;
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].same_as(*m_selection))
                return i;
        return std::nullopt;
    }
    [[nodiscard]] RectF32 highlight_rect() const { return m_highlight_rect; }

    // ---- Selection moves (see the table above)
    UIHandlerResponse next_selection()
    {
        if (!m_selection)
            return select_first();
        const auto i = selection_index();
        if (!i)
            return UIHandlerResponse::handled();
        const std::size_t next = std::min(*i + 1, m_items.size() - 1);
        if (next == *i)
            return UIHandlerResponse::handled();
        select(m_items[next]);
        return report();
    }
    UIHandlerResponse prev_selection()
    {
        if (!m_selection)
            return select_last();
        const auto i = selection_index();
        if (!i || *i == 0)
            return UIHandlerResponse::handled();
        select(m_items[*i - 1]);
        return report();
    }
    UIHandlerResponse select_first()
    {
        if (!m_items.empty())
            select(m_items.front());
        return report();
    }
    UIHandlerResponse select_last()
    {
        if (!m_items.empty())
            select(m_items.back());
        return report();
    }
    UIHandlerResponse remove_selection()
    {
        select(std::nullopt);
        return report();
    }

    // ---- LayoutObject
    void set_bounds(RectI32 bounds) override
    {
        if (bounds == m_bounds)
            return;
        m_bounds = bounds;
        m_layout_dirty = true;
    }
    [[nodiscard]] RectI32 get_bounds() const override { return m_bounds; }
    // "list", with the items of the last visible band as children when they are widgets.
    void describe(zqxp::xplane_ui::WidgetDescription& out) const override
    {
        out.kind = "list";
        if constexpr (std::derived_from<Item, zqxp::xplane_ui::Widget>)
            for_each_visible(m_last_visible, [&](const ItemRef& item, const RectI32&) {
                out.children.push_back(zqxp::xplane_ui::SharedWidget(item));
            });
    }
    [[nodiscard]] zqxp::xplane_ui::SizeConstraints get_size_constraints() const override
    {
        if (m_items.empty())
            return {};
        if (!m_min_size) {
            zqxp::xplane_ui::SizeU32 size { 0, 0 };
            for (const auto& item : m_items)
                if (auto i = item.try_borrow()) {
                    const auto min = (*i)->get_size_constraints().min_size;
                    size.width = std::max(size.width, min.width);
                    size.height += min.height;
                }
            m_min_size = size;
        }
        return { .min_size = *m_min_size, .can_grow_x = true, .can_grow_y = false };
    }
    [[nodiscard]] bool has_layout_changed() const override { return m_layout_dirty; }
    void recompute_layout() override
    {
        m_layout_dirty = false;
        std::int32_t y = m_bounds.top;
        zqxp::xplane_ui::SizeU32 size { 0, 0 };
        for (const auto& item : m_items) {
            auto i = item.try_borrow_mut();
            if (!i)
                continue;
            (*i)->recompute_layout();
            const auto min = (*i)->get_size_constraints().min_size;
            const std::int32_t bottom = y - static_cast<std::int32_t>(min.height);
            (*i)->set_bounds({ m_bounds.left, y, m_bounds.right, bottom });
            y = bottom;
            size.width = std::max(size.width, min.width);
            size.height += min.height;
        }
        m_min_size = m_items.empty() ? std::optional<zqxp::xplane_ui::SizeU32>() : size;
        m_stacked = true;
        m_background.update(m_bounds.cast<float>());
        refresh_highlight();
    }

    // ---- KeyboardHandlingObject
    [[nodiscard]] bool accepts_keyboard_focus() const override { return true; }
    void give_keyboard_focus() override { m_focused = true; }
    [[nodiscard]] bool has_keyboard_focus() const override { return m_focused; }
    void remove_keyboard_focus() override
    {
        m_focused = false;
        release_selection_hold();
    }
    bool next_keyboard_focus() override { return flip_focus(); }
    bool previous_keyboard_focus() override { return flip_focus(); }
    UIHandlerResponse key_press(char32_t character, int key_flags, std::uint8_t virtual_key) override
    {
        if (m_selection) {
            if (auto item = m_selection->try_borrow_mut()) {
                auto answer = (*item)->key_press(character, key_flags, virtual_key);
                if (answer.kind() != UIHandlerResponse::Kind::NotHandled)
                    return answer;
            }
        }
        switch (list_key(key_flags, virtual_key)) {
        case ListKey::NotHandled:
            return UIHandlerResponse::not_handled();
        case ListKey::Consume:
            return UIHandlerResponse::handled();
        case ListKey::RemoveSelection:
            return remove_selection();
        case ListKey::SelectFirst:
            return select_first();
        case ListKey::SelectLast:
            return select_last();
        case ListKey::Prev:
            return prev_selection();
        case ListKey::Next:
            return next_selection();
        case ListKey::RequestEdit:
            return UIHandlerResponse::action([callback = m_edit_request] {
                if (callback && *callback)
                    (*callback)();
                return UIHandlerResponse::handled();
            });
        }
        return UIHandlerResponse::not_handled();
    }

    // ---- RenderObject
    void draw(RectI32 visible) const override
    {
        zqxp::xplane_ui::draw_basic::set_shape_graphics_state();
        const auto& palette = zqxp::xplane_ui::get_chrome_colors();
        m_background.draw(palette[LIST_BACKGROUND]);
        zqxp::xplane_ui::ChromeColor highlight { 0.0f, 0.0f, 0.0f };
        if (m_selection) {
            highlight = palette[m_focused ? LIST_SELECTED_FOCUSED : LIST_SELECTED_UNFOCUSED];
            m_highlight.draw(highlight);
        }
        for_each_visible(visible, [&](const ItemRef& item, const RectI32& bounds) {
            const bool selected = m_selection && m_selection->same_as(item);
            if (auto i = item.try_borrow())
                (*i)->draw_with_background(clip_to(bounds, visible),
                                           selected ? highlight : zqxp::xplane_ui::ChromeColor { 0, 0, 0 });
        });
    }
    void scale_factor_changed() override
    {
        for (const auto& item : m_items)
            if (auto i = item.try_borrow_mut())
                (*i)->scale_factor_changed();
    }
    void font_changed() override
    {
        items_changed();
        for (const auto& item : m_items)
            if (auto i = item.try_borrow_mut())
                (*i)->font_changed();
    }

    // ---- MouseClickHandlingObject
    UIHandlerResponse left_click(std::int32_t x, std::int32_t y, zqxp::xplane_ui::MouseStatus) override
    {
        const auto hit = item_at(x, y);
        if (!hit)
            return UIHandlerResponse::not_handled();
        if (m_selection && m_selection->same_as(*hit))
            return UIHandlerResponse::handled();
        select(*hit);
        auto callback = m_selection_changed;
        return callback && *callback ? (*callback)(m_selection) : UIHandlerResponse::handled();
    }

    void update(RectI32 visible) override
    {
        m_last_visible = visible;
        for_each_visible(visible, [](const ItemRef& item, const RectI32&) {
            if (auto i = item.try_borrow_mut())
                (*i)->update();
        });
    }

    // The first and one past the last index of the items that overlap the band.
    [[nodiscard]] std::pair<std::size_t, std::size_t> visible_range(RectI32 visible) const
    {
        if (!m_stacked) // not laid out since the items changed: every item's bounds are asked
            return { 0, m_items.size() };
        if (!(m_bounds.right > visible.left && visible.right > m_bounds.left))
            return { 0, 0 };
        auto bounds_of = [](const ItemRef& item) {
            auto i = item.try_borrow();
            return i ? (*i)->get_bounds() : RectI32 {};
        };
        // Stacked downwards: the bottoms fall with the index, and so do the tops.
        const auto first = std::partition_point(m_items.begin(), m_items.end(), [&](const ItemRef& item) {
            return !(visible.top > bounds_of(item).bottom);
        });
        const auto last = std::partition_point(first, m_items.end(), [&](const ItemRef& item) {
            return bounds_of(item).top > visible.bottom;
        });
        return { static_cast<std::size_t>(first - m_items.begin()), static_cast<std::size_t>(last - m_items.begin()) };
    }

private:
    template<typename F>
    void for_each_visible(RectI32 visible, F&& f) const
    {
        const auto [first, last] = visible_range(visible);
        for (std::size_t i = first; i < last; ++i) {
            RectI32 bounds;
            if (auto item = m_items[i].try_borrow())
                bounds = (*item)->get_bounds();
            else
                continue;
            if (overlaps(bounds, visible))
                f(m_items[i], bounds);
        }
    }

    [[nodiscard]] std::optional<ItemRef> item_at(std::int32_t x, std::int32_t y) const
    {
        // A band one pixel around the point holds every item that strictly contains it.
        const auto [first, last] = visible_range({ x - 1, y + 1, x + 1, y - 1 });
        for (std::size_t i = first; i < last; ++i) {
            auto item = m_items[i].try_borrow();
            if (!item)
                continue;
            const RectI32 b = (*item)->get_bounds();
            if (b.left < x && x < b.right && b.bottom < y && y < b.top)
                return m_items[i];
        }
        return std::nullopt;
    }

    void select(std::optional<ItemRef> item)
    {
        if (m_selection && !(item && item->same_as(*m_selection)))
            release_selection_hold();
        m_selection = std::move(item);
        refresh_highlight();
    }
    void release_selection_hold()
    {
        if (m_selection)
            if (auto item = m_selection->try_borrow_mut())
                (*item)->release_held();
    }
    void refresh_highlight()
    {
        if (!m_selection)
            return;
        if (auto item = m_selection->try_borrow())
            m_highlight_rect = (*item)->get_bounds().template cast<float>();
        m_highlight.update(m_highlight_rect);
    }
    UIHandlerResponse report()
    {
        return UIHandlerResponse::action([callback = m_selection_changed, selection = m_selection] {
            return callback && *callback ? (*callback)(selection) : UIHandlerResponse::handled();
        });
    }
    bool flip_focus()
    {
        m_focused = !m_focused;
        if (!m_focused)
            release_selection_hold();
        return m_focused;
    }

    std::vector<ItemRef> m_items;
    std::shared_ptr<SelectionChanged> m_selection_changed
        = std::make_shared<SelectionChanged>([](std::optional<ItemRef>) { return UIHandlerResponse::handled(); });
    std::shared_ptr<EditRequest> m_edit_request = std::make_shared<EditRequest>([] {});
    support::Weak<SelectableList> m_self;
    RectI32 m_bounds {};
    std::optional<ItemRef> m_selection;
    zqxp::xplane_ui::draw_basic::DrawRect m_background;
    zqxp::xplane_ui::draw_basic::DrawRect m_highlight;
    RectF32 m_highlight_rect {};
    RectI32 m_last_visible {}; // the band of the last update
    // The minimum size, known until the items change.
    mutable std::optional<zqxp::xplane_ui::SizeU32> m_min_size;
    bool m_layout_dirty = true;
    bool m_stacked = false; // laid out since the items last changed: bounds fall with the index
    bool m_focused = false;
};

} // namespace qvxplugin::ui
