/*
 * Turns a web address into a running xdg-open process and later gathers that process's exit
 * status. open_in_browser runs check_url first, so a refused address starts neither a process nor
 * a thread; after a successful spawn the child's pid goes to the Reaper, which is created on first
 * use. The Reaper's thread polls the pids with waitpid and drops those that are gone.
 * release_url_opener destroys the Reaper, and a later open builds a new one.
 */
#include "zqxp/open_url.h"

#include "support/log.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace zqxp::open_url {
namespace {

// How often the helper looks for children that have exited while any are running.
constexpr auto REAP_INTERVAL = std::chrono::milliseconds(50);

// The prefix must be in lower case, since only the characters of text are folded: 'H' becomes 'h'
// before it is compared. The size test comes first because std::equal would read past the end of a
// shorter text.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
}

// Collects the children of every open: waits for none of them, looks for exited ones a few
// times a second while any are running, and sleeps while none are.
class Reaper {
public:
    Reaper()
        : m_thread([this] { run(); })
    {
    }
    ~Reaper()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    void collect(pid_t child)
    {
        {
            std::lock_guard lock(m_mutex);
            m_children.push_back(child);
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            // This pass runs before the test of m_stopping, so children that have already exited
            // are collected even on the way out.
            std::erase_if(m_children, [](pid_t child) { return reaped(child); });
            if (m_stopping)
                return;
            // An exiting child does not signal the condition variable, so the thread has to wake
            // by time while the list holds one.
            if (m_children.empty())
                m_wake.wait(lock, [&] { return m_stopping || !m_children.empty(); });
            else
                m_wake.wait_for(lock, REAP_INTERVAL, [&] { return m_stopping; });
        }
    }

    // True once the child is gone (collected here, or not ours to collect).
    static bool reaped(pid_t child)
    {
        int status = 0;
        // Asking for this pid and not for -1 leaves the host process's other children to whoever
        // started them.
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == 0)
            return false;
        // ECHILD means there is nothing to collect, so the pid is dropped; after EINTR it stays
        // for the next pass.
        if (r < 0)
            return errno != EINTR;
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            QVX_ERROR("Failed to open URL: xdg-open exited with status {}", WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            QVX_ERROR("Failed to open URL: xdg-open ended by signal {}", WTERMSIG(status));
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<pid_t> m_children;
    bool m_stopping = false;
    std::thread m_thread; // last: started once the rest exists
};

std::mutex REAPER_LOCK;
std::unique_ptr<Reaper> REAPER;

Reaper& reaper()
{
    std::lock_guard lock(REAPER_LOCK);
    if (!REAPER)
        REAPER = std::make_unique<Reaper>();
    return *REAPER;
}

// The child starts with no signal blocked and every signal at its default, whatever the
// simulator set up for its own threads.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attr, &none);
        posix_spawnattr_setsigdefault(&m_attr, &all);
        // Without these flags posix_spawnp ignores the mask and the default set stored above.
        posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &m_attr; }

private:
    posix_spawnattr_t m_attr;
};

} // namespace

support::Result<void> check_url(std::string_view url)
{
    std::size_t scheme = 0;
    if (starts_with_ignoring_case(url, "https://"))
        scheme = 8;
    else if (starts_with_ignoring_case(url, "http://"))
        scheme = 7;
    else
        return support::make_error("only http and https addresses are opened");
    if (url.size() == scheme)
        return support::make_error("the address names no site");
    // The cast matters where char is signed: the first byte of a UTF-8 "ü", 0xC3, would be -61 and
    // count as a control character.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return support::make_error("the address holds a control character or a space");
    return {};
}

support::Result<void> open_in_browser(std::string_view url)
{
    QVX_TRY_VOID(check_url(url));
    std::string program = "xdg-open";
    // A string_view need not end in a null and argv needs writable char pointers, so the address
    // is copied.
    std::string argument(url);
    char* argv[] = { program.data(), argument.data(), nullptr };
    SpawnAttributes attributes;
    pid_t child = 0;
    if (const int error = posix_spawnp(&child, program.c_str(), nullptr, attributes.get(), argv, environ); error != 0)
        return support::make_error("xdg-open: " + std::generic_category().message(error));
    reaper().collect(child);
    return {};
}

void release_url_opener()
{
    // Declared outside the block so the Reaper is destroyed, and its thread joined, after
    // REAPER_LOCK is released.
    std::unique_ptr<Reaper> stopping;
    {
        std::lock_guard lock(REAPER_LOCK);
        stopping = std::move(REAPER);
    }
}

} // namespace zqxp::open_url
