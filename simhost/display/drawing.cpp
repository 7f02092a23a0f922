// Frame drawing: the desktop is cleared, then every visible window is drawn in layer and z
// order: the host's decoration (on the desktop) or a clear of its own framebuffer (popped
// out or in VR), then its draw callback, each from a known GL state.
#include "simhost/display/drawing.h"

#include "simhost/context.h"
#include "simhost/display/geometry.h"
#include "simhost/display/setup.h"
#include "simhost/display/view.h"
#include "simhost/registries.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace simhost::display {
namespace {

constexpr int OWN_FRAMEBUFFER_MAX = 4096; // pixels per side of a popped-out or VR window

render::Target DESKTOP;

// Enough to empty GL's error flags, one per kind of error, with room to spare.
constexpr int ERROR_FLAGS_MAX = 16;

// The state every draw callback starts from (whatever the previous one left behind), with
// no error pending, so what the check after it finds is the callback's.
void prepare_for_callback(const View& view)
{
    load_view(view);
    const auto* g = render::gl();
    if (!g)
        return;
    for (int i = 0; i < ERROR_FLAGS_MAX && g->GetError() != GL_NO_ERROR; ++i) {
    }
    g->Disable(GL_SCISSOR_TEST);
    g->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g->ActiveTexture(GL_TEXTURE0);
    g->TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    g->Color4ub(255, 255, 255, 255);
}

// The host's own drawing starts from a clean slate too: the plug-in may leave a buffer
// bound, client arrays on or texturing enabled.
void prepare_for_host_drawing(const View& view)
{
    load_view(view);
    const auto* g = render::gl();
    if (!g)
        return;
    g->Disable(GL_SCISSOR_TEST);
    g->Disable(GL_DEPTH_TEST);
    g->Disable(GL_LIGHTING);
    g->Disable(GL_ALPHA_TEST);
    g->Disable(GL_FOG);
    g->ActiveTexture(GL_TEXTURE0);
    g->Disable(GL_TEXTURE_2D);
    g->BindBuffer(GL_ARRAY_BUFFER, 0);
    g->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g->DisableClientState(GL_VERTEX_ARRAY);
    g->DisableClientState(GL_COLOR_ARRAY);
    g->DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// X-Plane draws on after a plug-in's callback with whatever it left: a buffer still bound
// to either target redirects the simulator's own client-side arrays, and an error flag left
// set is blamed on whoever calls glGetError next. Both are reported with the window's owner.
void check_after_callback(XPLMPluginID owner, const std::string& title)
{
    const auto* g = render::gl();
    if (!g)
        return;
    const std::string who = "plug-in " + std::to_string(owner) + ", window \"" + title + "\"";
    const struct {
        GLenum binding;
        const char* target;
    } targets[] = {
        { GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER" },
        { GL_ELEMENT_ARRAY_BUFFER_BINDING, "GL_ELEMENT_ARRAY_BUFFER" },
    };
    for (const auto& t : targets) {
        GLint bound = 0;
        g->GetIntegerv(t.binding, &bound);
        if (bound != 0)
            report(who + ": draw callback left buffer " + std::to_string(bound) + " bound to " + t.target);
    }
    for (int i = 0; i < ERROR_FLAGS_MAX; ++i) {
        GLenum error = g->GetError();
        if (error == GL_NO_ERROR)
            break;
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(error));
        report(who + ": draw callback left OpenGL error " + code);
    }
}

void draw_decoration(const Window& w, bool with_frame)
{
    if (!has_host_frame(w))
        return;
    const Rect& r = w.rect;
    if (with_frame) {
        Rect o = outer_rect(w);
        render::fill_rect(o.left, o.top, o.right, o.bottom, render::WINDOW_FRAME);
        render::fill_rect(o.left + 1, o.top - 1, o.right - 1, r.top, render::TITLE_BAR);
        Rect box = close_box_of(w);
        render::fill_rect(box.left, box.top, box.right, box.bottom, render::CLOSE_BOX);
        render::fill_rect(box.left + 3, box.top - 3, box.right - 3, box.bottom + 3,
                          render::TITLE_BAR);
        // The title, clipped by leaving out characters that would run into the close box.
        int room = box.left - 4 - (r.left + 4);
        std::string_view title = w.title;
        while (!title.empty() && render::text_width(title, 2) > room)
            title.remove_suffix(1);
        render::draw_text(r.left + 4, r.top + 3, title, 2, render::TITLE_TEXT);
    }
    render::fill_rect(r.left, r.top, r.right, r.bottom, render::WINDOW_BACKGROUND);
}

// One window's draw: decoration (on the desktop) or its own framebuffer, then its callback.
void draw_window(XPLMWindowID id)
{
    Window* w = find(id);
    if (!w || !w->visible)
        return;
    const auto* g = render::gl();
    View view = desktop_view();
    if (!w->on_desktop()) {
        // An OS window larger than any monitor is the plug-in's mistake; it must not cost
        // gigabytes, so its framebuffer (and the part of it that is drawn) stops at a cap.
        int tw = std::clamp(to_pixels(width(w->rect)), 1, OWN_FRAMEBUFFER_MAX);
        int th = std::clamp(to_pixels(height(w->rect)), 1, OWN_FRAMEBUFFER_MAX);
        if (g && (w->target.width() != tw || w->target.height() != th))
            w->target = render::Target::create(tw, th);
        // The boxels the framebuffer shows, from the window's top-left corner.
        float shown_w = static_cast<float>(tw) / config().pixels_per_boxel;
        float shown_h = static_cast<float>(th) / config().pixels_per_boxel;
        auto left = static_cast<float>(w->rect.left), top = static_cast<float>(w->rect.top);
        view.projection = render::ortho(left, left + shown_w, top - shown_h, top);
        view.viewport = { 0, 0, tw, th };
        if (g && !w->target.valid()) {
            // Nowhere to draw: the drawing must not land on the desktop instead.
            render::bind_nothing();
        } else if (g) {
            w->target.bind();
            g->Disable(GL_SCISSOR_TEST);
            g->ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
    } else if (g) {
        DESKTOP.bind();
    }
    if (g) {
        prepare_for_host_drawing(view);
        draw_decoration(*w, w->on_desktop());
    }
    if (!w->draw)
        return;
    auto draw = w->draw;
    void* refcon = w->refcon;
    const XPLMPluginID owner = w->owner;
    const std::string title = w->title; // the callback may destroy its own window
    prepare_for_callback(view);
    {
        CallingPlugin guard(owner);
        InsideCallback inside(id, "draw");
        draw(id, refcon);
    }
    check_after_callback(owner, title);
}

} // namespace

render::Target& desktop_target() { return DESKTOP; }

void draw_frame()
{
    const auto* g = render::gl();
    if (g) {
        DESKTOP.bind();
        g->Disable(GL_SCISSOR_TEST);
        g->Viewport(0, 0, DESKTOP.width(), DESKTOP.height());
        const auto& scene = config().scene_color;
        g->ClearColor(scene[0], scene[1], scene[2], 1.0f);
        g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (int layer = 0; layer < LAYERS; ++layer)
        for (XPLMWindowID id : layer_order(layer)) // a copy: callbacks may reorder
            draw_window(id);
    publish_desktop_view();
    if (g) {
        load_view(desktop_view());
        DESKTOP.bind();
        g->Finish();
    }
}

} // namespace simhost::display
