// Opening addresses: which are accepted, and what a stand-in xdg-open on PATH receives.
#include "simhost/testing/host_test.h"
#include "support/log.h"
#include "zqxp/open_url.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zqxp::open_url {
namespace {

namespace fs = std::filesystem;
using simhost::testing::test_folder;

// Every record, from any thread (the helper logs a child's failure).
class Captured final : public support::log::Logger {
public:
    static Captured& install()
    {
        // The initialiser runs once per process, so tests share one logger and its lines add up.
        // The raw pointer is taken before the move because the facade owns the object afterwards.
        static Captured* captured = [] {
            auto logger = std::make_unique<Captured>();
            Captured* raw = logger.get();
            (void)support::log::set_logger(std::move(logger));
            support::log::set_max_level(support::log::Level::Trace);
            return raw;
        }();
        return *captured;
    }
    bool enabled(const support::log::Metadata&) const override { return true; }
    void log(const support::log::Record& record) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::string(support::log::level_name(record.metadata.level)) + " - " +
                          std::string(record.message));
    }
    void flush() override { }
    bool contains(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        for (const auto& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Waits for a condition the helper thread or a child brings about; generous, since the
// machine may be busy, and not a measure of speed.
template<typename Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tried before the clock, so one that already holds returns true without
    // sleeping.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A test with a stand-in xdg-open first on PATH, its script's body given.
class OpenUrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string, since a later setenv may change what getenv's pointer refers to.
        m_old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        fs::create_directories(bin());
    }
    void TearDown() override
    {
        // Joins the helper thread, so none is carried into the next test; each test that opens an
        // address starts its own.
        release_url_opener();
        setenv("PATH", m_old_path.c_str(), 1);
    }
    fs::path bin() const { return test_folder() / "bin"; }
    fs::path out() const { return test_folder() / "arguments.txt"; }
    void stub(const std::string& body)
    {
        const fs::path script = bin() / "xdg-open";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is run; Linux refuses to execute a file that is still open for writing.
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
        // The stub's folder comes first so it wins over an installed xdg-open; the system folders
        // stay for mv and sleep.
        setenv("PATH", (bin().string() + ":/usr/bin:/bin").c_str(), 1);
    }
    // The stub that writes its argument count and arguments, one a line.
    void recording_stub() { stub("printf '%s\\n' \"$#\" \"$@\" > '" + out().string() + ".part' && mv '" +
                                 out().string() + ".part' '" + out().string() + "'"); }

private:
    std::string m_old_path;
};

TEST(CheckUrl, OnlyHttpAndHttpsWithoutControlsOrSpaces)
{
    const struct {
        const char* url;
        const char* error; // "" when accepted
    } cases[] = {
        { "https://www.example.org/plugins?x=1#y", "" },
        { "http://example.org", "" },
        { "HTTPS://EXAMPLE.ORG", "" },
        { "https://bücher.example/", "" },
        { "", "only http and https addresses are opened" },
        { "ftp://example.org", "only http and https addresses are opened" },
        { "file:///etc/passwd", "only http and https addresses are opened" },
        { "javascript:alert(1)", "only http and https addresses are opened" },
        { "--help https://example.org", "only http and https addresses are opened" },
        { " https://example.org", "only http and https addresses are opened" },
        { "https://", "the address names no site" },
        { "https://example.org/a b", "the address holds a control character or a space" },
        { "https://example.org/\n--version", "the address holds a control character or a space" },
        { "https://example.org/\x7f", "the address holds a control character or a space" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto checked = check_url(c.url);
        // An address accepted by mistake is compared as an empty string with the expected error,
        // so it fails here without reading an error that does not exist.
        if (*c.error == '\0')
            EXPECT_TRUE(checked) << checked.error().full();
        else
            EXPECT_EQ(checked ? std::string() : checked.error().full(), c.error);
    }
}

TEST_F(OpenUrl, TheAddressIsXdgOpensOnlyArgumentWithNoShellReadingIt)
{
    recording_stub();
    const fs::path planted = test_folder() / "planted";
    // Spaces are refused, so the planted commands use the shell's ${IFS} instead.
    const std::string touch = "touch${IFS}" + planted.string();
    // Four ways to make a shell run touch: $(...), backticks, a semicolon and a pipe.
    const std::string url = "https://example.org/?a=1&b=$(" + touch + ")`" + touch + "`;" + touch + "|" + touch;
    ASSERT_TRUE(open_in_browser(url));
    // The stub renames its finished file into place, so once the name exists the content is whole.
    ASSERT_TRUE(eventually([&] { return fs::exists(out()); }));
    // The first line is the argument count $#, the second the address unchanged.
    EXPECT_EQ(read_file(out()), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(planted));
}

TEST_F(OpenUrl, WithoutXdgOpenTheStartFails)
{
    setenv("PATH", bin().string().c_str(), 1); // an empty folder
    // posix_spawnp reports the missing program as its own error, so there is no child to collect.
    auto opened = open_in_browser("https://example.org");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().full(), "xdg-open: No such file or directory");
}

TEST_F(OpenUrl, ARefusedAddressStartsNothing)
{
    // A working stub is in place, so a start would leave arguments.txt behind.
    recording_stub();
    auto opened = open_in_browser("file:///etc/passwd");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().full(), "only http and https addresses are opened");
    release_url_opener();
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(OpenUrl, AChildThatFailsIsCollectedAndLogged)
{
    // Installed before the open, so the helper's record cannot come too early.
    Captured& log = Captured::install();
    stub("exit 3");
    // Starting the script succeeds, so the open reports no error; the exit status reaches only the
    // log.
    ASSERT_TRUE(open_in_browser("https://example.org"));
    EXPECT_TRUE(eventually([&] { return log.contains("ERROR - Failed to open URL: xdg-open exited with status 3"); }));
}

TEST_F(OpenUrl, ReleaseDoesNotWaitForAChildStillRunning)
{
    const fs::path pid_file = test_folder() / "pid";
    // exec keeps the process id, so the number written from $$ is that of sleep itself, and the
    // signals below reach it.
    stub("echo $$ > '" + pid_file.string() + ".part' && mv '" + pid_file.string() + ".part' '" + pid_file.string() +
         "' && exec sleep 60");
    ASSERT_TRUE(open_in_browser("https://example.org"));
    ASSERT_TRUE(eventually([&] { return fs::exists(pid_file); }));
    const pid_t child = std::stoi(read_file(pid_file));
    release_url_opener();
    // Signal 0 delivers nothing and only tests that the process exists.
    EXPECT_EQ(kill(child, 0), 0) << "the child still runs after the release";
    kill(child, SIGKILL);
    // The helper has dropped this child, so the test has to collect it or it would stay a zombie.
    waitpid(child, nullptr, 0);
}

} // namespace
} // namespace zqxp::open_url
