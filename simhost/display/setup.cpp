// The display's run: init() opens OpenGL and the desktop framebuffer and publishes the
// simulator's display datarefs; plugin_unloaded() drops what a plug-in left behind;
// shutdown() undoes it all.
#include "simhost/display/setup.h"

#include "simhost/context.h"
#include "simhost/display/drawing.h"
#include "simhost/display/geometry.h"
#include "simhost/display/input.h"
#include "simhost/display/view.h"
#include "simhost/display/vr.h"
#include "simhost/registries.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace simhost::display {
namespace {

Config CONFIG;
std::vector<XPLMDataRef> PUBLISHED; // the datarefs init() registered as the simulator

void unpublish_datarefs()
{
    CallingPlugin as_simulator(XPLM_PLUGIN_XPLANE);
    for (XPLMDataRef ref : PUBLISHED)
        XPLMUnregisterDataAccessor(ref);
    PUBLISHED.clear();
}

} // namespace

const Config& config() { return CONFIG; }

int to_pixels(int boxels) { return static_cast<int>(std::lround(boxels * static_cast<double>(CONFIG.pixels_per_boxel))); }

int to_boxels(int pixels) { return static_cast<int>(std::lround(pixels / static_cast<double>(CONFIG.pixels_per_boxel))); }

int pixel_of_boxel(int boxel)
{
    return static_cast<int>(std::floor((boxel + 0.5) * static_cast<double>(CONFIG.pixels_per_boxel)));
}

bool init(const Config& config)
{
    CONFIG = config;
    reset_vr(config.vr_enabled);
    reset_view();
    const Rect& d = config.desktop;
    if (!(config.pixels_per_boxel >= 0.5f && config.pixels_per_boxel <= 4.0f)) {
        std::fputs(fmt::format("simhost: {} pixels per boxel is not a UI scale from 0.5 to 4\n",
                               config.pixels_per_boxel).c_str(), stderr);
        return false;
    }
    if (width(d) <= 0 || height(d) <= 0) {
        std::fprintf(stderr, "simhost: the desktop %d,%d,%d,%d (left, top, right, bottom) is empty\n",
                     d.left, d.top, d.right, d.bottom);
        return false;
    }
    if (config.opengl) {
        // Plug-ins look GL up in libGL.so.1 and may close their handle; the host's reference
        // keeps it mapped (and every pointer they saved valid) for the whole run.
        if (!dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD) &&
            !dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL))
            std::fprintf(stderr, "simhost: cannot load libGL.so.1 (%s); plug-ins will find no GL\n",
                         dlerror());
        if (!render::open_context())
            return false;
        int fw = to_pixels(width(d)) + std::max(0, config.viewport_x);
        int fh = to_pixels(height(d)) + std::max(0, config.viewport_y);
        desktop_target() = render::Target::create(fw, fh);
        if (!desktop_target().valid()) {
            std::fprintf(stderr, "simhost: cannot set up OpenGL: no %dx%d framebuffer\n", fw, fh);
            render::close_context();
            return false;
        }
        desktop_target().bind();
    }
    publish_vr_dataref(PUBLISHED);
    publish_view_datarefs(PUBLISHED);
    return true;
}

void shutdown()
{
    unpublish_datarefs();
    for (const auto& w : all_windows())
        simhost::report(fmt::format("window {} (\"{}\") still open at shutdown", fmt::ptr(w->id), w->title));
    // Framebuffers first, while the host still uses the context.
    clear_windows();
    desktop_target() = render::Target();
    render::close_context();
    reset_input();
    CONFIG = Config();
    reset_vr(false);
    reset_view();
}

void plugin_unloaded(XPLMPluginID plugin)
{
    std::vector<XPLMWindowID> left;
    for (const auto& w : all_windows())
        if (w->owner == plugin) {
            simhost::report(
                fmt::format("plug-in {} left window {} (\"{}\") behind", plugin, fmt::ptr(w->id), w->title));
            left.push_back(w->id);
        }
    for (XPLMWindowID id : left)
        remove_window(id);
}

} // namespace simhost::display
