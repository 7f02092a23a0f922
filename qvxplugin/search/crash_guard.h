// The guard around dataref value reads.
//
// Reading a dataref runs the code of whichever plug-in (or part of the simulator) provides
// it, and a faulty provider can crash the process. The plug-in cannot recover from that, but
// it can say which dataref did it and how to avoid it next time. Every value read marks the
// dataref it reads (`mark_read`); a SIGSEGV, SIGFPE or SIGILL on the reading thread while a
// read is marked writes a report naming the dataref to the host log and aborts.
//
// Any other fault is not ours: it goes to the action that was installed before the guard
// (X-Plane's own crash handler, or a sanitizer's), as if the guard were not there. Releasing
// the guard puts back the actions and the alternate signal stack it found. The stack the guard
// brings is never freed: whoever replaced it after us may put it back later, and the thread
// must not then take its signals on freed memory.
//
//     auto guard = DatarefValueAccessCrashHandler::create();   // the catalogue holds it
//     signal_handler::mark_read(record.name);                   // before each host read
//     … host read …
//     signal_handler::clear_read();                             // after the last one
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <sys/types.h>

namespace qvxplugin::search {

namespace signal_handler {

// The current-read marker: one for the whole process, written by the reading thread with
// plain (relaxed atomic) stores, read by the handler on whatever thread faults.
struct CurrentRead {
    std::atomic<std::uint64_t> flag { 0 };     // 1 while a value read may be in progress
    std::atomic<const char*> name { nullptr }; // the dataref being read; its bytes outlive the mark
    std::atomic<std::size_t> length { 0 };
    std::atomic<pid_t> thread { 0 };           // the reading thread's kernel id
};
extern CurrentRead CURRENT_UPDATE_VALUE;

// Marks a read of the dataref `name` on this thread; the text must stay alive until the
// mark is cleared or replaced. Costs a few stores, no system call.
void mark_read(std::string_view name) noexcept;
void clear_read() noexcept;

// "segmentation fault", "floating point exception", "illegal instruction", …; "unknown
// signal" for a number without a name.
[[nodiscard]] std::string_view signal_name(int signal) noexcept;

// The handler, installed with SA_SIGINFO on the alternate stack.
void handle_posix_sig(int signal, siginfo_t* info, void* context);

} // namespace signal_handler

// Installs the handler for SIGSEGV, SIGFPE and SIGILL while it lives. One guard is active
// at a time: a second one, while the first lives, installs nothing. Create and release it
// on the thread that reads values (the main thread): the alternate stack is that thread's.
class DatarefValueAccessCrashHandler {
public:
    // The alternate stack, when the thread has none big enough: 64 KiB, or SIGSTKSZ if larger.
    static std::size_t alternate_stack_size();

    [[nodiscard]] static DatarefValueAccessCrashHandler create();
    DatarefValueAccessCrashHandler(DatarefValueAccessCrashHandler&& other) noexcept;
    DatarefValueAccessCrashHandler& operator=(DatarefValueAccessCrashHandler&& other) noexcept;
    DatarefValueAccessCrashHandler(const DatarefValueAccessCrashHandler&) = delete;
    DatarefValueAccessCrashHandler& operator=(const DatarefValueAccessCrashHandler&) = delete;
    ~DatarefValueAccessCrashHandler();

    // Whether this guard installed the handler (false for a second guard or a moved-from one).
    [[nodiscard]] bool is_installed() const { return m_installed; }

private:
    DatarefValueAccessCrashHandler() = default;
    void release() noexcept;

    bool m_installed = false;
};

} // namespace qvxplugin::search
