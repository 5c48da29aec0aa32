#pragma once
// Reading and replacing files of the operating system's file system (header only, POSIX).
//
// Reads take regular files only: opening a FIFO blocks until a writer comes, and reading a
// device or a folder never ends or gives no size. What is in place of a file is checked before
// it is opened (opening a device can have effects of its own) and again on the descriptor, so
// a swap between the two cannot slip one through. A file is replaced by writing a temporary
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

    // Why a read was refused: the errno of the call that failed (Missing, Failed), or the
    // file type bits (S_IFMT) of what stands in place of a regular file (NotAFile).
    struct ReadFailure
    {
        int error = 0;
        mode_t type = 0;
    };

    // A descriptor of path open for blocking reads, or -1 with status (and failure) saying why.
    inline int OpenRegular(const char* path, ReadStatus& status, ReadFailure* failure = nullptr)
    {
        ReadFailure unused;
        ReadFailure& why = failure ? *failure : unused;
        const auto refuse = [&](ReadStatus refusal, int fd) {
            why.error = refusal == ReadStatus::NotAFile ? 0 : errno;
            status = refusal;
            if (fd >= 0)
                close(fd);
            return -1;
        };
        const auto missingOrFailed = [] { return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed; };

        struct stat info;
        if (stat(path, &info) != 0)
            return refuse(missingOrFailed(), -1);
        why.type = info.st_mode & S_IFMT;
        if (!S_ISREG(info.st_mode))
            return refuse(ReadStatus::NotAFile, -1);

        // Non-blocking, so that a FIFO swapped in after the check does not wait for a writer.
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return refuse(missingOrFailed(), -1);
        if (fstat(fd, &info) != 0)
            return refuse(ReadStatus::Failed, fd);
        why.type = info.st_mode & S_IFMT;
        if (!S_ISREG(info.st_mode))
            return refuse(ReadStatus::NotAFile, fd);
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            return refuse(ReadStatus::Failed, fd);
        status = ReadStatus::Read;
        return fd;
    }

    // The content of the regular file fd up to its end into bytes (any container of bytes with
    // size, resize and data). A file that grows meanwhile is read on; more than maxBytes fails
    // with errno EFBIG, a read error with its errno.
    template <typename Bytes>
    bool ReadAll(int fd, Bytes& bytes, size_t maxBytes = SIZE_MAX)
    {
        struct stat info;
        if (fstat(fd, &info) != 0)
            return false;
        const size_t size = info.st_size > 0 ? size_t(info.st_size) : 0;
        if (size > maxBytes)
        {
            errno = EFBIG;
            return false;
        }
        // Room for one byte past the limit shows a file over it; one past the size shows the
        // end without growing the buffer.
        const size_t room = maxBytes < SIZE_MAX ? maxBytes + 1 : SIZE_MAX;
        bytes.resize(size < room ? size + 1 : room);
        size_t done = 0;
        for (;;)
        {
            if (done == size_t(bytes.size()))
            {
                if (done == room)
                {
                    errno = EFBIG;
                    return false;
                }
                const size_t grown = done + (done < 65536 ? 65536 : done);
                bytes.resize(grown < done || grown > room ? room : grown);
            }
            const ssize_t count = read(fd, reinterpret_cast<char*>(bytes.data()) + done, size_t(bytes.size()) - done);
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
    ReadStatus ReadRegular(const char* path, Bytes& bytes, ReadFailure* failure = nullptr)
    {
        ReadStatus status;
        const int fd = OpenRegular(path, status, failure);
        if (fd < 0)
            return status;
        const bool read = ReadAll(fd, bytes);
        if (!read && failure)
            failure->error = errno;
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
        OpenFailed,    // no temporary file could be made beside path
        WriteFailed,   // writing the temporary file failed
        RenameFailed,  // the temporary file could not take path's place
    };

    // Writes size bytes of data to path through a temporary file renamed over it. On failure
    // path is as it was and the temporary file is gone.
    inline ReplaceStatus Replace(const char* path, const void* data, size_t size)
    {
        std::string temporaryPath = std::string(path) + ".XXXXXX";
        const int fd = mkstemp(temporaryPath.data());
        if (fd < 0)
            return ReplaceStatus::OpenFailed;
        bool written = fchmod(fd, ModeForReplacedFile(path)) == 0;
        written = written && WriteAll(fd, data, size);
        written = written && fsync(fd) == 0;
        written = (close(fd) == 0) && written;
        const ReplaceStatus status = !written ? ReplaceStatus::WriteFailed
                                     : rename(temporaryPath.c_str(), path) != 0 ? ReplaceStatus::RenameFailed
                                                                                 : ReplaceStatus::Done;
        if (status != ReplaceStatus::Done)
            unlink(temporaryPath.c_str());
        return status;
    }
}
