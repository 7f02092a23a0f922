// What every test that runs the substitute host shares.
//
// Each test has a folder of its own under the build tree, `<build>/test-output/<Suite>.<Test>/`
// (`test_folder()`), emptied when the test first asks for it, so the release and sanitizer
// builds and `ctest -j` never share a file. In it, `sample_xplane()` is a fresh copy of the
// checked-in sample X-Plane folder (`examples/xplane/`), which no test writes: whatever a
// plug-in saves in its preferences lands in the copy. `test_config()` puts a host on that copy
// with its Log.txt in the test's folder.
//
// `HostFixture` fails a test on any host report (misuse the host noticed: an End without a
// Begin, registrations left at unload, XPLM calls off the main thread, …) that the test did
// not declare with `expect_report`; a declared report that never came fails it too. It checks
// once every host of the test is gone. `HostTest` is the same with a host already started.
//
//     class Commands : public simhost::testing::HostTest {};
//     TEST_F(Commands, EndWithoutBegin)
//     {
//         expect_report("ended command test/command without a Begin");
//         XPLMCommandEnd(XPLMFindCommand("test/command"));
//     }
#pragma once

#include "simhost/context.h"
#include "simhost/host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace simhost::testing {

// The source tree and the build tree of this test executable.
std::filesystem::path source_dir();
std::filesystem::path binary_dir();

// This test's own folder (see above); the same path for the rest of the test. Outside a test,
// `<build>/test-output/no-test`. A death test's child process gets a folder inside its parent's.
std::filesystem::path test_folder();

// A copy of the sample X-Plane folder in test_folder(), made at the first call in a test,
// with Resources/plugins/qvx_ignore.txt naming "simhost/fixture/float";
// later calls in the same test return the same copy, so a second host sees what the first
// one left there.
std::filesystem::path sample_xplane();

// A host on sample_xplane(), Log.txt in test_folder(), OpenGL only when asked; its reports go
// to the running HostFixture.
HostConfig test_config(bool opengl = false);

class HostFixture : public ::testing::Test {
public:
    // A report containing `text` is expected: reports containing it do not fail the test, and
    // at least one must come before the end of the test.
    void expect_report(std::string text);

protected:
    HostFixture();
    // Stops the host, then checks the reports of every host the test ran.
    ~HostFixture() override;

    // Starts a host (stopping the one running); its reports are checked at the end of the test.
    Host& start_host(HostConfig config);

    std::unique_ptr<Host> host;

private:
    friend void record_report(const std::string& text);
    void check_reports();

    struct Expected {
        std::string text;
        bool seen = false;
    };
    std::vector<Expected> m_expected;
    std::vector<std::string> m_reports;
    HostFixture* m_outer; // a fixture run inside another test's
    int m_off_main_at_start = 0;
};

// A HostFixture whose host is started in SetUp from `config()`.
class HostTest : public HostFixture {
protected:
    void SetUp() override { start_host(config()); }
    virtual HostConfig config() { return test_config(); }
};

// Counts the occurrences of `needle` in `text`.
int count_of(std::string_view text, std::string_view needle);

// One entry point of a plug-in the host has loaded, for a test to call as the host would
// (with the plug-in as the current one); null when it is not loaded or lacks the symbol.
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

} // namespace simhost::testing
