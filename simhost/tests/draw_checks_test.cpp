// What the host reports about the OpenGL state a window's draw callback leaves behind.
#include "simhost/display.h"
#include "simhost/render.h"
#include "simhost/testing/host_test.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <functional>

namespace simhost::testing {
namespace {

constexpr XPLMPluginID PLUGIN = 5;

class DrawChecks : public HostTest {
protected:
    HostConfig config() override { return test_config(true); }

    // A window of PLUGIN whose draw callback runs `draw`, drawn for one frame.
    void draw_once(std::function<void(const render::Gl&)> draw)
    {
        m_draw = std::move(draw);
        XPLMCreateWindow_t params {};
        params.structSize = sizeof params;
        params.left = 100;
        params.top = 300;
        params.right = 300;
        params.bottom = 100;
        params.visible = 1;
        params.drawWindowFunc = [](XPLMWindowID, void* refcon) {
            auto& self = *static_cast<DrawChecks*>(refcon);
            self.m_draw(*render::gl());
        };
        params.refcon = this;
        params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
        params.layer = xplm_WindowLayerFloatingWindows;
        XPLMWindowID id = nullptr;
        {
            CallingPlugin as_plugin(PLUGIN);
            id = XPLMCreateWindowEx(&params);
            XPLMSetWindowTitle(id, "Checked");
        }
        ASSERT_NE(id, nullptr);
        host->run_frames(1);
        CallingPlugin as_plugin(PLUGIN);
        XPLMDestroyWindow(id);
    }

private:
    std::function<void(const render::Gl&)> m_draw;
};

TEST_F(DrawChecks, CleanCallbackIsNotReported)
{
    ASSERT_NE(render::gl(), nullptr);
    draw_once([](const render::Gl& g) {
        g.BindBuffer(GL_ARRAY_BUFFER, 7);
        g.BindBuffer(GL_ARRAY_BUFFER, 0);
    });
    EXPECT_TRUE(host->reports().empty());
}

TEST_F(DrawChecks, BuffersLeftBoundAndErrorsLeftSetAreReported)
{
    expect_report("plug-in 5, window \"Checked\": draw callback left buffer 7 bound to GL_ARRAY_BUFFER");
    expect_report("plug-in 5, window \"Checked\": draw callback left buffer 8 bound to GL_ELEMENT_ARRAY_BUFFER");
    expect_report("plug-in 5, window \"Checked\": draw callback left OpenGL error 0x0500");
    draw_once([](const render::Gl& g) {
        g.BindBuffer(GL_ARRAY_BUFFER, 7);
        g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 8);
        g.Enable(0x7fff); // not a capability: GL_INVALID_ENUM
    });
    EXPECT_EQ(host->reports().size(), 3u);
    // The next frame starts clean, and the host's own drawing is not blamed on anyone.
    host->run_frames(1);
    EXPECT_EQ(host->reports().size(), 3u);
}

} // namespace
} // namespace simhost::testing
