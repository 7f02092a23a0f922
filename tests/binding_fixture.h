// What the binding's host tests share: a substitute host on the sample X-Plane folder with
// its Log.txt in a folder of its own, and direct calls of a loaded plug-in's entry points
// (the host itself only calls them in its fixed load and unload sequence).
#pragma once

#include "simhost/context.h"
#include "simhost/host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace binding_testing {

inline std::filesystem::path source_dir()
{
    const char* dir = std::getenv("QUORVEX_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

inline simhost::HostConfig host_config(bool opengl = false)
{
    simhost::HostConfig config;
    config.xplane_folder = source_dir() / "examples" / "xplane";
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "binding";
    for (auto& c : name)
        if (c == '/')
            c = '_';
    config.log_folder = std::filesystem::temp_directory_path() / "quorvex-binding-tests" / name;
    config.display.opengl = opengl;
    return config;
}

inline int count_of(std::string_view text, std::string_view needle)
{
    int n = 0;
    for (auto pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}

// One entry point of a plug-in the host has loaded, called as the host would: with the
// plug-in as the current one.
template<typename F>
F entry_point(const std::filesystem::path& xpl, const char* name)
{
    void* handle = dlopen(xpl.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto f = reinterpret_cast<F>(dlsym(handle, name));
    dlclose(handle); // the host's own handle keeps it loaded
    return f;
}

} // namespace binding_testing
