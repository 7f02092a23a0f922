// arc4random for the C++ runtime that plug-ins link statically.
//
// The static libstdc++ brings std::random_device into every plug-in, used or not (its object
// comes with the exception classes), and random_device calls arc4random, which glibc has only
// since 2.36. A plug-in that needs GLIBC_2.36 does not load where X-Plane 12 runs (Ubuntu
// 22.04 has glibc 2.35). Linked into each plug-in as an object file, this hidden definition
// takes that reference instead. Its bytes come from the kernel through getrandom (glibc 2.25).
#include <sys/random.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool fill_from_getrandom(unsigned char* out, std::size_t size)
{
    while (size > 0) {
        ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false; // no getrandom in this kernel
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool fill_from_urandom(unsigned char* out, std::size_t size)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (size > 0) {
        ssize_t got = read(fd, out, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            close(fd);
            return false;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    close(fd);
    return true;
}

} // namespace

extern "C" std::uint32_t arc4random() noexcept
{
    unsigned char bytes[sizeof(std::uint32_t)];
    // With neither source there is no randomness to give; the C library's own arc4random
    // ends the process in that case too, rather than answer predictably.
    if (!fill_from_getrandom(bytes, sizeof bytes) && !fill_from_urandom(bytes, sizeof bytes))
        std::abort();
    std::uint32_t value = 0;
    for (unsigned char b : bytes)
        value = (value << 8) | b;
    return value;
}
