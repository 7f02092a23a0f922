#include "qvxplugin/search/crash_guard.h"

#include "support/log.h"
#include "xplm/sdk/xplm_sdk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qvxplugin::search {

namespace signal_handler {

CurrentRead CURRENT_UPDATE_VALUE;

namespace {

pid_t this_thread_id() noexcept
{
    // Asked of the kernel once per thread; the handler asks again and compares.
    static thread_local const pid_t id = static_cast<pid_t>(::syscall(SYS_gettid));
    return id;
}

} // namespace

void mark_read(std::string_view name) noexcept
{
    auto& m = CURRENT_UPDATE_VALUE;
    m.flag.store(0, std::memory_order_relaxed);
    m.name.store(name.data(), std::memory_order_relaxed);
    m.length.store(name.size(), std::memory_order_relaxed);
    m.thread.store(this_thread_id(), std::memory_order_relaxed);
    m.flag.store(1, std::memory_order_release);
}

void clear_read() noexcept { CURRENT_UPDATE_VALUE.flag.store(0, std::memory_order_release); }

std::string_view signal_name(int signal) noexcept
{
    switch (signal) {
    case 2: return "interrupt signal";
    case 4: return "illegal instruction";
    case 6: return "abort signal";
    case 8: return "floating point exception";
    case 11: return "segmentation fault";
    case 15: return "termination signal";
    default: return "unknown signal";
    }
}

} // namespace signal_handler

namespace {

constexpr int GUARDED[] = { SIGSEGV, SIGFPE, SIGILL };

// What was installed before the guard; written before our handler goes in, read by it.
struct sigaction PREVIOUS[3];
// Set while a guard is installed.
std::atomic<bool> INSTALLED { false };
// The thread's alternate stack before we replaced it, and whether we did.
stack_t PREVIOUS_STACK;
bool REPLACED_STACK = false;

// Our alternate stack: mapped on first use, reused by every later guard and never unmapped.
// Another plug-in that set its own stack after ours may put ours back at any time, long after
// our guard is gone; a mapping (unlike the heap) also outlives the unloading of this image.
void* OUR_STACK = nullptr;

void* our_stack(std::size_t size)
{
    if (!OUR_STACK) {
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapped != MAP_FAILED)
            OUR_STACK = mapped; // zero-filled
    }
    return OUR_STACK;
}

int slot_of(int signal)
{
    for (int i = 0; i < 3; ++i)
        if (GUARDED[i] == signal)
            return i;
    return -1;
}

// One host-log line, built on the stack: the handler must not allocate.
class Line {
public:
    Line& operator<<(std::string_view text)
    {
        const std::size_t room = sizeof m_buffer - 2 - m_length; // the line feed and the NUL
        const std::size_t n = std::min(room, text.size());
        std::memcpy(m_buffer + m_length, text.data(), n);
        m_length += n;
        return *this;
    }
    void write()
    {
        // A NUL inside the text cannot reach the host as one C string.
        if (std::memchr(m_buffer, '\0', m_length)) {
            XPLMDebugString("[xplm] Invalid debug message\n");
            return;
        }
        m_buffer[m_length] = '\n';
        m_buffer[m_length + 1] = '\0';
        XPLMDebugString(m_buffer);
    }

private:
    char m_buffer[4096];
    std::size_t m_length = 0;
};

void write_report(int signal, std::string_view name)
{
    (Line() << "Quorvex encountered a " << signal_handler::signal_name(signal)
            << " while reading dataref: " << name)
        .write();
    (Line() << "Please report this crash to the dataref provider.").write();
    Line().write();
    (Line() << "To work around this crash, you'll need to tell Quorvex to ignore this dataref.").write();
    (Line() << "Add the following line to your X-Plane 12/Resources/plugins/qvx_ignore.txt file:").write();
    Line().write();
    (Line() << name).write();
    Line().write();
    (Line() << "If you do that successfully, this dataref shouldn't crash QVX again.").write();
    (Line() << "Since we cannot safely continue, X-Plane will now crash.").write();
}

// Hands a fault that is not ours to what was there before, as the kernel would have.
void forward(int signal, siginfo_t* info, void* context)
{
    const int slot = slot_of(signal);
    const struct sigaction* previous = slot >= 0 ? &PREVIOUS[slot] : nullptr;
    if (previous && (previous->sa_flags & SA_SIGINFO) && previous->sa_sigaction) {
        previous->sa_sigaction(signal, info, context);
        return;
    }
    if (previous && previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN) {
        previous->sa_handler(signal);
        return;
    }
    // Ignoring a signal sent by another process is allowed; a fault the kernel raised
    // cannot be ignored and ends the process, as does the default action.
    const bool sent = info && info->si_code <= 0;
    if (previous && previous->sa_handler == SIG_IGN && sent)
        return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Pending until this handler returns; a fault is also raised again by its instruction.
    raise(signal);
}

} // namespace

void signal_handler::handle_posix_sig(int signal, siginfo_t* info, void* context)
{
    const auto& m = CURRENT_UPDATE_VALUE;
    const bool reading = m.flag.load(std::memory_order_acquire) == 1;
    const bool on_reading_thread = reading && m.thread.load(std::memory_order_relaxed)
                                                  == static_cast<pid_t>(::syscall(SYS_gettid));
    if (!on_reading_thread) {
        forward(signal, info, context);
        return;
    }
    const char* name = m.name.load(std::memory_order_relaxed);
    write_report(signal, std::string_view(name ? name : "", name ? m.length.load(std::memory_order_relaxed) : 0));
    std::abort();
}

std::size_t DatarefValueAccessCrashHandler::alternate_stack_size()
{
    return std::max<std::size_t>(64 * 1024, SIGSTKSZ);
}

DatarefValueAccessCrashHandler DatarefValueAccessCrashHandler::create()
{
    DatarefValueAccessCrashHandler guard;
    bool expected = false;
    if (!INSTALLED.compare_exchange_strong(expected, true)) {
        QVX_DEBUG("The dataref crash guard is already installed");
        return guard;
    }

    // Keep the thread's alternate stack when it has one big enough; otherwise use ours.
    stack_t current {};
    sigaltstack(nullptr, &current);
    const std::size_t size = alternate_stack_size();
    REPLACED_STACK = (current.ss_flags & SS_DISABLE) || current.ss_size < size;
    if (REPLACED_STACK) {
        stack_t ours {};
        ours.ss_sp = our_stack(size);
        ours.ss_size = size;
        ours.ss_flags = 0;
        if (!ours.ss_sp || sigaltstack(&ours, &PREVIOUS_STACK) != 0) {
            QVX_ERROR("Could not set the crash guard's signal stack: {}", std::strerror(errno));
            REPLACED_STACK = false;
        }
    }

    struct sigaction action {};
    action.sa_sigaction = &signal_handler::handle_posix_sig;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
    for (int i = 0; i < 3; ++i)
        if (sigaction(GUARDED[i], &action, &PREVIOUS[i]) != 0)
            QVX_ERROR("Could not install the crash guard for signal {}: {}", GUARDED[i], std::strerror(errno));
    guard.m_installed = true;
    return guard;
}

DatarefValueAccessCrashHandler::DatarefValueAccessCrashHandler(DatarefValueAccessCrashHandler&& other) noexcept
    : m_installed(std::exchange(other.m_installed, false))
{
}

DatarefValueAccessCrashHandler&
DatarefValueAccessCrashHandler::operator=(DatarefValueAccessCrashHandler&& other) noexcept
{
    if (this != &other) {
        release();
        m_installed = std::exchange(other.m_installed, false);
    }
    return *this;
}

DatarefValueAccessCrashHandler::~DatarefValueAccessCrashHandler() { release(); }

void DatarefValueAccessCrashHandler::release() noexcept
{
    if (!m_installed)
        return;
    m_installed = false;
    signal_handler::clear_read();
    for (int i = 2; i >= 0; --i) {
        // Put back what we found, unless someone installed their own after us: theirs stays.
        struct sigaction current {};
        sigaction(GUARDED[i], nullptr, &current);
        const bool still_ours = (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == &signal_handler::handle_posix_sig;
        if (still_ours)
            sigaction(GUARDED[i], &PREVIOUS[i], nullptr);
    }
    if (REPLACED_STACK) {
        stack_t current {};
        sigaltstack(nullptr, &current);
        if (current.ss_sp == OUR_STACK) {
            // The stack that was there before, or none.
            if (sigaltstack(&PREVIOUS_STACK, nullptr) != 0) {
                stack_t off {};
                off.ss_flags = SS_DISABLE;
                sigaltstack(&off, nullptr);
            }
        }
        REPLACED_STACK = false;
    }
    INSTALLED.store(false);
}

} // namespace qvxplugin::search
