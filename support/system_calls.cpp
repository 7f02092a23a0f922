#include "support/system_calls.h"

#include <cstdlib>

#include <sys/inotify.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace support::system {
namespace {

int system_inotify_init1(int flags) { return ::inotify_init1(flags); }

void* system_allocate(std::size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own operator new: the C++ runtime, a shared library in these builds,
    // frees with the sanitizer's operator delete, and the two must match.
    using New = void* (*)(std::size_t);
    static const New sanitizer_new = reinterpret_cast<New>(::dlsym(RTLD_DEFAULT, "_Znwm"));
    return sanitizer_new(size);
#else
    return std::malloc(size);
#endif
}

} // namespace

Calls CALLS { &system_inotify_init1, &system_allocate };

} // namespace support::system
