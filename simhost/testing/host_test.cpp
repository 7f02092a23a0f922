#include "simhost/testing/host_test.h"

#include <unistd.h>

#include <fstream>

#include <system_error>
#include <utility>

namespace simhost::testing {
namespace {

HostFixture* CURRENT_FIXTURE = nullptr;

// The folder and copy of the test that last asked for them.
struct TestFolder {
    std::string test;
    std::filesystem::path folder;
    bool has_copy = false;
};
TestFolder FOLDER;

std::string current_test_name()
{
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return "no-test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (auto& c : name)
        if (c == '/')
            c = '_'; // parameterised tests
    return name;
}

void remake(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
}

// The copies ignore one fixture, so that a withheld value can be loaded on request (the
// checked-in folder has no ignore file, as a fresh X-Plane has none). scripts/sample-xplane
// writes the same file.
void write_ignore_file(const std::filesystem::path& copy)
{
    std::ofstream(copy / "Resources" / "plugins" / "qvx_ignore.txt") << "simhost/fixture/float\n";
}

} // namespace

void record_report(const std::string& text)
{
    if (CURRENT_FIXTURE)
        CURRENT_FIXTURE->m_reports.push_back(text);
    else
        ADD_FAILURE() << "host report in a test without a HostFixture: " << text;
}

std::filesystem::path source_dir() { return QUORVEX_SOURCE_TREE; }

std::filesystem::path binary_dir() { return QUORVEX_BUILD_TREE; }

std::filesystem::path test_folder()
{
    std::string name = current_test_name();
    if (FOLDER.test == name && !FOLDER.folder.empty())
        return FOLDER.folder;
    auto folder = binary_dir() / "test-output" / name;
    // A death test's child runs the test again from its start: it must not empty the folder
    // its parent may be using.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty())
        folder /= "death-" + std::to_string(::getpid());
    remake(folder);
    FOLDER = { name, folder, false };
    return folder;
}

std::filesystem::path sample_xplane()
{
    auto copy = test_folder() / "xplane";
    if (!FOLDER.has_copy) {
        std::filesystem::copy(source_dir() / "examples" / "xplane", copy, std::filesystem::copy_options::recursive);
        write_ignore_file(copy);
        FOLDER.has_copy = true;
    }
    return copy;
}

HostConfig test_config(bool opengl)
{
    HostConfig config;
    config.xplane_folder = sample_xplane();
    config.log_folder = test_folder();
    config.display.opengl = opengl;
    config.on_report = record_report;
    return config;
}

HostFixture::HostFixture()
    : m_outer(std::exchange(CURRENT_FIXTURE, this))
    , m_off_main_at_start(off_main_thread_calls())
{
}

HostFixture::~HostFixture()
{
    host.reset();
    check_reports();
    CURRENT_FIXTURE = m_outer;
}

void HostFixture::expect_report(std::string text) { m_expected.push_back({ std::move(text) }); }

Host& HostFixture::start_host(HostConfig config)
{
    host.reset();
    if (!config.on_report)
        config.on_report = record_report;
    host = std::make_unique<Host>(std::move(config));
    return *host;
}

void HostFixture::check_reports()
{
    // Failures point at the test, not at this file.
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* file = info ? info->file() : __FILE__;
    int line = info ? info->line() : __LINE__;
    if (int calls = off_main_thread_calls() - m_off_main_at_start)
        m_reports.push_back(std::to_string(calls) + " XPLM call(s) made off the main thread");
    for (const auto& report : m_reports) {
        bool expected = false;
        for (auto& e : m_expected)
            if (report.find(e.text) != std::string::npos)
                expected = e.seen = true;
        if (!expected)
            ADD_FAILURE_AT(file, line) << "unexpected host report: " << report;
    }
    for (const auto& e : m_expected)
        if (!e.seen)
            ADD_FAILURE_AT(file, line) << "expected a host report containing \"" << e.text << "\"; none came";
}

int count_of(std::string_view text, std::string_view needle)
{
    int n = 0;
    for (auto pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}

} // namespace simhost::testing
