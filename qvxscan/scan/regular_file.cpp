/*
 * Opens files by descriptor and reads them whole or in parts. open() is the only way to get a
 * fresh RegularFile, which owns its descriptor and closes it once; a moved-from object holds -1
 * and must not be read. The free functions build on it: read_text_file() adds the UTF-8 check to
 * read_file().
 */
#include "qvxscan/scan/regular_file.h"

#include "support/conversion.h"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvxscan::scan {
namespace {

support::Error system_error(int error)
{
    return support::Error(std::system_category().message(error));
}

} // namespace

support::Result<RegularFile> RegularFile::open(const std::filesystem::path& path)
{
    int fd = -1;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
        // terminal device from becoming the controlling terminal.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(system_error(errno));

    struct stat info {};
    // Examines the opened descriptor, not the path, so the answer holds for this very file even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        // close() may change errno, so it is saved first.
        const int error = errno;
        ::close(fd);
        return std::unexpected(system_error(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode))
            return std::unexpected(system_error(EISDIR));
        return support::make_error("Not a regular file");
    }
    // O_NONBLOCK has no effect on the reads of a regular file; it stays set.
    return RegularFile(fd, static_cast<std::size_t>(info.st_size));
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size_hint(other.m_size_hint)
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Without this test a move to itself would close the descriptor it is meant to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size_hint = other.m_size_hint;
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

support::Result<std::size_t> RegularFile::read(std::span<char> buffer)
{
    while (true) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        // A signal that interrupts the read before any data arrived is no error; the read is tried
        // again.
        if (errno != EINTR)
            return std::unexpected(system_error(errno));
    }
}

support::Result<std::string> RegularFile::read_all()
{
    std::string bytes;
    // One byte more than the size, so a file that has not changed ends in one read.
    bytes.resize(m_size_hint + 1);
    std::size_t used = 0;
    while (true) {
        // A full buffer must grow before the next read, because a read of zero bytes returns 0 and
        // would pass for the end. A file of 100 bytes gets a buffer of 101: after 100 bytes, one
        // free byte is left to see the end without growing.
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const std::size_t n = QVX_TRY(read(std::span(bytes.data() + used, bytes.size() - used)));
        if (n == 0)
            break;
        used += n;
    }
    bytes.resize(used);
    return bytes;
}

support::Result<std::string> read_file(const std::filesystem::path& path)
{
    auto file = QVX_TRY(RegularFile::open(path));
    return file.read_all();
}

support::Error invalid_utf8_error(std::size_t offset)
{
    return support::Error(fmt::format("Not valid UTF-8 text (at byte {})", offset));
}

support::Result<std::string> read_text_file(const std::filesystem::path& path)
{
    auto bytes = QVX_TRY(read_file(path));
    if (auto valid = support::conversion::validate_utf8(bytes); !valid)
        return std::unexpected(invalid_utf8_error(valid.error().valid_up_to));
    return bytes;
}

// The answer can be out of date by the time the path is opened; open() tests the kind again.
bool points_to_regular_file(const std::filesystem::path& path) noexcept
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace qvxscan::scan
