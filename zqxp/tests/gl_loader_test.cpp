// The OpenGL loader in a process that has not loaded OpenGL itself, as in a host that
// renders through EGL or OSMesa: the addresses it hands out must stay valid until the
// plug-in stops, and no handle may be left open after.
#include "zqxp/gl_loader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace gl_loader = zqxp::gl_loader;

namespace {

bool gl_loaded_in_process()
{
    void* handle = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST(GlLoader, KeepsTheLibraryOpenUntilStopAndNoLonger)
{
    ASSERT_FALSE(gl_loaded_in_process()) << "this test needs a process without OpenGL";

    auto first = gl_loader::LoadedGlFunctions::load();
    ASSERT_TRUE(first.has_value()) << first.error().full();
    EXPECT_TRUE(gl_loader::library_open());
    EXPECT_TRUE(gl_loaded_in_process());

    // The same addresses a direct lookup gives, for every slot.
    void* direct = dlopen("libGL.so.1", RTLD_LAZY);
    ASSERT_NE(direct, nullptr);
    const auto& gl = gl_loader::gl();
    EXPECT_EQ(reinterpret_cast<void*>(gl.glGenBuffers), dlsym(direct, "glGenBuffers"));
    EXPECT_EQ(reinterpret_cast<void*>(gl.glVertexPointer), dlsym(direct, "glVertexPointer"));
    EXPECT_EQ(reinterpret_cast<void*>(gl.glGenerateMipmap), dlsym(direct, "glGenerateMipmap"));
    dlclose(direct);

    // A second holder (a plug-in object started twice) keeps the table when the first goes.
    {
        auto second = gl_loader::LoadedGlFunctions::load();
        ASSERT_TRUE(second.has_value());
    }
    EXPECT_NE(gl_loader::gl().glDrawArrays, nullptr);

    { auto stopping = std::move(*first); }
    EXPECT_EQ(gl_loader::gl().glDrawArrays, nullptr);
    EXPECT_FALSE(gl_loader::library_open());
    EXPECT_FALSE(gl_loaded_in_process()) << "our handle was the only one, and it is closed";
}

TEST(GlLoader, UsesTheLibraryTheHostAlreadyLoadedAndLeavesItLoaded)
{
    void* host_handle = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(host_handle, nullptr);
    ASSERT_TRUE(gl_loader::load_gl_functions().has_value());
    EXPECT_EQ(reinterpret_cast<void*>(gl_loader::gl().glGetError), dlsym(host_handle, "glGetError"));
    gl_loader::unload_gl_functions();
    EXPECT_TRUE(gl_loaded_in_process()) << "the host's own handle is untouched";
    dlclose(host_handle);
}

TEST(GlLoader, MissingEntryPointIsAnErrorNotTheEnd)
{
    auto missing = gl_loader::gl_function_loader("glNoSuchFunctionAnywhere");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Couldn't find OpenGL symbol glNoSuchFunctionAnywhere");
    gl_loader::unload_gl_functions();
}

} // namespace
