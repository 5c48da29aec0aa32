#pragma once
// Helpers of the fuzz targets: the input as bytes or text, split into parts, and files in memory
// for readers that take a path.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz
{
    inline std::string_view Text(const uint8_t* data, size_t size)
    {
        return std::string_view(reinterpret_cast<const char*>(data), size);
    }

    // The text cut at every line that is exactly `marker`; the marker lines are dropped.
    inline std::vector<std::string_view> SplitAtLines(std::string_view text, std::string_view marker)
    {
        std::vector<std::string_view> parts;
        size_t start = 0;
        size_t lineStart = 0;
        while (lineStart <= text.size())
        {
            size_t lineEnd = text.find('\n', lineStart);
            if (lineEnd == std::string_view::npos)
                lineEnd = text.size();
            if (text.substr(lineStart, lineEnd - lineStart) == marker)
            {
                parts.push_back(text.substr(start, lineStart - start));
                start = lineEnd + 1 > text.size() ? text.size() : lineEnd + 1;
            }
            lineStart = lineEnd + 1;
        }
        parts.push_back(text.substr(start));
        return parts;
    }

    // A regular file that lives in memory only, reachable by Path() while the object lives.
    class MemoryFile
    {
    public:
        explicit MemoryFile(std::string_view content)
        {
            m_fd = memfd_create("fuzz-input", 0);
            if (m_fd < 0)
                abort();
            size_t written = 0;
            while (written < content.size())
            {
                const ssize_t n = write(m_fd, content.data() + written, content.size() - written);
                if (n <= 0)
                    abort();
                written += size_t(n);
            }
            m_path = "/proc/self/fd/" + std::to_string(m_fd);
        }
        ~MemoryFile() { close(m_fd); }
        MemoryFile(const MemoryFile&) = delete;
        MemoryFile& operator=(const MemoryFile&) = delete;

        const std::string& Path() const { return m_path; }

    private:
        int m_fd = -1;
        std::string m_path;
    };
}
