// The About probe: a plug-in that opens the toolkit's About window as the plug-in does (one
// promoted product, Skelvane) and drives it every frame, for tests in the substitute host.
//
// At start it installs its logger ("About probe"), loads the OpenGL entry points, builds the
// fonts at the pixel multiplier the host's Miscellaneous.prf gives, and opens the window. A
// flight loop gives the window its per-frame update while it lives, logs the rectangle of
// each of its parts once ("About part name 412 530 ..."), and logs "About window closed"
// once it is gone. At stop it lets go of the window, the URL opener, the fonts and OpenGL.
#include "support/log.h"
#include "tests/about_probe/info.h"
#include "xplm-zq/xplm/processing.h"
#include "xplm/plugin.h"
#include "zqxp/font/fonts.h"
#include "zqxp/gl_loader.h"
#include "zqxp/open_url.h"
#include "zqxp/xplane_ui/windows/about.h"
#include "zqxp/xplog.h"

#include <memory>
#include <optional>

namespace {

namespace processing = xplm_zq::xplm::processing;
namespace about = zqxp::xplane_ui::windows::about;
namespace info = about_probe::info;
using support::Result;
using zqxp::xplane_ui::RectI32;

class AboutProbe final : public xplm::plugin::Plugin {
public:
    ~AboutProbe() override
    {
        m_loop.reset();
        if (auto w = m_window.lock())
            if (auto a = w->try_borrow_mut())
                (*a)->close();
        zqxp::open_url::release_url_opener();
        zqxp::font::release_fonts();
        QVX_INFO("About probe stopped");
    }

    Result<void> start()
    {
        m_gl.emplace(QVX_TRY(zqxp::gl_loader::LoadedGlFunctions::load()));
        QVX_TRY_VOID(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));
        const about::Product products[] { about::Product::Skelvane };
        auto window = QVX_TRY(about::AboutWindow::create({ info::NAME, info::VERSION, info::WEBSITE_LABEL,
                                                           info::WEBSITE_URL, info::FIRST_YEAR, products }));
        m_window = window.downgrade();
        m_loop.emplace(processing::FlightLoop<AboutProbe*>::create(processing::Phase::AfterFlightModel, &frame, this));
        m_loop->schedule(-1.0f, true);
        QVX_INFO("About probe started");
        return {};
    }

    xplm::plugin::PluginInfo info() override
    {
        return { "About probe", "com.tavrenko.quorvex.about-probe", "Opens the toolkit's About window" };
    }

private:
    static processing::NextFlightLoop frame(float, float, int, AboutProbe*& probe)
    {
        probe->on_frame();
        support::log::flush();
        return processing::NextFrame {};
    }

    void on_frame()
    {
        auto window = m_window.lock();
        if (!window) {
            if (!m_reported_closed)
                QVX_INFO("About window closed");
            m_reported_closed = true;
            return;
        }
        if (auto a = window->try_borrow_mut())
            (*a)->update_every_frame();
        // Logged on the second frame, once the first has laid the window out.
        if (++m_frames != 2)
            return;
        auto a = window->try_borrow();
        if (!a)
            return;
        const about::AboutParts& p = (*a)->parts();
        log_part("name", p.name_line);
        log_part("copyright", p.copyright);
        log_part("link", p.link);
        if (p.bar)
            log_part("bar", *p.bar);
        if (p.invitation)
            log_part("invitation", *p.invitation);
        if (p.promotion)
            log_part("promotion", *p.promotion);
    }

    template<typename W>
    static void log_part(const char* name, const support::Shared<W>& part)
    {
        if (auto w = part.try_borrow()) {
            const RectI32 b = (*w)->get_bounds();
            QVX_INFO("About part {} {} {} {} {}", name, b.left, b.top, b.right, b.bottom);
        }
    }

    // Declared first so it is released last: everything below uses OpenGL.
    std::optional<zqxp::gl_loader::LoadedGlFunctions> m_gl;
    support::Weak<about::AboutWindow> m_window;
    std::optional<processing::FlightLoop<AboutProbe*>> m_loop;
    int m_frames = 0;
    bool m_reported_closed = false;
};

} // namespace

namespace xplm::plugin {

support::Result<std::unique_ptr<Plugin>> construct_plugin()
{
    if (auto logger = zqxp::xplog::init_xplog("About probe"); !logger)
        return std::unexpected(std::move(logger.error()));
    auto probe = std::make_unique<AboutProbe>();
    if (auto started = probe->start(); !started) {
        QVX_ERROR("About probe failed to start: {}", started.error().full());
        return std::unexpected(std::move(started.error()));
    }
    return std::unique_ptr<Plugin>(std::move(probe));
}

} // namespace xplm::plugin
