// The sanitizer build's leak check at exit must survive a thread-local block of a module
// loaded late (every plug-in is one) that happens to sit 16 bytes past a page boundary.
//
// GCC 12's sanitizer runtime watches __tls_get_addr to find such blocks and, for one at that
// offset, reads its size from a header that glibc has not written since 2.25. The leak check
// then scans whatever range the stale bytes give and crashes ("Tracer caught signal 11"),
// failing a test that passed. Where a block lands depends on what was allocated before it, so
// any test could hit it; the test configuration turns the tracking off
// (intercept_tls_get_addr=0). This program puts a block exactly there and exits: the check
// at exit passes only while the configuration holds.
//
// Exit codes: 0 placed and exited, 77 the block could not be placed (skipped), 1 a setup fault.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uintptr_t PAGE = 4096;
constexpr std::uintptr_t PAST_PAGE = 16;
constexpr std::size_t BLOCK = 24;
constexpr int MOST = 4096;

// Reachable until exit, so the leak check has nothing to report about them.
void* g_filler[MOST];

std::uintptr_t address(void* p) { return reinterpret_cast<std::uintptr_t>(p); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <module.so>\n", argv[0]);
        return 1;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto touch = reinterpret_cast<void* (*)()>(dlsym(module, "late_thread_local_touch"));
    if (!touch) {
        std::fprintf(stderr, "no late_thread_local_touch in %s\n", argv[1]);
        return 1;
    }

    // Blocks of the same size come one after another, a fixed step apart: fill until the next
    // one starts 16 bytes past a page, and let the thread-local block be that next one.
    int used = 0;
    g_filler[used++] = std::malloc(BLOCK);
    g_filler[used++] = std::malloc(BLOCK);
    const std::uintptr_t step = address(g_filler[1]) - address(g_filler[0]);
    while (used < MOST && (address(g_filler[used - 1]) + step) % PAGE != PAST_PAGE)
        g_filler[used++] = std::malloc(BLOCK);

    void* block = touch();
    if (address(block) % PAGE != PAST_PAGE) {
        std::printf("the thread-local block is at %p, not 16 bytes past a page: nothing checked\n", block);
        return 77;
    }
    std::printf("the thread-local block is at %p, 16 bytes past a page\n", block);
    return 0;
}
