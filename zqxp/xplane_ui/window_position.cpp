/*
 * Works out where a window's rectangle should go on the screens, moving no window itself: the
 * position methods return a new value or a copy of the old one. The overloads without arguments
 * ask the host for its screens and hand them to the overloads that take them, which work from
 * those alone. There the rectangle is normalised, the monitor it overlaps most is picked, and the
 * rectangle is shifted onto it or centred on it, keeping its simulator or OS kind. A VR position
 * has no rectangle and stays as it is, except where move_if_no_vr turns it into a simulator one.
 */
#include "zqxp/xplane_ui/window_position.h"

#include "xplm-zq/xplm/display.h"
#include "zqxp/dataref.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace zqxp::xplane_ui {
namespace {

namespace display = xplm_zq::xplm::display;

RectI32 rect_from_host(const display::Rect& r)
{
    return { r.left, r.top, r.right, r.bottom };
}

std::vector<Monitor> monitors_from_host(const std::vector<display::MonitorBounds>& host)
{
    std::vector<Monitor> out;
    out.reserve(host.size());
    for (const auto& m : host)
        out.push_back({ m.index, rect_from_host(m.bounds) });
    return out;
}

// Callers compute in 64 bits and narrow only here, so a result out of range stops at the limit
// instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t overlap_area(const RectI32& a, const RectI32& b)
{
    if (!a.overlaps(b))
        return 0;
    const RectI32 i = a.intersection(b);
    // Widened before multiplying, since an overlap of 100000 by 100000 does not fit in 32 bits.
    return std::uint64_t { i.width() } * i.height();
}

// The monitor a rectangle of this kind is placed on: the best monitor, or for the simulator
// with none listed the whole desktop; nothing when the position stays unchanged.
std::optional<RectI32> target_monitor(const WindowPosition& position, const RectI32& window, const Screens& screens)
{
    if (std::holds_alternative<WindowPosition::Simulator>(position.value)) {
        if (auto m = best_monitor(window, screens.global_monitors))
            return m->bounds.normalized();
        return screens.global_desktop.normalized();
    }
    if (std::holds_alternative<WindowPosition::Os>(position.value))
        if (auto m = best_monitor(window, screens.os_monitors))
            return m->bounds.normalized();
    // Reached for VR, and for an OS position when no OS monitor is listed.
    return std::nullopt;
}

// The rectangle of a simulator or OS position, normalised; nothing for VR.
std::optional<RectI32> rect_of(const WindowPosition& position)
{
    if (auto* s = std::get_if<WindowPosition::Simulator>(&position.value))
        return s->rect.normalized();
    if (auto* o = std::get_if<WindowPosition::Os>(&position.value))
        return o->rect.normalized();
    return std::nullopt;
}

// The same kind as `position` with a new rectangle.
WindowPosition with_rect(const WindowPosition& position, const RectI32& rect)
{
    if (std::holds_alternative<WindowPosition::Os>(position.value))
        return WindowPosition::Os { rect };
    // VR would end up here too, so callers return early when rect_of gives nothing.
    return WindowPosition::Simulator { rect };
}

// Both rectangles must be normalised, with top the larger y. An edge that sticks out snaps to the
// monitor's edge and the opposite one follows at the window's size: on a monitor from 0 to 1920,
// 1800 to 2200 becomes 1520 to 1920. If both stick out, the window fills that axis.
RectI32 moved_onto(const RectI32& w, const RectI32& m)
{
    // The cap matters for a large window wholly off one side: -3000 to -500 on 0 to 1920 becomes 0
    // to 1920, not 0 to 2500.
    const std::int64_t cw = std::min(w.width(), m.width());
    const std::int64_t ch = std::min(w.height(), m.height());
    const std::int64_t left = w.left < m.left ? m.left : (w.right > m.right ? m.right - cw : w.left);
    const std::int64_t right = w.right > m.right ? m.right : (w.left < m.left ? m.left + cw : w.right);
    const std::int64_t top = w.top > m.top ? m.top : (w.bottom < m.bottom ? m.bottom + ch : w.top);
    const std::int64_t bottom = w.bottom < m.bottom ? m.bottom : (w.top > m.top ? m.top - ch : w.bottom);
    return { saturate(left), saturate(top), saturate(right), saturate(bottom) };
}

// Keeps the size even if it exceeds the monitor, so the excess hangs over evenly. A 400 by 300
// window on a 1920 by 1080 monitor at the origin gets left 760, top 690, right 1160, bottom 390.
RectI32 centred_on(const RectI32& w, const RectI32& m)
{
    const std::int64_t cx = std::int64_t { m.left } + m.width() / 2;
    const std::int64_t cy = std::int64_t { m.bottom } + m.height() / 2;
    const std::int64_t hw = w.width() / 2;
    const std::int64_t hh = w.height() / 2;
    return { saturate(cx - hw), saturate(cy + hh), saturate(cx + hw), saturate(cy - hh) };
}

} // namespace

Screens Screens::from_host()
{
    // Filled by position: swapping the two monitor lists would still compile.
    return { monitors_from_host(display::get_all_monitor_bounds_global()), rect_from_host(display::get_screen_bounds_global()),
             monitors_from_host(display::get_all_monitor_bounds_os()) };
}

std::optional<bool> vr_enabled_from_host()
{
    auto vr = dataref::DataRefReadOnly<bool>::find("sim/graphics/VR/enabled");
    if (!vr)
        return std::nullopt;
    return vr->get();
}

std::optional<Monitor> best_monitor(const RectI32& window, const std::vector<Monitor>& monitors)
{
    if (monitors.empty())
        return std::nullopt;
    std::vector<Monitor> sorted = monitors;
    // Sorting a copy by index makes the tie rule below independent of the host's order; monitors
    // with equal indices keep that order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Monitor& a, const Monitor& b) { return a.index < b.index; });
    const RectI32 w = window.normalized();
    const Monitor* best = &sorted.front();
    std::uint64_t best_area = overlap_area(w, best->bounds.normalized());
    for (const auto& m : std::span(sorted).subspan(1)) {
        const std::uint64_t area = overlap_area(w, m.bounds.normalized());
        // A window that overlaps no monitor ties at 0 throughout, so it gets the one with the
        // highest index.
        if (area >= best_area) // ties go to the later monitor
            best = &m, best_area = area;
    }
    return *best;
}

WindowPosition WindowPosition::moved_to_monitor() const
{
    if (std::holds_alternative<Vr>(value))
        return *this;
    return moved_to_monitor(Screens::from_host());
}

WindowPosition WindowPosition::moved_to_monitor(const Screens& screens) const
{
    const auto rect = rect_of(*this);
    if (!rect)
        return *this;
    const auto monitor = target_monitor(*this, *rect, screens);
    if (!monitor)
        return *this;
    return with_rect(*this, moved_onto(*rect, *monitor));
}

WindowPosition WindowPosition::centered_on_monitor() const
{
    // Checked first so that a VR position costs no monitor queries.
    if (std::holds_alternative<Vr>(value))
        return *this;
    return centered_on_monitor(Screens::from_host());
}

WindowPosition WindowPosition::centered_on_monitor(const Screens& screens) const
{
    const auto rect = rect_of(*this);
    if (!rect)
        return *this;
    const auto monitor = target_monitor(*this, *rect, screens);
    if (!monitor)
        return *this;
    return with_rect(*this, centred_on(*rect, *monitor));
}

WindowPosition WindowPosition::move_if_no_vr() const
{
    if (!std::holds_alternative<Vr>(value))
        return *this;
    const auto vr_enabled = vr_enabled_from_host();
    // An empty optional also differs from false, so an unknown VR state leaves the position alone,
    // just as VR being on does.
    if (vr_enabled != false)
        return *this;
    return move_if_no_vr(vr_enabled, Screens::from_host());
}

WindowPosition WindowPosition::move_if_no_vr(std::optional<bool> vr_enabled, const Screens& screens) const
{
    const auto* vr = std::get_if<Vr>(&value);
    if (!vr || vr_enabled != false)
        return *this;
    // VR supplies only a size, so the rectangle starts at the origin, which also decides the
    // monitor it overlaps. 800 by 600 gives left 0, top 600, right 800, bottom 0.
    const RectI32 at_origin { 0, saturate(vr->size.height), saturate(vr->size.width), 0 };
    return WindowPosition(Simulator { at_origin }).centered_on_monitor(screens);
}

} // namespace zqxp::xplane_ui
