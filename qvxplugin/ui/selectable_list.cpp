/*
 * Decides, without touching any list state, what a key press means to a list and which part of an
 * item shows in the visible band. SelectableList calls `list_key` only after its selected item has
 * left the key, then carries out the answer.
 */
#include "qvxplugin/ui/selectable_list.h"

namespace qvxplugin::ui {
namespace {

constexpr std::uint8_t VK_ESCAPE = 0x1B;
constexpr std::uint8_t VK_END = 0x23;
constexpr std::uint8_t VK_HOME = 0x24;
constexpr std::uint8_t VK_UP = 0x26;
constexpr std::uint8_t VK_DOWN = 0x28;
constexpr std::uint8_t VK_J = 0x4A;
constexpr std::uint8_t VK_K = 0x4B;
constexpr std::uint8_t VK_NUMPAD_DECIMAL = 0x6E;
constexpr std::uint8_t VK_PERIOD = 0xB9;

bool is_edit_key(std::uint8_t vk)
{
    return (vk >= 0x30 && vk <= 0x39) || (vk >= 0x60 && vk <= 0x69) || vk == VK_NUMPAD_DECIMAL || vk == VK_PERIOD;
}

} // namespace

ListKey list_key(int key_flags, std::uint8_t virtual_key)
{
    using zqxp::xplane_ui::KEY_FLAG_CONTROL;
    using zqxp::xplane_ui::KEY_FLAG_DOWN;
    // Keeps the modifier bits and drops the down bit, so the comparisons below are exact:
    // Control+Shift+Up matches neither branch and is NotHandled.
    const int modifiers = key_flags & 7;
    const bool down = (key_flags & KEY_FLAG_DOWN) != 0;
    auto on_down = [&](ListKey key) { return down ? key : ListKey::Consume; };
    if (modifiers == KEY_FLAG_CONTROL) {
        if (virtual_key == VK_UP)
            return on_down(ListKey::SelectFirst);
        if (virtual_key == VK_DOWN)
            return on_down(ListKey::SelectLast);
        // Returning here keeps Control+K from reaching the plain-key switch and moving the
        // selection.
        return ListKey::NotHandled;
    }
    if (modifiers != 0)
        return ListKey::NotHandled;
    switch (virtual_key) {
    case VK_ESCAPE:
        return on_down(ListKey::RemoveSelection);
    case VK_HOME:
        return on_down(ListKey::SelectFirst);
    case VK_END:
        return on_down(ListKey::SelectLast);
    case VK_UP:
    case VK_J:
        return on_down(ListKey::Prev);
    case VK_DOWN:
    case VK_K:
        return on_down(ListKey::Next);
    default:
        return is_edit_key(virtual_key) ? on_down(ListKey::RequestEdit) : ListKey::NotHandled;
    }
}

bool overlaps(const RectI32& item, const RectI32& visible)
{
    // Y grows upwards: an item from 100 down to 80 misses a band whose top is 80, since 80 > 80
    // fails.
    return item.right > visible.left && visible.right > item.left && item.top > visible.bottom
        && visible.top > item.bottom;
}

RectI32 clip_to(const RectI32& item, const RectI32& visible)
{
    // Expects overlapping rectangles; otherwise the edges come out crossed.
    return { std::max(item.left, visible.left), std::min(item.top, visible.top), std::min(item.right, visible.right),
             std::max(item.bottom, visible.bottom) };
}

} // namespace qvxplugin::ui
