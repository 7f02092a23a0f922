// The system calls that tests make fail on demand, as one table of replaceable pointers.
//
// Code whose failures a test must be able to provoke calls the system through this table
// (`support::system::inotify_init1(...)`) rather than directly; a test swaps an entry for one
// that fails and puts the original back afterwards (`Replaced`). No symbol is interposed, so
// this works the same under the sanitizers, which own malloc and friends.
//
// Each image has its own table: a plug-in's code uses the plug-in's copy. A test that loads
// the plug-in finds that copy through the image's symbol table (support::system::CALLS).
//
//     support::system::Replaced fail(support::system::CALLS.inotify_init1, +[](int) { errno = EMFILE; return -1; });
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

namespace support::system {

struct Calls {
    std::atomic<int (*)(int flags)> inotify_init1;
    // The memory under a plug-in image's operator new (plugin_allocation.cpp): `size` bytes,
    // or null when there are none (the operator then throws std::bad_alloc).
    std::atomic<void* (*)(std::size_t size)> allocate;
};

extern Calls CALLS;

inline int inotify_init1(int flags) { return CALLS.inotify_init1.load(std::memory_order_relaxed)(flags); }
inline void* allocate(std::size_t size) { return CALLS.allocate.load(std::memory_order_relaxed)(size); }

// Replaces one entry while it lives and puts the original back after.
template<typename F>
class Replaced {
public:
    Replaced(std::atomic<F>& entry, F replacement)
        : m_entry(entry)
        , m_original(entry.exchange(replacement))
    {
    }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;
    ~Replaced() { m_entry.store(m_original); }

    F original() const { return m_original; }

private:
    std::atomic<F>& m_entry;
    F m_original;
};

} // namespace support::system
