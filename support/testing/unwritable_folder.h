// A folder in which no new file can be made, for as long as this lives: read-only for an
// ordinary user; for root (whom permission bits do not stop) also immutable, where the file
// system has that flag. Tests of writes that must keep the old file use it.
//
//     support::testing::UnwritableFolder unwritable(folder);
//     if (!unwritable)
//         GTEST_SKIP() << unwritable.why_not();
//     … the write fails …
//     unwritable.release();   // or let it go out of scope
#pragma once

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support::testing {

class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
        struct stat s {};
        if (::stat(m_folder.c_str(), &s) != 0)
            return;
        m_mode = s.st_mode & 07777;
        ::chmod(m_folder.c_str(), 0555);
        m_chmodded = true;
        if (::geteuid() == 0) {
            m_fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int with = 0;
            if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) == 0) {
                with = m_flags | FS_IMMUTABLE_FL;
                m_immutable = ::ioctl(m_fd, FS_IOC_SETFLAGS, &with) == 0;
            }
        }
        // Whether it worked: a probe file must not be creatable.
        const auto probe = m_folder / ".unwritable-probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        } else {
            m_works = true;
        }
    }
    ~UnwritableFolder() { release(); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    explicit operator bool() const { return m_works; }
    [[nodiscard]] std::string why_not() const
    {
        return "the folder cannot be made unwritable here (root, and no immutable flag on this file system)";
    }

    void release()
    {
        if (m_immutable)
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        m_immutable = false;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (m_chmodded)
            ::chmod(m_folder.c_str(), m_mode);
        m_chmodded = false;
    }

private:
    std::filesystem::path m_folder;
    mode_t m_mode = 0755;
    int m_fd = -1;
    int m_flags = 0;
    bool m_chmodded = false;
    bool m_immutable = false;
    bool m_works = false;
};

} // namespace support::testing
