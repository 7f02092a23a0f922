// XPLMGraphics: the graphics state, texture binding and texture names, mapped onto the
// host's OpenGL context. Without OpenGL the state calls do nothing and texture names are
// still handed out, so a plug-in's start-up runs the same way.
#include "simhost/context.h"
#include "simhost/registries.h"
#include "simhost/render.h"

#include "xplm/sdk/xplm_sdk.h"

#include <fmt/format.h>

namespace {

// X-Plane's state calls cover four texture units.
constexpr int TEXTURE_UNITS = 4;

GLuint FAKE_TEXTURE_NAME = 0;

void set_enabled(const simhost::render::Gl& g, GLenum capability, bool on)
{
    if (on)
        g.Enable(capability);
    else
        g.Disable(capability);
}

} // namespace

extern "C" {

XPLM_API void XPLMSetGraphicsState(int enableFog, int numberTexUnits, int enableLighting,
                                   int enableAlphaTesting, int enableAlphaBlending,
                                   int enableDepthTesting, int enableDepthWriting)
{
    simhost::note_api_call("XPLMSetGraphicsState");
    const auto* g = simhost::render::gl();
    if (!g)
        return;
    set_enabled(*g, GL_FOG, enableFog != 0);
    for (int unit = 0; unit < TEXTURE_UNITS; ++unit) {
        g->ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        set_enabled(*g, GL_TEXTURE_2D, unit < numberTexUnits);
    }
    g->ActiveTexture(GL_TEXTURE0);
    set_enabled(*g, GL_LIGHTING, enableLighting != 0);
    set_enabled(*g, GL_LIGHT0, enableLighting != 0);
    set_enabled(*g, GL_ALPHA_TEST, enableAlphaTesting != 0);
    set_enabled(*g, GL_BLEND, enableAlphaBlending != 0);
    set_enabled(*g, GL_DEPTH_TEST, enableDepthTesting != 0);
    g->DepthMask(enableDepthWriting ? GL_TRUE : GL_FALSE);
}

XPLM_API void XPLMBindTexture2d(int textureNum, int textureUnit)
{
    simhost::note_api_call("XPLMBindTexture2d");
    if (textureUnit < 0 || textureUnit >= TEXTURE_UNITS) {
        simhost::report(fmt::format("XPLMBindTexture2d: texture unit {} out of range 0..{}", textureUnit,
                                    TEXTURE_UNITS - 1));
        return;
    }
    const auto* g = simhost::render::gl();
    if (!g)
        return;
    g->ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(textureUnit));
    g->BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureNum));
    // Unit 0 stays active: the plug-in's texturing assumes it.
    g->ActiveTexture(GL_TEXTURE0);
}

XPLM_API void XPLMGenerateTextureNumbers(int* outTextureIDs, int count)
{
    simhost::note_api_call("XPLMGenerateTextureNumbers");
    if (!outTextureIDs || count <= 0)
        return;
    const auto* g = simhost::render::gl();
    if (g) {
        // GLuint and int share size and representation for every name GL hands out.
        static_assert(sizeof(GLuint) == sizeof(int));
        g->GenTextures(count, reinterpret_cast<GLuint*>(outTextureIDs));
        return;
    }
    for (int i = 0; i < count; ++i)
        outTextureIDs[i] = static_cast<int>(++FAKE_TEXTURE_NAME);
}

} // extern "C"
