#include "zqxp/xplane_ui/layout_mark.h"

namespace zqxp::xplane_ui {

struct LayoutMarkNode {
    bool set = true;
    std::uint64_t version = 0;
    // Children below this mark that it cannot answer for: those keeping no mark (or one
    // linked elsewhere) and those whose own mark does not cover its part.
    std::uint32_t uncovered = 0;
    std::weak_ptr<LayoutMarkNode> parent;
};

namespace {

// Counts one more (or one less) child that is not covered, and carries a change of this
// node's own coverage on up; every node whose coverage changes gets a new version, as what
// was worked out while it could trust its marks may be stale now.
void add_uncovered(LayoutMarkLink node, bool more)
{
    while (node) {
        const bool covered_before = node->uncovered == 0;
        if (more)
            ++node->uncovered;
        else if (node->uncovered > 0)
            --node->uncovered;
        const bool covered_after = node->uncovered == 0;
        ++node->version;
        if (covered_before == covered_after)
            break;
        more = !covered_after;
        node = node->parent.lock();
    }
    for (auto above = node ? node->parent.lock() : nullptr; above; above = above->parent.lock())
        ++above->version;
}

} // namespace

LayoutMark::LayoutMark()
    : m_node(std::make_shared<LayoutMarkNode>())
{
}

bool LayoutMark::is_set() const { return !m_node || m_node->set; }

void LayoutMark::set()
{
    // Always up to the top, even past marks already set: a mark cleared by its own layout pass
    // while one below it was set again must hear of it too.
    for (LayoutMarkNode* node = m_node.get(); node;) {
        node->set = true;
        ++node->version;
        auto parent = node->parent.lock();
        node = parent.get(); // the parent's container holds it alive while it holds us
    }
}

void LayoutMark::set_moved()
{
    for (LayoutMarkNode* node = m_node.get(); node;) {
        node->set = true;
        auto parent = node->parent.lock();
        node = parent.get();
    }
}

void LayoutMark::touch()
{
    for (LayoutMarkNode* node = m_node.get(); node;) {
        ++node->version;
        auto parent = node->parent.lock();
        node = parent.get();
    }
}

void LayoutMark::clear()
{
    if (m_node)
        m_node->set = false;
}

std::uint64_t LayoutMark::version() const { return m_node ? m_node->version : 0; }

bool LayoutMark::covers() const { return m_node && m_node->uncovered == 0; }

bool LayoutMark::adopt(const LayoutMarkLink& child)
{
    if (!m_node)
        return false;
    if (!child || child == m_node || !child->parent.expired()) {
        add_uncovered(m_node, true);
        return false;
    }
    child->parent = m_node;
    if (child->uncovered > 0)
        add_uncovered(m_node, true);
    if (child->set)
        set();
    else
        touch();
    return true;
}

void LayoutMark::release(const LayoutMarkLink& child, bool linked)
{
    if (!m_node)
        return;
    if (!linked) {
        add_uncovered(m_node, false);
        return;
    }
    if (child->uncovered > 0)
        add_uncovered(m_node, false);
    child->parent.reset();
    touch();
}

bool LayoutMark::is_set(const LayoutMarkLink& child) { return !child || child->set; }

bool LayoutMark::covers(const LayoutMarkLink& child) { return child && child->uncovered == 0; }

std::uint64_t LayoutMark::version(const LayoutMarkLink& child) { return child ? child->version : 0; }

} // namespace zqxp::xplane_ui
