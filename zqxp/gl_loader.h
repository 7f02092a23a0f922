// The OpenGL entry points the drawing code uses, looked up by name at start-up.
//
// The plug-in draws in the host's OpenGL context but does not link against an OpenGL
// library. At start-up it opens the system library (on Linux the "libGL.so.1" the host has
// already loaded, else "libGL.so.1", else the development name "libGL.so"), fills the table
// below, and keeps the library open until the plug-in stops, so no saved address can
// outlive the code it points at. A missing library or entry point is an error that fails the
// start; the simulator goes on without the plug-in.
//
// The table is a struct, never global variables: a global named like a GL function would
// bind to the library's own symbol.
#pragma once

#include "support/error.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <string_view>

namespace zqxp::gl_loader {

struct GlFunctions {
    PFNGLBINDBUFFERPROC glBindBuffer = nullptr;
    PFNGLBUFFERDATAPROC glBufferData = nullptr;
    decltype(&::glColor3f) glColor3f = nullptr;
    decltype(&::glColor4f) glColor4f = nullptr;
    decltype(&::glColorPointer) glColorPointer = nullptr;
    PFNGLDELETEBUFFERSPROC glDeleteBuffers = nullptr;
    decltype(&::glDeleteTextures) glDeleteTextures = nullptr;
    decltype(&::glDisable) glDisable = nullptr;
    decltype(&::glDisableClientState) glDisableClientState = nullptr;
    decltype(&::glDrawArrays) glDrawArrays = nullptr;
    decltype(&::glDrawElements) glDrawElements = nullptr;
    decltype(&::glEnable) glEnable = nullptr;
    decltype(&::glEnableClientState) glEnableClientState = nullptr;
    PFNGLGENBUFFERSPROC glGenBuffers = nullptr;
    PFNGLGENERATEMIPMAPPROC glGenerateMipmap = nullptr;
    decltype(&::glGetError) glGetError = nullptr;
    decltype(&::glGetIntegerv) glGetIntegerv = nullptr;
    decltype(&::glLineWidth) glLineWidth = nullptr;
    decltype(&::glMultMatrixf) glMultMatrixf = nullptr;
    decltype(&::glPopMatrix) glPopMatrix = nullptr;
    decltype(&::glPushMatrix) glPushMatrix = nullptr;
    decltype(&::glScissor) glScissor = nullptr;
    decltype(&::glTexCoordPointer) glTexCoordPointer = nullptr;
    decltype(&::glTexImage2D) glTexImage2D = nullptr;
    decltype(&::glTexParameteri) glTexParameteri = nullptr;
    decltype(&::glTranslatef) glTranslatef = nullptr;
    decltype(&::glVertexPointer) glVertexPointer = nullptr;
};

// The process-wide table; every slot is null until `load_gl_functions` succeeds.
[[nodiscard]] const GlFunctions& gl();

// The address of one entry point. Opens the library on first use.
[[nodiscard]] support::Result<void*> gl_function_loader(std::string_view name);

// Fills the whole table, or says which library or entry point is missing (the table is
// left empty then).
[[nodiscard]] support::Result<void> load_gl_functions();

// Empties the table and closes our handle on the library. Called when the plug-in stops.
void unload_gl_functions();

// Tests only: makes `gl()` answer this table (stubs that record what the drawing code
// calls) until `unload_gl_functions`. Opens no library.
void install_gl_functions_for_testing(const GlFunctions& table);

// Whether our handle on the library is open.
[[nodiscard]] bool library_open();

// The table loaded for as long as any of these lives: the plug-in object holds one from
// start to stop.
class LoadedGlFunctions {
public:
    [[nodiscard]] static support::Result<LoadedGlFunctions> load();
    LoadedGlFunctions(LoadedGlFunctions&& other) noexcept;
    LoadedGlFunctions& operator=(LoadedGlFunctions&&) = delete;
    LoadedGlFunctions(const LoadedGlFunctions&) = delete;
    ~LoadedGlFunctions();

private:
    LoadedGlFunctions() = default;
    bool m_owner = true;
};

} // namespace zqxp::gl_loader
