// LayoutMark: a widget's layout-changed mark, linked to the mark of the container holding it,
// so that a window learns that something must be laid out again without asking every widget.
//
//     class Label : public Widget {
//         LayoutMarkLink layout_mark() const override { return m_mark.link(); }
//         bool has_layout_changed() const override { return m_mark.is_set(); }
//         void recompute_layout() override { m_mark.clear(); }
//         void set_text(…) { …; m_mark.set(); }     // its size may change
//         LayoutMark m_mark;
//     };
//
// Setting a mark sets every mark above it, up to the window's root. A container links the mark
// of each child it takes in under its own (`adopt`), so its own mark answers for everything
// below it, and at a layout pass it asks only the children whose mark is set or whose
// rectangle moved.
//
// A widget that keeps no mark (`layout_mark()` answers null) is asked, as before, whenever its
// container is; the container's mark then does not cover what lies below it (`covers`), and
// neither does any mark above it, so those containers ask their unmarked children again.
//
// Every set, and every `touch` (a change of size that must not be drawn as a change of layout,
// such as a placeholder set before the first layout), counts up a version here and in every
// mark above: a size worked out at one version holds while the version is the same.
//
// Main thread only, like the widgets. Marks are separate from the widgets' shared cells, so
// setting one never borrows a container, even one laying itself out at that moment.
#pragma once

#include <cstdint>
#include <memory>

namespace zqxp::xplane_ui {

struct LayoutMarkNode;
// How a container holds a child's mark; null for a widget that keeps none.
using LayoutMarkLink = std::shared_ptr<LayoutMarkNode>;

class LayoutMark {
public:
    // Set: a new widget has not been laid out yet.
    LayoutMark();
    LayoutMark(LayoutMark&&) noexcept = default;
    LayoutMark& operator=(LayoutMark&&) noexcept = default;
    LayoutMark(const LayoutMark&) = delete;
    LayoutMark& operator=(const LayoutMark&) = delete;

    [[nodiscard]] bool is_set() const;
    // Sets this mark and every one above it.
    void set();
    // The same for a widget that only moved or was resized: its own size constraints stay
    // what they were, so no version counts up.
    void set_moved();
    // Counts a change of size up the chain without setting any mark.
    void touch();
    // Clears this mark only: the marks below are cleared by their own layout passes.
    void clear();
    [[nodiscard]] std::uint64_t version() const;
    // Whether the mark alone tells everything below it: true while every child under it
    // keeps a mark of its own that covers its own part.
    [[nodiscard]] bool covers() const;
    [[nodiscard]] const LayoutMarkLink& link() const { return m_node; }

    // A container's side. Takes a child's mark under this one and answers whether it is
    // linked; a child that keeps no mark, or whose mark is already under another live
    // container, is not, and counts as not covered until it is released.
    [[nodiscard]] bool adopt(const LayoutMarkLink& child);
    // Undoes `adopt` for a child going out; `linked` is what adopt answered for it.
    void release(const LayoutMarkLink& child, bool linked);

    // What a container reads of a linked child's mark, without borrowing the child.
    [[nodiscard]] static bool is_set(const LayoutMarkLink& child);
    [[nodiscard]] static bool covers(const LayoutMarkLink& child);
    [[nodiscard]] static std::uint64_t version(const LayoutMarkLink& child);

private:
    LayoutMarkLink m_node;
};

} // namespace zqxp::xplane_ui
