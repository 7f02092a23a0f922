// Opening the files the scans read, safely.
//
// Every scanner reads through `RegularFile`, and the planners test paths with
// `points_to_regular_file`, because a scan path can name anything: a FIFO called x.lua would block
// a plain open() until some writer appears, and with it the scanner thread and, through its
// join, the simulator's shutdown. So a file is opened non-blocking and refused unless it is
// a regular file; a folder is refused as "Is a directory". Errors carry the system's text
// ("No such file or directory"); callers add the path.
//
//     auto file = QVX_TRY(RegularFile::open(path));
//     auto bytes = QVX_TRY(file.read_all());
#pragma once

#include "support/error.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace qvxscan::scan {

class RegularFile {
public:
    // Opens read-only without blocking and refuses anything but a regular file (after
    // following symbolic links).
    [[nodiscard]] static support::Result<RegularFile> open(const std::filesystem::path& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // Reads up to `buffer.size()` bytes; 0 at the end of the file. A file that another
    // process shortens meanwhile simply ends sooner.
    [[nodiscard]] support::Result<std::size_t> read(std::span<char> buffer);
    // The rest of the file.
    [[nodiscard]] support::Result<std::string> read_all();

private:
    explicit RegularFile(int fd, std::size_t size_hint) : m_fd(fd), m_size_hint(size_hint) { }

    int m_fd = -1;
    std::size_t m_size_hint = 0; // the size when opened; a guess, the file may change
};

// The whole file's bytes.
[[nodiscard]] support::Result<std::string> read_file(const std::filesystem::path& path);

// The whole file as text: its bytes, which must be valid UTF-8 (an error naming the first
// bad byte's offset otherwise).
[[nodiscard]] support::Result<std::string> read_text_file(const std::filesystem::path& path);

// The error for bytes that are not valid UTF-8, the first bad one at `offset`.
[[nodiscard]] support::Error invalid_utf8_error(std::size_t offset);

// True when the path, after following symbolic links, is a regular file. Never blocks and
// never fails: a path that cannot be examined is no regular file.
[[nodiscard]] bool points_to_regular_file(const std::filesystem::path& path) noexcept;

} // namespace qvxscan::scan
