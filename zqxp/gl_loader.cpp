/*
 * Looks up OpenGL functions by name and publishes them in one process-wide table that `gl()` hands
 * out. Loading fills a local table first and copies it over only when no lookup has returned an
 * error. `LoadedGlFunctions` counts its live owners: the first one loads, and the last one to go
 * empties the table and, outside macOS, closes the library. No lock guards this shared state, so
 * loading and releasing belong on one thread.
 */
#include "zqxp/gl_loader.h"

#include "support/log.h"

#include <string>
#include <utility>

#if defined(__APPLE__)
#    include <mach-o/dyld.h>
#else
#    include <dlfcn.h>
#endif

namespace zqxp::gl_loader {
namespace {

GlFunctions GL_FUNCTIONS;
// Live LoadedGlFunctions; the table and the library go when the last one does.
int HOLDERS = 0;

#if !defined(__APPLE__)

// Our own dlopen handle, null while closed. It is opened once and reused by later lookups, so a
// single dlclose balances it.
void* LIBRARY = nullptr;

// The host has normally loaded "libGL.so.1" already, and glibc finds loaded objects only by
// the name they were opened with or their soname, so "libGL.so" (a symlink that only the
// development package installs) would fail where "libGL.so.1" works.
support::Result<void*> open_library()
{
    if (LIBRARY)
        return LIBRARY;
    // RTLD_NOLOAD succeeds only if the library is already in the process, but it still takes a
    // reference, so this handle must be closed like any other.
    void* handle = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen("libGL.so.1", RTLD_LAZY);
    if (!handle)
        handle = dlopen("libGL.so", RTLD_LAZY);
    if (!handle) {
        // Reading dlerror also clears it, so it is called once and kept. It may be null, which
        // must not be appended to a string.
        const char* reason = dlerror();
        return support::make_error(std::string("Couldn't find libGL.so.1 or libGL.so: ") +
                                   (reason ? reason : "unknown reason"));
    }
    LIBRARY = handle;
    return handle;
}

#endif

// The function type is deduced from the slot, so the cast always matches the member it fills. If
// the lookup fails, the slot stays null.
template<typename F>
support::Result<void> load_one(GlFunctions& table, F GlFunctions::* slot, const char* name)
{
    void* address = QVX_TRY(gl_function_loader(name));
    table.*slot = reinterpret_cast<F>(address);
    return {};
}

} // namespace

const GlFunctions& gl() { return GL_FUNCTIONS; }

#if defined(__APPLE__)

support::Result<void*> gl_function_loader(std::string_view name)
{
    // The C string made below would end at the NUL, and a different, shorter name would be looked
    // up.
    if (name.find('\0') != std::string_view::npos)
        return support::make_error("OpenGL function name contains a NUL byte");
    // Symbols of C functions carry a leading underscore here: glEnable is looked up as _glEnable.
    std::string symbol = "_" + std::string(name);
    if (NSIsSymbolNameDefined(symbol.c_str())) {
        if (NSSymbol s = NSLookupAndBindSymbol(symbol.c_str()))
            return NSAddressOfSymbol(s);
    }
    QVX_ERROR("When loading OpenGL function {}, a null pointer was returned", name);
    return static_cast<void*>(nullptr);
}

// No library handle is kept on this platform, so there is nothing to close and `library_open` is
// constantly true.
void unload_gl_functions() { GL_FUNCTIONS = GlFunctions {}; }
bool library_open() { return true; }

#else

support::Result<void*> gl_function_loader(std::string_view name)
{
    void* library = QVX_TRY(open_library());
    // A string_view need not end in a NUL, which dlsym requires.
    std::string symbol(name);
    dlerror();
    void* address = dlsym(library, symbol.c_str());
    if (!address)
        return support::make_error("Couldn't find OpenGL symbol " + symbol);
    return address;
}

void unload_gl_functions()
{
    // The table is emptied before the library is closed, so no slot points at unloaded code. A
    // second call finds no handle and changes nothing.
    GL_FUNCTIONS = GlFunctions {};
    if (LIBRARY) {
        dlclose(LIBRARY);
        LIBRARY = nullptr;
    }
}

bool library_open() { return LIBRARY != nullptr; }

#endif

support::Result<void> load_gl_functions()
{
    GlFunctions table;
// One name gives both the slot and the symbol, so the two can't differ. A slot added to the struct
// needs an entry here too, or it stays null.
#define QVX_GL(name) load_one(table, &GlFunctions::name, #name)
    support::Result<void> results[] = {
        QVX_GL(glBindBuffer), QVX_GL(glBufferData), QVX_GL(glColor3f), QVX_GL(glColor4f),
        QVX_GL(glColorPointer), QVX_GL(glDeleteBuffers), QVX_GL(glDeleteTextures), QVX_GL(glDisable),
        QVX_GL(glDisableClientState), QVX_GL(glDrawArrays), QVX_GL(glDrawElements), QVX_GL(glEnable),
        QVX_GL(glEnableClientState), QVX_GL(glGenBuffers), QVX_GL(glGenerateMipmap), QVX_GL(glGetError),
        QVX_GL(glGetIntegerv), QVX_GL(glLineWidth), QVX_GL(glMultMatrixf), QVX_GL(glPopMatrix),
        QVX_GL(glPushMatrix), QVX_GL(glScissor), QVX_GL(glTexCoordPointer), QVX_GL(glTexImage2D),
        QVX_GL(glTexParameteri), QVX_GL(glTranslatef), QVX_GL(glVertexPointer),
    };
#undef QVX_GL
    for (auto& result : results) {
        if (!result) {
            // The library may have opened before a name failed, so a failed load closes it again.
            unload_gl_functions();
            return std::unexpected(std::move(result.error()).context("Error loading OpenGL functions"));
        }
    }
    GL_FUNCTIONS = table;
    return {};
}

// The holder count is left alone, so a `LoadedGlFunctions::load` with no other holder replaces
// this table.
void install_gl_functions_for_testing(const GlFunctions& table) { GL_FUNCTIONS = table; }

support::Result<LoadedGlFunctions> LoadedGlFunctions::load()
{
    if (HOLDERS == 0)
        QVX_TRY_VOID(load_gl_functions());
    // Counted only after a successful load, so a failed attempt leaves the count at 0 and the next
    // call tries again.
    ++HOLDERS;
    return LoadedGlFunctions();
}

// Moving hands over the one count taken by `load`, so `HOLDERS` does not change.
LoadedGlFunctions::LoadedGlFunctions(LoadedGlFunctions&& other) noexcept
    : m_owner(std::exchange(other.m_owner, false))
{
}

LoadedGlFunctions::~LoadedGlFunctions()
{
    // The owner test comes first, so a moved-from object does not lower the count.
    if (m_owner && --HOLDERS == 0)
        unload_gl_functions();
}

} // namespace zqxp::gl_loader
