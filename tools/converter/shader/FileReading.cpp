/*
 * Reads a whole regular file into a byte vector or a string through one shared template. The file
 * is opened first, then its size is checked on the open descriptor, and only then is it read, so
 * these steps concern the same file even if the path changes meanwhile.
 */
#include "FileReading.h"

#include "native_file/NativeFiles.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace shaderc
{
    namespace
    {
        const char* kindOf(mode_t type)
        {
            if (S_ISDIR(type)) return "a folder";
            if (S_ISFIFO(type)) return "a FIFO";
            if (S_ISCHR(type) || S_ISBLK(type)) return "a device";
            if (S_ISSOCK(type)) return "a socket";
            return "no regular file";
        }

        template<typename Buffer>
        FileReadResult readInto(const std::string& path, Buffer& out, std::string& reason)
        {
            native_file::ReadStatus status;
            native_file::ReadFailure failure;
            const int fd = native_file::OpenRegular(path.c_str(), status, &failure);
            switch (status)
            {
            case native_file::ReadStatus::Read:
                break;
            case native_file::ReadStatus::Missing:
                // Missing leaves reason untouched, so callers have to tell it apart from Failed by
                // the result.
                return FileReadResult::Missing;
            case native_file::ReadStatus::NotAFile:
                reason = std::string("it is ") + kindOf(failure.type) + ", not a regular file";
                return FileReadResult::Failed;
            case native_file::ReadStatus::Failed:
                reason = strerror(failure.error);
                return FileReadResult::Failed;
            }

            // From here on the descriptor is open, and each return below has to close it first.
            struct stat info;
            bool read = fstat(fd, &info) == 0;
            // Refuses a large file before reading any of it: 2147483647 bytes still pass, one more
            // does not.
            if (read && uint64_t(info.st_size) > kMaxReadFileBytes)
            {
                reason = "it is larger than " + std::to_string(kMaxReadFileBytes) + " bytes";
                close(fd);
                return FileReadResult::Failed;
            }
            // The limit is passed again because the file can grow after fstat.
            read = read && native_file::ReadAll(fd, out, size_t(kMaxReadFileBytes));
            // The message is built before close, which could change errno.
            if (!read)
                reason = errno == EFBIG ? "it grew past " + std::to_string(kMaxReadFileBytes) + " bytes while being read"
                                        : std::string(strerror(errno));
            close(fd);
            return read ? FileReadResult::Read : FileReadResult::Failed;
        }
    }

    FileReadResult readRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason)
    {
        return readInto(path, bytes, reason);
    }

    FileReadResult readRegularFile(const std::string& path, std::string& text, std::string& reason)
    {
        return readInto(path, text, reason);
    }
}
