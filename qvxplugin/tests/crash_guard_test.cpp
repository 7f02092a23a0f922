// The crash guard, each fault in a process of its own (death tests): a faulting read is
// reported in Log.txt and ends the process; any other fault reaches the handler that was
// there before (the host's own, or the sanitizer's); releasing the guard restores it.
#include "qvxplugin/search/crash_guard.h"
#include "qvxplugin/search/ref_record.h"
#include "qvxplugin/tests/search_fixture.h"

#include <csignal>
#include <cstring>
#include <thread>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace qvxplugin::search::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Picks the branch in the test with no earlier handler: AddressSanitizer puts in fault handlers of
// its own, so a foreign fault there ends in its report instead of the default action.
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// The loops in HostCrashHandler run over a fixed three entries and pair each with the same index
// in m_saved, so a signal added here needs both changed too.
constexpr int GUARDED[] = { SIGSEGV, SIGFPE, SIGILL };

// Raises the signal by a real CPU fault, not raise(), so the handler is entered as in a true
// crash. Keeping it out of line and in volatile assembly stops the optimiser from dropping or
// moving the faulting instruction.
[[gnu::noinline]] void fault(int signal)
{
    // The store goes to address 16, in the unmapped first page. The division sets ecx to 0 and eax
    // to 1, and cltd extends the sign into edx before idivl divides by zero. A value other than
    // the first two signals ends in the undefined instruction.
    if (signal == SIGSEGV)
        asm volatile("movl $1, 0x10" ::: "memory");
    else if (signal == SIGFPE)
        asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
    else
        asm volatile("ud2");
}

// The simulator's own crash handler, as far as these tests need it: it says so and exits 3.
void host_crash_handler(int signal, siginfo_t*, void*)
{
    // The buffer ends in two digits, a newline and the terminating null, so the digits sit at
    // sizeof - 4 and sizeof - 3. Signal 8 becomes "08" and 11 becomes "11"; the number must stay
    // below 100. The text is patched by hand because formatting functions may not be called inside
    // a signal handler.
    char line[] = "host crash handler: signal 00\n";
    line[sizeof line - 4] = static_cast<char>('0' + signal / 10);
    line[sizeof line - 3] = static_cast<char>('0' + signal % 10);
    (void)!write(STDERR_FILENO, line, sizeof line - 1);
    // Returning would run the faulting instruction again. _exit also skips exit handlers and
    // stream flushing, which are not allowed here, and code 3 is what the tests look for.
    _exit(3);
}

// Installs the host's handler for the three signals and puts back what was there after.
class HostCrashHandler {
public:
    // Must be built before the guard under test, so that the guard finds this handler as the
    // previous action and passes foreign faults on to it.
    HostCrashHandler()
    {
        struct sigaction action {};
        action.sa_sigaction = &host_crash_handler;
        // With SA_SIGINFO the system calls the three-argument sa_sigaction; handler_is() checks
        // for the same flag.
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(GUARDED[i], &action, &m_saved[i]);
    }
    // Runs after a guard declared later in the same scope has been released, so the handlers come
    // off in the reverse order of their installation.
    ~HostCrashHandler()
    {
        for (int i = 0; i < 3; ++i)
            sigaction(GUARDED[i], &m_saved[i], nullptr);
    }

private:
    struct sigaction m_saved[3] {};
};

// A null new action makes sigaction a plain query. The flag is tested first because sa_sigaction
// may share its storage with sa_handler and has a meaning only when SA_SIGINFO is set.
bool handler_is(int signal, void (*handler)(int, siginfo_t*, void*))
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == handler;
}

// The whole message as one block: the test searches the log for it in one piece, so any change of
// wording or line order in the guard must be made here too. The dataref appears twice, in the
// first line and alone on the line the user is to copy.
std::string report(std::string_view signal_name, std::string_view dataref)
{
    std::string r;
    r += "Quorvex encountered a " + std::string(signal_name) + " while reading dataref: " + std::string(dataref) + "\n";
    r += "Please report this crash to the dataref provider.\n";
    r += "\n";
    r += "To work around this crash, you'll need to tell Quorvex to ignore this dataref.\n";
    r += "Add the following line to your X-Plane 12/Resources/plugins/qvx_ignore.txt file:\n";
    r += "\n";
    r += std::string(dataref) + "\n";
    r += "\n";
    r += "If you do that successfully, this dataref shouldn't crash QVX again.\n";
    r += "Since we cannot safely continue, X-Plane will now crash.\n";
    return r;
}

class CrashGuardTest : public SearchHostTest {
protected:
    void SetUp() override
    {
        // Forked at the statement: the child writes into this test's Log.txt.
        ::testing::FLAGS_gtest_death_test_style = "fast";
        SearchHostTest::SetUp();
        auto id = host->load_plugin(QVX_FAULTING_PLUGIN);
        ASSERT_TRUE(id.has_value()) << id.error().full();
    }
    // A failed assertion here leaves arm() but not its caller, which then carries on with datarefs
    // that still read 0; the death test would then end with exit code 0 and fail.
    void arm() { ASSERT_TRUE(host->set_dataref("qvx_fault/arm", "1").has_value()); }
};

TEST_F(CrashGuardTest, FaultingReadsAreReportedThenTheProcessEnds)
{
    struct Row {
        int signal;
        const char* dataref;
        const char* signal_name;
    };
    const Row rows[] = {
        { SIGSEGV, "qvx_fault/segv", "segmentation fault" },
        { SIGFPE, "qvx_fault/fpe", "floating point exception" },
        { SIGILL, "qvx_fault/ill", "illegal instruction" },
    };
    for (const auto& row : rows) {
        // A dataref is read at two places, when its record is made and in later updates, and the
        // guard has to cover both.
        for (bool first_read : { true, false }) {
            SCOPED_TRACE(std::string(row.dataref) + (first_read ? " first read" : " paced read"));
            EXPECT_EXIT(
                {
                    auto guard = DatarefValueAccessCrashHandler::create();
                    if (first_read) {
                        // Armed before the record exists, so the read made while creating it
                        // faults.
                        arm();
                        (void)RefRecord::make_dataref_from_name(row.dataref, RefSource::XplaneNotification {});
                    } else {
                        // Made while the dataref still reads 0, so creation succeeds; after
                        // arming, update_value() is the call that faults.
                        auto record = RefRecord::make_dataref_from_name(row.dataref, RefSource::XplaneNotification {});
                        arm();
                        UpdateStructures scratch;
                        (void)RefRecord::update_value(*record, Clock::now(), scratch);
                    }
                    std::_Exit(0); // not reached
                },
                ::testing::KilledBySignal(SIGABRT), "");
            // The child has ended by now, and its report is read from the Log.txt that parent and
            // child share.
            const std::string log = host->log_text();
            EXPECT_NE(log.find(report(row.signal_name, row.dataref)), std::string::npos) << log;
            // Each round must begin with datarefs that read 0, or the paced case would fault while
            // making its record.
            ASSERT_TRUE(host->set_dataref("qvx_fault/arm", "0").has_value());
        }
    }
}

TEST_F(CrashGuardTest, FaultsThatAreNotOursGoToTheHandlerBefore)
{
    // No read in progress, then a read in progress on the main thread while another
    // thread faults: both reach the host's handler and nothing is reported.
    for (bool read_elsewhere : { false, true }) {
        for (int signal : GUARDED) {
            SCOPED_TRACE(std::to_string(signal) + (read_elsewhere ? " on another thread" : " outside a read"));
            EXPECT_EXIT(
                {
                    HostCrashHandler host_handler;
                    auto guard = DatarefValueAccessCrashHandler::create();
                    if (read_elsewhere) {
                        // Marks a read on this thread and then faults on a new one, so the guard
                        // must tell the threads apart instead of just checking whether some read
                        // is marked. The join does not return, since the host's handler ends the
                        // process.
                        signal_handler::mark_read("sim/being/read");
                        std::thread([&] { fault(signal); }).join();
                    } else {
                        fault(signal);
                    }
                    std::_Exit(0);
                },
                ::testing::ExitedWithCode(3), fmt::format("host crash handler: signal {:02}", signal));
        }
    }
    // Looked up once after all six deaths, as a report from any of the children would still be in
    // the log.
    EXPECT_EQ(host->log_text().find("Quorvex encountered"), std::string::npos);
}

TEST_F(CrashGuardTest, WithoutAHandlerBeforeAForeignFaultTakesTheDefaultOrTheSanitizer)
{
    if (SANITIZED) {
        // AddressSanitizer's own handlers were the previous actions.
        EXPECT_DEATH(
            {
                auto guard = DatarefValueAccessCrashHandler::create();
                fault(SIGSEGV);
            },
            "AddressSanitizer");
    } else {
        // The child must die of SIGSEGV itself. SIGABRT would mean that the guard had taken the
        // fault for one of its own reads.
        EXPECT_EXIT(
            {
                auto guard = DatarefValueAccessCrashHandler::create();
                fault(SIGSEGV);
            },
            ::testing::KilledBySignal(SIGSEGV), "");
    }
    EXPECT_EQ(host->log_text().find("Quorvex encountered"), std::string::npos);
}

TEST_F(CrashGuardTest, ReleaseRestoresTheHandlersAndTheStack)
{
    HostCrashHandler host_handler;
    stack_t before {};
    sigaltstack(nullptr, &before);
    {
        auto guard = DatarefValueAccessCrashHandler::create();
        ASSERT_TRUE(guard.is_installed());
        // The second guard comes back uninstalled. At the end of the block moved is destroyed
        // first and restores the handlers, then second and the emptied guard follow; the checks
        // after the block show that these two change nothing.
        auto second = DatarefValueAccessCrashHandler::create();
        EXPECT_FALSE(second.is_installed()) << "one guard at a time";
        for (int signal : GUARDED)
            EXPECT_TRUE(handler_is(signal, &signal_handler::handle_posix_sig)) << signal;
        stack_t during {};
        sigaltstack(nullptr, &during);
        EXPECT_FALSE(during.ss_flags & SS_DISABLE);
        EXPECT_GE(during.ss_size, DatarefValueAccessCrashHandler::alternate_stack_size());
        EXPECT_GE(DatarefValueAccessCrashHandler::alternate_stack_size(), std::max<std::size_t>(65536, SIGSTKSZ));
        auto moved = std::move(guard);
        EXPECT_TRUE(moved.is_installed());
    }
    for (int signal : GUARDED)
        EXPECT_TRUE(handler_is(signal, &host_crash_handler)) << signal;
    stack_t after {};
    sigaltstack(nullptr, &after);
    EXPECT_EQ(after.ss_sp, before.ss_sp);
    EXPECT_EQ(after.ss_size, before.ss_size);
    // Just the SS_DISABLE bit is compared, which says whether a stack was set at all.
    EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);

    // Moving the guard into an inner scope releases it early. The read marked afterwards must not
    // bring the guard back into play: the fault goes to the host's handler, with SIGSEGV being 11.
    EXPECT_EXIT(
        {
            auto guard = DatarefValueAccessCrashHandler::create();
            { auto released = std::move(guard); }
            signal_handler::mark_read("sim/being/read");
            fault(SIGSEGV);
        },
        ::testing::ExitedWithCode(3), "host crash handler: signal 11");
}

TEST_F(CrashGuardTest, AnAlternateStackBigEnoughIsKept)
{
    // Twice the size the guard asks for, so it has no reason to bring its own stack.
    std::vector<std::byte> big(DatarefValueAccessCrashHandler::alternate_stack_size() * 2);
    stack_t mine {};
    mine.ss_sp = big.data();
    mine.ss_size = big.size();
    stack_t saved {};
    ASSERT_EQ(sigaltstack(&mine, &saved), 0);
    {
        auto guard = DatarefValueAccessCrashHandler::create();
        stack_t during {};
        sigaltstack(nullptr, &during);
        EXPECT_EQ(during.ss_sp, big.data());
    }
    stack_t after {};
    sigaltstack(nullptr, &after);
    EXPECT_EQ(after.ss_sp, big.data());
    // Must happen before big is destroyed, or the thread would keep an alternate stack in freed
    // memory.
    sigaltstack(&saved, nullptr);
}

// A signal taken on the alternate stack whose handler fills 2 KiB of it.
void fill_alternate_stack(int)
{
    // Volatile keeps the writes, which would otherwise be dropped because nothing reads the array.
    volatile char scratch[2048];
    for (auto& c : scratch)
        c = 1;
}

// Plays out two plug-ins that release in the wrong order: the other one puts the guard's stack
// back after the guard is gone. The memory of that stack therefore has to outlive the guard.
TEST_F(CrashGuardTest, AStackPutBackAfterReleaseIsStillUsable)
{
    stack_t before {};
    sigaltstack(nullptr, &before);
    stack_t none {};
    none.ss_flags = SS_DISABLE;
    ASSERT_EQ(sigaltstack(&none, nullptr), 0); // the guard brings its own
    stack_t saved_ours {};
    std::vector<std::byte> theirs(DatarefValueAccessCrashHandler::alternate_stack_size());
    {
        auto guard = DatarefValueAccessCrashHandler::create();
        ASSERT_TRUE(guard.is_installed());
        // Another plug-in sets a stack of its own, keeping ours to put back.
        stack_t other {};
        other.ss_sp = theirs.data();
        other.ss_size = theirs.size();
        // Swaps in the other stack and returns the guard's in saved_ours. The guard is then
        // released while a stack that is not its own is current.
        ASSERT_EQ(sigaltstack(&other, &saved_ours), 0);
        ASSERT_FALSE(saved_ours.ss_flags & SS_DISABLE);
    }
    ASSERT_EQ(sigaltstack(&saved_ours, nullptr), 0); // … and does, after our guard is gone
#if defined(__SANITIZE_ADDRESS__)
    // Returns null when no byte of the range is poisoned, otherwise the address of the first one
    // that is.
    EXPECT_EQ(__asan_region_is_poisoned(saved_ours.ss_sp, saved_ours.ss_size), nullptr) << "the stack was freed";
#endif
    struct sigaction action {};
    action.sa_handler = &fill_alternate_stack;
    // Without SA_ONSTACK the handler would run on the normal stack and leave the memory in
    // question untouched. SIGUSR1 is not among the guarded signals, so the guard plays no part.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    raise(SIGUSR1);
    sigaction(SIGUSR1, &previous, nullptr);
    stack_t after {};
    sigaltstack(nullptr, &after);
    EXPECT_EQ(after.ss_sp, saved_ours.ss_sp);
    sigaltstack(&before, nullptr);
}

TEST(SignalNameTest, Names)
{
    struct Row {
        int signal;
        const char* name;
    };
    // The numbers are those of Linux. Signal 7 exists there but has no name in this table, and 0
    // is no signal; both must give the fallback text.
    const Row rows[] = { { 2, "interrupt signal" }, { 4, "illegal instruction" }, { 6, "abort signal" },
                         { 8, "floating point exception" }, { 11, "segmentation fault" },
                         { 15, "termination signal" }, { 7, "unknown signal" }, { 0, "unknown signal" } };
    for (const auto& row : rows)
        EXPECT_EQ(signal_handler::signal_name(row.signal), row.name) << row.signal;
}

} // namespace
} // namespace qvxplugin::search::testing
