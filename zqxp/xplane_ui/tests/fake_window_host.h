// A host for toolkit windows in tests: windows that keep what the toolkit sets (mode,
// geometry, limits, title, visibility) and the six callbacks it handed over, which a test
// calls as the host would. The VR flag and the screens are fields the test sets.
//
//     FakeWindowHost host;
//     auto window = window::Window::create_with_decoration_and_layer(host, 1, 1, root);
//     host.last().callbacks.left_click(120, 340, MouseStatus::Down);
//     EXPECT_EQ(host.last().mode, window::POSITIONING_FREE);
#pragma once

#include "zqxp/xplane_ui/host_window.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zqxp::xplane_ui::testing {

struct FakeHostWindow final : window::HostWindow {
    window::HostCallbacks callbacks;
    int decoration = 0;
    int layer = 0;
    int mode = window::POSITIONING_FREE;
    int monitor = 0;
    RectI32 rect {};
    RectI32 os_rect {};
    SizeU32 vr_size {};
    bool visible = true;
    SizeU32 min_limit {};
    SizeU32 max_limit {};
    std::string title;
    int focus_taken = 0;
    int brought_to_front = 0;
    // Every call that changes something, in order: "mode 5 -1", "geometry 0 300 200 0", ...
    std::vector<std::string> changes;
    bool* destroyed = nullptr; // set to true by the destructor when given

    ~FakeHostWindow() override
    {
        if (destroyed)
            *destroyed = true;
    }

    void set_positioning_mode(int m, int index) override
    {
        mode = m;
        monitor = index;
        changes.push_back("mode " + std::to_string(m) + " " + std::to_string(index));
    }
    RectI32 geometry() const override { return rect; }
    void set_geometry(RectI32 r) override
    {
        rect = r;
        changes.push_back("geometry " + text(r));
    }
    RectI32 geometry_os() const override { return os_rect; }
    void set_geometry_os(RectI32 r) override
    {
        os_rect = r;
        changes.push_back("os " + text(r));
    }
    SizeU32 geometry_vr() const override { return vr_size; }
    void set_geometry_vr(SizeU32 s) override
    {
        vr_size = s;
        changes.push_back("vr " + std::to_string(s.width) + " " + std::to_string(s.height));
    }
    bool is_visible() const override { return visible; }
    void set_visible(bool v) override
    {
        visible = v;
        changes.push_back(v ? "shown" : "hidden");
    }
    bool is_popped_out() const override { return mode == window::POSITIONING_POP_OUT; }
    bool is_in_vr() const override { return mode == window::POSITIONING_VR; }
    void set_resizing_limits(SizeU32 minimum, SizeU32 maximum) override
    {
        min_limit = minimum;
        max_limit = maximum;
        changes.push_back("limits " + std::to_string(minimum.width) + " " + std::to_string(minimum.height) + " " +
                          std::to_string(maximum.width) + " " + std::to_string(maximum.height));
    }
    std::expected<void, window::SetTitleError> set_title(std::string_view t) override
    {
        if (t.find('\0') != std::string_view::npos)
            return std::unexpected(window::SetTitleError {});
        title = std::string(t);
        return {};
    }
    void take_keyboard_focus() override { ++focus_taken; }
    void bring_to_front() override { ++brought_to_front; }

    static std::string text(const RectI32& r)
    {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
               std::to_string(r.bottom);
    }
};

class FakeWindowHost final : public window::WindowHost {
public:
    // What `vr_enabled` answers; an error when unset.
    std::optional<bool> vr = false;
    Screens screens_now { { { 0, { 0, 800, 1280, 0 } } }, { 0, 800, 1280, 0 }, { { 0, { 0, 800, 1280, 0 } } } };

    std::unique_ptr<window::HostWindow> create_window(window::HostCallbacks callbacks, int decoration,
                                                      int layer) override
    {
        auto w = std::make_unique<FakeHostWindow>();
        w->callbacks = std::move(callbacks);
        w->decoration = decoration;
        w->layer = layer;
        m_windows.push_back(w.get());
        return w;
    }
    support::Result<bool> vr_enabled() const override
    {
        if (!vr)
            return support::make_error("Could not find dataref: sim/graphics/VR/enabled");
        return *vr;
    }
    Screens screens() const override { return screens_now; }

    // The window made last; it lives as long as the toolkit window that made it.
    [[nodiscard]] FakeHostWindow& last() const { return *m_windows.back(); }

private:
    std::vector<FakeHostWindow*> m_windows;
};

} // namespace zqxp::xplane_ui::testing
