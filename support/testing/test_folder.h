// A test's own folder under the build tree, `$QUORVEX_BINARY_DIR/test-output/<Suite>.<Test>/`,
// emptied first: the release and sanitizer builds and `ctest -j` never share a file. CTest
// sets QUORVEX_BINARY_DIR for every test; a test run without it fails rather than fall back
// to a folder that other builds share.
//
//     const auto folder = support::testing::fresh_test_folder();
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace support::testing {

inline std::filesystem::path fresh_test_folder()
{
    const char* build = std::getenv("QUORVEX_BINARY_DIR");
    if (!build || !*build)
        throw std::runtime_error("QUORVEX_BINARY_DIR is not set: run the test through ctest, or set it to the build tree");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
    for (auto& c : name)
        if (c == '/')
            c = '_'; // parameterised tests
    auto folder = std::filesystem::path(build) / "test-output" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace support::testing
