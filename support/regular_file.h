// Opening and reading files whose path can name anything, safely.
//
// A path that the user or another program chose (a scan path, quorvex.json, the host's
// Miscellaneous.prf) can name a FIFO, a device or a file in /proc. A plain open() of a FIFO
// blocks until some writer appears, and with it start-up or the scanner thread and, through
// its join, the simulator's shutdown; /dev/zero never ends; /proc files report a size of 0
// and can be endless. So a file is opened non-blocking and refused unless it is a regular
// file (a folder as "Is a directory"), and reading stops at the size fstat reported when it
// was opened: a file that grows meanwhile is read as it was, a file of size 0 (such as
// /proc/self/pagemap) reads as empty. Whole-file reads take a cap from the caller and refuse
// a larger file before reading any of it. Errors carry the system's text ("No such file or
// directory"); callers add the path.
//
//     auto file = QVX_TRY(support::RegularFile::open(path));
//     auto bytes = QVX_TRY(file.read_all(16 * MiB));
#pragma once

#include "support/error.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <span>
#include <string>

namespace support {

inline constexpr std::size_t MiB = std::size_t { 1024 } * 1024;
// For callers that read a file whole whatever its size (the size is still the one fstat
// reported at the open).
inline constexpr std::size_t NO_SIZE_CAP = std::numeric_limits<std::size_t>::max();

class RegularFile {
public:
    // Opens read-only without blocking and refuses anything but a regular file (after
    // following symbolic links).
    [[nodiscard]] static Result<RegularFile> open(const std::filesystem::path& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // The size fstat reported at the open; no read goes past it.
    [[nodiscard]] std::size_t size() const { return m_size; }

    // Reads up to `buffer.size()` bytes; 0 at the end of the file or once size() bytes are
    // read. A file that another process shortens meanwhile simply ends sooner.
    [[nodiscard]] Result<std::size_t> read(std::span<char> buffer);
    // The rest of the file, or "File too large" without reading when size() exceeds
    // `max_bytes`.
    [[nodiscard]] Result<std::string> read_all(std::size_t max_bytes);

private:
    explicit RegularFile(int fd, std::size_t size) : m_fd(fd), m_size(size) { }

    int m_fd = -1;
    std::size_t m_size = 0;
    std::size_t m_offset = 0; // bytes read so far
};

// The whole file's bytes, refused when larger than `max_bytes`.
[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);

// The whole file as text: its bytes, which must be valid UTF-8 (an error naming the first
// bad byte's offset otherwise).
[[nodiscard]] Result<std::string> read_text_file(const std::filesystem::path& path, std::size_t max_bytes);

// The error for bytes that are not valid UTF-8, the first bad one at `offset`.
[[nodiscard]] Error invalid_utf8_error(std::size_t offset);

// True when the path, after following symbolic links, is a regular file. Never blocks and
// never fails: a path that cannot be examined is no regular file.
[[nodiscard]] bool points_to_regular_file(const std::filesystem::path& path) noexcept;

} // namespace support
