/*
 * Carries the toolkit's window requests to the simulator's display API and converts geometry at
 * that border. A caller starts at the shared host object, which makes windows and hands each out
 * as an owning pointer to the abstract interface. Each wrapper holds one display window and
 * forwards to it directly, caching nothing, so every getter asks the host anew. Rectangles pass
 * through unchanged, while sizes are clamped because the host counts in signed ints and the
 * toolkit in unsigned ones.
 */
#include "zqxp/xplane_ui/host_window.h"

#include "zqxp/dataref.h"

#include <algorithm>
#include <climits>

namespace zqxp::xplane_ui::window {
namespace {

namespace display = xplm_zq::xplm::display;

// Fields are matched by position, left, top, right, bottom, with no flip of the y axis.
RectI32 from_host(const display::Rect& r) { return { r.left, r.top, r.right, r.bottom }; }
display::Rect to_host(const RectI32& r) { return { r.left, r.top, r.right, r.bottom }; }
// Clamps before the cast: 3000000000 becomes 2147483647, where a bare cast would give a negative
// length.
int to_host_length(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, INT_MAX)); }
// A negative length becomes 0; cast directly, -1 would turn into 4294967295.
std::uint32_t from_host_length(int v) { return static_cast<std::uint32_t>(std::max(v, 0)); }

class XplmHostWindow final : public HostWindow {
public:
    explicit XplmHostWindow(display::Window window)
        : m_window(std::move(window))
    {
    }

    void set_positioning_mode(int mode, int monitor_index) override
    {
        m_window.set_positioning_mode(mode, monitor_index);
    }
    RectI32 geometry() const override { return from_host(m_window.get_geometry()); }
    void set_geometry(RectI32 rect) override { m_window.set_geometry(to_host(rect)); }
    RectI32 geometry_os() const override { return from_host(m_window.get_geometry_os()); }
    void set_geometry_os(RectI32 rect) override { m_window.set_geometry_os(to_host(rect)); }
    SizeU32 geometry_vr() const override
    {
        const auto s = m_window.get_geometry_vr();
        return { from_host_length(s.width), from_host_length(s.height) };
    }
    void set_geometry_vr(SizeU32 size) override
    {
        m_window.set_geometry_vr({ to_host_length(size.width), to_host_length(size.height) });
    }
    bool is_visible() const override { return m_window.get_is_visible(); }
    void set_visible(bool visible) override { m_window.set_is_visible(visible); }
    bool is_popped_out() const override { return m_window.is_popped_out(); }
    bool is_in_vr() const override { return m_window.is_in_vr(); }
    void set_resizing_limits(SizeU32 minimum, SizeU32 maximum) override
    {
        // An "unlimited" maximum of 4294967295 reaches the host as INT_MAX, not as -1.
        m_window.set_resizing_limits({ to_host_length(minimum.width), to_host_length(minimum.height) },
                                     { to_host_length(maximum.width), to_host_length(maximum.height) });
    }
    std::expected<void, SetTitleError> set_title(std::string_view title) override { return m_window.set_title(title); }
    void take_keyboard_focus() override { m_window.take_keyboard_focus(); }
    void bring_to_front() override { m_window.bring_to_front(); }

private:
    display::Window m_window;
};

class XplmWindowHost final : public WindowHost {
public:
    std::unique_ptr<HostWindow> create_window(HostCallbacks callbacks, int decoration, int layer) override
    {
        return std::make_unique<XplmHostWindow>(display::Window::create(std::move(callbacks), decoration, layer));
    }

    support::Result<bool> vr_enabled() const override
    {
        // Looked up again on each call, so a failed find is not remembered; it returns an error,
        // distinct from a successful false.
        auto vr = dataref::DataRefReadOnly<bool>::find("sim/graphics/VR/enabled");
        if (!vr)
            return std::unexpected(support::Error::from(vr.error()));
        return vr->get();
    }

    Screens screens() const override { return Screens::from_host(); }
};

} // namespace

WindowHost& xplm_window_host()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static XplmWindowHost host;
    return host;
}

} // namespace zqxp::xplane_ui::window
