#pragma once
// Reading and replacing files of the operating system's file system.
//
// Reads take regular files only: opening a FIFO blocks until a writer comes, and reading a
// device or a folder never ends or gives no size. A file is replaced by writing a temporary
// file with a unique name next to it and renaming it over the file, so the path holds either
// its old content or all of the new one, and nothing planted at a fixed temporary name (a
// symlink, say) is ever written through.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace native_file
{
    enum class ReadStatus
    {
        Read,
        Missing,
        NotAFile,  // a folder, FIFO, socket or device
        Failed,
    };

    // A descriptor of path open for blocking reads, or -1 with status saying why.
    inline int OpenRegular(const char* path, ReadStatus& status)
    {
        // Non-blocking, so that a FIFO does not wait for a writer before it can be refused.
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
        {
            status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
            return -1;
        }
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        {
            status = ReadStatus::NotAFile;
            close(fd);
            return -1;
        }
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        {
            status = ReadStatus::Failed;
            close(fd);
            return -1;
        }
        status = ReadStatus::Read;
        return fd;
    }

    // The content of the regular file fd, as long as fstat gives it, into bytes (any container
    // of bytes with resize and data); a file that shrank meanwhile gives what is left.
    template <typename Bytes>
    bool ReadAll(int fd, Bytes& bytes)
    {
        struct stat info;
        if (fstat(fd, &info) != 0 || info.st_size < 0)
            return false;
        const size_t size = size_t(info.st_size);
        bytes.resize(size);
        size_t done = 0;
        while (done < size)
        {
            const ssize_t count = read(fd, reinterpret_cast<char*>(bytes.data()) + done, size - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return false;
            if (count == 0)
                break;
            done += size_t(count);
        }
        bytes.resize(done);
        return true;
    }

    template <typename Bytes>
    ReadStatus ReadRegular(const char* path, Bytes& bytes)
    {
        ReadStatus status;
        const int fd = OpenRegular(path, status);
        if (fd < 0)
            return status;
        const bool read = ReadAll(fd, bytes);
        close(fd);
        return read ? ReadStatus::Read : ReadStatus::Failed;
    }

    inline bool WriteAll(int fd, const void* data, size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        size_t written = 0;
        while (written < size)
        {
            const ssize_t count = write(fd, bytes + written, size - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            written += size_t(count);
        }
        return true;
    }

    // An existing file keeps its permissions; a new one gets the usual ones.
    inline mode_t ModeForReplacedFile(const char* path)
    {
        struct stat existing;
        if (stat(path, &existing) == 0)
            return existing.st_mode & 07777;
        const mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }

    enum class ReplaceStatus
    {
        Done,
        OpenFailed,
        WriteFailed,
    };

    // Writes size bytes of data to path through a temporary file renamed over it.
    inline ReplaceStatus Replace(const char* path, const void* data, size_t size)
    {
        std::string temporaryPath = std::string(path) + ".XXXXXX";
        const int fd = mkstemp(temporaryPath.data());
        if (fd < 0)
            return ReplaceStatus::OpenFailed;
        bool ok = fchmod(fd, ModeForReplacedFile(path)) == 0;
        ok = ok && WriteAll(fd, data, size);
        ok = ok && fsync(fd) == 0;
        ok = (close(fd) == 0) && ok;
        ok = ok && rename(temporaryPath.c_str(), path) == 0;
        if (!ok)
        {
            unlink(temporaryPath.c_str());
            return ReplaceStatus::WriteFailed;
        }
        return ReplaceStatus::Done;
    }
}
