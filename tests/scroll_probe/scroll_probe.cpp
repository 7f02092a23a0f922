// The scroll probe: a plug-in that shows a 300-high scroll container over 500 pixels of
// coloured bands in a toolkit window, so tests can check what the clip lets through.
//
// At start it installs its logger ("Scroll probe"), loads the OpenGL entry points and opens
// the window at tests/scroll_probe/layout.h's place; a flight loop gives it the per-frame
// update every top-level window gets. At stop it lets go of the window, then of OpenGL.
#include "support/log.h"
#include "tests/scroll_probe/layout.h"
#include "xplm-zq/xplm/processing.h"
#include "xplm/plugin.h"
#include "zqxp/gl_loader.h"
#include "zqxp/xplane_ui/fs_window.h"
#include "zqxp/xplane_ui/widgets/scroll_container.h"
#include "zqxp/xplane_ui/widgets/svg_image.h"
#include "zqxp/xplog.h"

#include <memory>
#include <optional>

namespace {

namespace processing = xplm_zq::xplm::processing;
namespace ui = zqxp::xplane_ui;
namespace layout = scroll_probe::layout;
using support::Result;

class ProbeWindow final : public ui::FSWindow {
public:
    explicit ProbeWindow(support::Shared<ui::window::Window> window)
        : m_window(std::move(window))
    {
    }
    support::Shared<ui::window::Window> get_window() const override { return m_window; }
    void update() override {}
    void close() override {}

private:
    support::Shared<ui::window::Window> m_window;
};

class ScrollProbe final : public xplm::plugin::Plugin {
public:
    ~ScrollProbe() override
    {
        m_loop.reset();
        m_window.reset();
        QVX_INFO("Scroll probe stopped");
    }

    Result<void> start()
    {
        m_gl.emplace(QVX_TRY(zqxp::gl_loader::LoadedGlFunctions::load()));
        auto image = QVX_TRY(ui::widgets::SVGImageWidget::from_svg_text(layout::CONTENT));
        auto container =
            QVX_TRY(ui::widgets::ScrollContainer::with_contents(support::Shared<ui::widgets::SVGImageWidget>::make(
                std::move(image))));
        (*container.try_borrow_mut())->set_min_height(300);
        (*container.try_borrow_mut())->set_min_width(300);

        auto window = support::Shared<ui::window::Window>::make(ui::window::Window::create_with_decoration_and_layer(
            xplm_WindowDecorationRoundRectangle, xplm_WindowLayerFloatingWindows, container));
        const auto& c = layout::CONTAINER;
        (*window.try_borrow_mut())->set_title("Scroll probe");
        (*window.try_borrow_mut())->set_position(ui::WindowPosition::Simulator { { c.left, c.top, c.right, c.bottom } });
        m_window.emplace(std::move(window));

        m_loop.emplace(processing::FlightLoop<ScrollProbe*>::create(processing::Phase::AfterFlightModel, &frame, this));
        m_loop->schedule(-1.0f, true);
        QVX_INFO("Scroll probe started");
        return {};
    }

    xplm::plugin::PluginInfo info() override
    {
        return { "Scroll probe", "com.tavrenko.quorvex.scroll-probe", "Shows a scroll container over coloured bands" };
    }

private:
    static processing::NextFlightLoop frame(float, float, int, ScrollProbe*& probe)
    {
        if (probe->m_window)
            probe->m_window->update_every_frame();
        support::log::flush();
        return processing::NextFrame {};
    }

    // Declared first so it is released last: everything below uses OpenGL.
    std::optional<zqxp::gl_loader::LoadedGlFunctions> m_gl;
    std::optional<ProbeWindow> m_window;
    std::optional<processing::FlightLoop<ScrollProbe*>> m_loop;
};

} // namespace

namespace xplm::plugin {

support::Result<std::unique_ptr<Plugin>> construct_plugin()
{
    if (auto logger = zqxp::xplog::init_xplog("Scroll probe"); !logger)
        return std::unexpected(std::move(logger.error()));
    auto probe = std::make_unique<ScrollProbe>();
    if (auto started = probe->start(); !started) {
        QVX_ERROR("Scroll probe failed to start: {}", started.error().full());
        return std::unexpected(std::move(started.error()));
    }
    return std::unique_ptr<Plugin>(std::move(probe));
}

} // namespace xplm::plugin
