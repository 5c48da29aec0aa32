#include "FileReading.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shaderc
{
    namespace
    {
        const char* kindOf(mode_t mode)
        {
            if (S_ISDIR(mode)) return "a folder";
            if (S_ISFIFO(mode)) return "a FIFO";
            if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
            if (S_ISSOCK(mode)) return "a socket";
            return "no regular file";
        }

        bool checkRegular(const struct stat& info, std::string& reason)
        {
            if (!S_ISREG(info.st_mode))
            {
                reason = std::string("it is ") + kindOf(info.st_mode) + ", not a regular file";
                return false;
            }
            if (uint64_t(info.st_size) > kMaxReadFileBytes)
            {
                reason = "it is larger than " + std::to_string(kMaxReadFileBytes) + " bytes";
                return false;
            }
            return true;
        }

        class Descriptor
        {
        public:
            explicit Descriptor(int fd) : m_fd(fd) {}
            ~Descriptor()
            {
                if (m_fd >= 0)
                    close(m_fd);
            }
            Descriptor(const Descriptor&) = delete;
            Descriptor& operator=(const Descriptor&) = delete;
            int get() const { return m_fd; }

        private:
            int m_fd;
        };

        template<typename Buffer>
        FileReadResult readInto(const std::string& path, Buffer& out, std::string& reason)
        {
            struct stat before;
            if (stat(path.c_str(), &before) != 0)
            {
                if (errno == ENOENT || errno == ENOTDIR)
                    return FileReadResult::Missing;
                reason = strerror(errno);
                return FileReadResult::Failed;
            }
            if (!checkRegular(before, reason))
                return FileReadResult::Failed;

            const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
            struct stat opened;
            if (file.get() < 0 || fstat(file.get(), &opened) != 0)
            {
                reason = strerror(errno);
                return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Failed;
            }
            if (!checkRegular(opened, reason))
                return FileReadResult::Failed;

            out.clear();
            out.reserve(size_t(opened.st_size));
            char chunk[65536];
            for (;;)
            {
                const ssize_t got = read(file.get(), chunk, sizeof(chunk));
                if (got == 0)
                    return FileReadResult::Read;
                if (got < 0)
                {
                    if (errno == EINTR)
                        continue;
                    reason = strerror(errno);
                    return FileReadResult::Failed;
                }
                if (out.size() + size_t(got) > kMaxReadFileBytes)
                {
                    reason = "it grew past " + std::to_string(kMaxReadFileBytes) + " bytes while being read";
                    return FileReadResult::Failed;
                }
                out.insert(out.end(), chunk, chunk + got);
            }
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
