/*
 * Turns a path into a checked descriptor and reads it up to the size recorded at the open. The
 * whole-file helpers build on one another: text reading calls the byte reading, which opens the
 * file and drains it through repeated single reads. The descriptor, size and offset move together,
 * and the offset only advances by bytes actually read. System failures travel back as Error values
 * holding the system's text.
 */
#include "support/regular_file.h"

#include "support/conversion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {
namespace {

Error system_error(int error)
{
    return Error(std::system_category().message(error));
}

} // namespace

Result<RegularFile> RegularFile::open(const std::filesystem::path& path)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(system_error(errno));

    struct stat info {};
    // Asking the descriptor, not the path, describes the very file that was opened, even if the
    // path is renamed meanwhile.
    if (::fstat(fd, &info) != 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        return std::unexpected(system_error(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode))
            return std::unexpected(system_error(EISDIR));
        return make_error("Not a regular file");
    }
    // O_NONBLOCK has no effect on the reads of a regular file; it stays set.
    return RegularFile(fd, static_cast<std::size_t>(info.st_size));
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
    , m_offset(other.m_offset)
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_offset = other.m_offset;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<std::size_t> RegularFile::read(std::span<char> buffer)
{
    // The offset never passes m_size, so the subtraction cannot wrap. With size 10, offset 8 and a
    // 4-byte buffer, 2 bytes are wanted.
    const std::size_t wanted = std::min(buffer.size(), m_size - m_offset);
    if (wanted == 0)
        return 0;
    while (true) {
        const ssize_t n = ::read(m_fd, buffer.data(), wanted);
        if (n >= 0) {
            m_offset += static_cast<std::size_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR)
            return std::unexpected(system_error(errno));
    }
}

Result<std::string> RegularFile::read_all(std::size_t max_bytes)
{
    const std::size_t rest = m_size - m_offset;
    // The cap is compared with the unread rest, so bytes consumed by earlier reads do not count.
    if (rest > max_bytes)
        return make_error(fmt::format("File too large ({} bytes, more than the {} read here)", rest, max_bytes));
    std::string bytes;
    bytes.resize(rest);
    std::size_t used = 0;
    while (used < bytes.size()) {
        const std::size_t n = QVX_TRY(read(std::span(bytes.data() + used, bytes.size() - used)));
        if (n == 0)
            break;
        used += n;
    }
    // Cuts the zero-filled tail when the file ended early: 100 bytes expected and 60 read leaves
    // 60.
    bytes.resize(used);
    return bytes;
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes)
{
    auto file = QVX_TRY(RegularFile::open(path));
    return file.read_all(max_bytes);
}

Error invalid_utf8_error(std::size_t offset)
{
    return Error(fmt::format("Not valid UTF-8 text (at byte {})", offset));
}

Result<std::string> read_text_file(const std::filesystem::path& path, std::size_t max_bytes)
{
    auto bytes = QVX_TRY(read_file(path, max_bytes));
    if (auto valid = support::conversion::validate_utf8(bytes); !valid)
        return std::unexpected(invalid_utf8_error(valid.error().valid_up_to));
    return bytes;
}

bool points_to_regular_file(const std::filesystem::path& path) noexcept
{
    // stat() examines the path without opening it, so a FIFO cannot block here.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace support
