// A Host on the sample X-Plane folder, its Log.txt in a folder of its own, no OpenGL.
#pragma once

#include "simhost/context.h"
#include "simhost/host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace simhost::testing {

inline std::filesystem::path source_dir()
{
    const char* dir = std::getenv("QUORVEX_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

inline HostConfig test_config()
{
    HostConfig config;
    config.xplane_folder = source_dir() / "examples" / "xplane";
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "host";
    for (auto& c : name)
        if (c == '/')
            c = '_';
    config.log_folder = std::filesystem::temp_directory_path() / "simhost-tests" / name;
    config.display.opengl = false;
    return config;
}

// Counts the lines of `text` that contain `needle`.
inline int count_of(const std::string& text, std::string_view needle)
{
    int n = 0;
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { host = std::make_unique<Host>(config()); }
    void TearDown() override { host.reset(); }
    virtual HostConfig config() { return test_config(); }
    std::unique_ptr<Host> host;
};

} // namespace simhost::testing
