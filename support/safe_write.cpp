#include "support/safe_write.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

Error os_error(int error, std::string what)
{
    return Error(std::strerror(error)).context(std::move(what));
}

// Closes the descriptor and removes the temporary file unless the rename took it.
struct TemporaryFile {
    std::filesystem::path path;
    int fd = -1;
    bool renamed = false;

    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!renamed)
            ::unlink(path.c_str());
    }
};

// "<folder>/.<name>.tmp<pid>-<n>": hidden, next to the target, unique among the writers of
// this process; O_EXCL and a retry guard against anything else of that name.
std::filesystem::path temporary_name(const std::filesystem::path& path)
{
    static std::atomic<unsigned> counter { 0 };
    std::string name = ".";
    name += path.filename().string();
    name += fmt::format(".tmp{}-{}", ::getpid(), ++counter);
    return path.parent_path() / name;
}

Result<void> write_all(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(Error(std::strerror(errno)));
        }
        contents.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

} // namespace

Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view contents)
{
    TemporaryFile temporary;
    for (unsigned attempt = 0;; ++attempt) {
        temporary.path = temporary_name(path);
        temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temporary.fd >= 0)
            break;
        const int error = errno;
        if (error != EEXIST || attempt >= 16) {
            temporary.renamed = true; // nothing was created: nothing to remove
            return std::unexpected(os_error(error, "Unable to create file: " + path.string()));
        }
    }

    // A file that is replaced keeps its permission bits.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(temporary.fd, old.st_mode & 07777);

    if (auto written = write_all(temporary.fd, contents); !written)
        return std::unexpected(std::move(written.error()).context("Unable to write file: " + path.string()));
    if (::fsync(temporary.fd) != 0)
        return std::unexpected(os_error(errno, "Unable to flush file to disk: " + path.string()));
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0)
        return std::unexpected(os_error(errno, "Unable to close file: " + path.string()));
    if (::rename(temporary.path.c_str(), path.c_str()) != 0)
        return std::unexpected(os_error(errno, "Unable to replace " + path.string()));
    temporary.renamed = true;

    // The rename itself reaches the disk with the folder; a failure here loses nothing that
    // was written, so it is not reported.
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace support
