// The widgets probe: a small plug-in that draws the toolkit's basic widgets in a plain host
// window, so tests can take screenshots and probe pixels before toolkit windows exist.
//
// At start it installs its logger ("Widgets probe"), loads the OpenGL entry points, builds
// the fonts (100%, font scale 1.0), and opens one decorated window holding, at the fixed
// places of tests/widgets_probe/layout.h, a TextWidget, a Primary ButtonWidget, a checked
// CheckboxWidget, an SVGImageWidget and a TextFieldWidget (on a clipboard in memory) holding
// a text far wider than itself. Its draw callback draws them and then unbinds both buffer targets,
// as the toolkit's window does at the end of each draw. At stop it lets go of the widgets,
// the fonts and OpenGL, in that order.
#include "support/log.h"
#include "tests/widgets_probe/layout.h"
#include "xplm-zq/xplm/display.h"
#include "xplm/plugin.h"
#include "zqxp/clipboard/memory_clipboard.h"
#include "zqxp/font/fonts.h"
#include "zqxp/gl_loader.h"
#include "zqxp/xplane_ui/widgets/button.h"
#include "zqxp/xplane_ui/widgets/checkbox.h"
#include "zqxp/xplane_ui/widgets/svg_image.h"
#include "zqxp/xplane_ui/widgets/text.h"
#include "zqxp/xplane_ui/widgets/text_field.h"
#include "zqxp/xplog.h"

#include <GL/glext.h>

#include <memory>
#include <optional>

namespace {

namespace display = xplm_zq::xplm::display;
namespace widgets = zqxp::xplane_ui::widgets;
namespace layout = widgets_probe::layout;
using support::Result;
using zqxp::xplane_ui::RectI32;

RectI32 rect(const layout::Box& b) { return { b.left, b.top, b.right, b.bottom }; }

class WidgetsProbe final : public xplm::plugin::Plugin {
public:
    ~WidgetsProbe() override
    {
        m_window.reset();
        m_text.reset();
        m_button.reset();
        m_checkbox.reset();
        m_image.reset();
        m_field.reset();
        zqxp::font::release_fonts();
        QVX_INFO("Widgets probe stopped");
    }

    Result<void> start()
    {
        m_gl.emplace(QVX_TRY(zqxp::gl_loader::LoadedGlFunctions::load()));
        QVX_TRY_VOID(zqxp::font::init_fonts(zqxp::font::ScaleFactor::Scale100, 1.0f));

        m_text.emplace(widgets::TextWidget::create_with_text(layout::TEXT));
        m_button.emplace(widgets::ButtonWidget::create(widgets::ButtonKind::Click));
        m_button->set_label(layout::BUTTON_LABEL);
        m_checkbox.emplace(widgets::CheckboxWidget::create_with_label(layout::CHECKBOX_LABEL));
        m_checkbox->set_checked(true);
        place(*m_text, layout::TEXT_BOX);
        place(*m_button, layout::BUTTON_BOX);
        place(*m_checkbox, layout::CHECKBOX_BOX);
        m_image.emplace(QVX_TRY(widgets::SVGImageWidget::from_svg_text(layout::IMAGE)));
        place(*m_image, layout::IMAGE_BOX);
        m_field.emplace(
            widgets::TextFieldWidget::create_with_clipboard(zqxp::clipboard::MemoryClipboardHandles {}.handle));
        if (auto f = m_field->try_borrow_mut()) {
            (*f)->set_contents(layout::FIELD_TEXT);
            place(**f, layout::FIELD_BOX);
        }

        display::WindowInternal callbacks;
        callbacks.draw = [this] { draw(); };
        m_window.emplace(display::Window::create(std::move(callbacks), xplm_WindowDecorationRoundRectangle,
                                                 xplm_WindowLayerFloatingWindows));
        const auto& w = layout::WINDOW;
        m_window->set_geometry({ w.left, w.top, w.right, w.bottom });
        if (!m_window->set_title("Widgets probe"))
            QVX_ERROR("Could not set the window title");
        QVX_INFO("Widgets probe started");
        return {};
    }

    xplm::plugin::PluginInfo info() override
    {
        return { "Widgets probe", "com.tavrenko.quorvex.widgets-probe", "Draws the toolkit's basic widgets" };
    }

private:
    static void place(zqxp::xplane_ui::Widget& widget, const layout::Box& box)
    {
        widget.set_bounds(rect(box));
        widget.recompute_layout();
    }

    void draw()
    {
        const RectI32 visible = rect(layout::WINDOW);
        m_text->draw(visible);
        m_button->draw(visible);
        m_checkbox->draw(visible);
        m_image->draw(visible);
        if (auto f = m_field->try_borrow())
            (*f)->draw(visible);
        const auto& gl = zqxp::gl_loader::gl();
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Declared first so it is released last: everything below uses OpenGL.
    std::optional<zqxp::gl_loader::LoadedGlFunctions> m_gl;
    std::optional<widgets::TextWidget> m_text;
    std::optional<widgets::ButtonWidget> m_button;
    std::optional<widgets::CheckboxWidget> m_checkbox;
    std::optional<widgets::SVGImageWidget> m_image;
    std::optional<support::Shared<widgets::TextFieldWidget>> m_field;
    std::optional<display::Window> m_window;
};

} // namespace

namespace xplm::plugin {

support::Result<std::unique_ptr<Plugin>> construct_plugin()
{
    if (auto logger = zqxp::xplog::init_xplog("Widgets probe"); !logger)
        return std::unexpected(std::move(logger.error()));
    auto probe = std::make_unique<WidgetsProbe>();
    if (auto started = probe->start(); !started) {
        QVX_ERROR("Widgets probe failed to start: {}", started.error().full());
        return std::unexpected(std::move(started.error()));
    }
    return std::unique_ptr<Plugin>(std::move(probe));
}

} // namespace xplm::plugin
