#include "KEngine/Compression.h"

#include "KEngine/Logging.h"
#include "KEngine/Profiler.h"
#include "KEngine/Types/String.h"

#include <lz4.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr size_t sizeTrailerBytes = 8;
    // LZ4 cannot expand one input byte into more than 255 output bytes.
    constexpr uint64_t maxExpansionRatio = 255;
    constexpr uint64_t expansionSlack = 16;

    void WriteSizeTrailer(uint8_t* at, uint64_t size)
    {
        for (size_t i = 0; i < sizeTrailerBytes; ++i)
            at[i] = static_cast<uint8_t>(size >> (8 * i));
    }

    uint64_t ReadSizeTrailer(const uint8_t* at)
    {
        uint64_t size = 0;
        for (size_t i = 0; i < sizeTrailerBytes; ++i)
            size |= static_cast<uint64_t>(at[i]) << (8 * i);
        return size;
    }

    // The size a block of blockBytes can really decompress to.
    bool IsPlausibleDecompressedSize(uint64_t size, size_t blockBytes)
    {
        return size <= static_cast<uint64_t>(INT_MAX) &&
               size <= static_cast<uint64_t>(blockBytes) * maxExpansionRatio + expansionSlack;
    }

    bool TransformInPlace(BinaryBuffer& buffer, bool (*transform)(const BinaryBuffer&, BinaryBuffer&))
    {
        BinaryBuffer result;
        if (!transform(buffer, result))
            return false;
        buffer = static_cast<BinaryBuffer&&>(result);
        return true;
    }
}

bool Compression::Compress(const BinaryBuffer& from, BinaryBuffer& to)
{
    KPROFILE_FUNCTION();
    const ke::vector<uint8_t>& input = from.GetData();
    const int bound = input.size() <= static_cast<size_t>(LZ4_MAX_INPUT_SIZE)
                          ? LZ4_compressBound(static_cast<int>(input.size()))
                          : 0;
    if (bound <= 0)
    {
        Log(LogLevel::Error, "Failed to compress data");
        return false;
    }

    ke::vector<uint8_t> output;
    output.resize_no_init(static_cast<size_t>(bound) + sizeTrailerBytes);
    const int compressedBytes = LZ4_compress_default(reinterpret_cast<const char*>(input.data()),
                                                     reinterpret_cast<char*>(output.data()),
                                                     static_cast<int>(input.size()), bound);
    if (compressedBytes <= 0)
    {
        Log(LogLevel::Error, "Failed to compress data");
        return false;
    }

    const size_t outputBytes = static_cast<size_t>(compressedBytes) + sizeTrailerBytes;
    output.resize_no_init(outputBytes);
    output.shrink_to_fit();
    WriteSizeTrailer(output.data() + compressedBytes, input.size());
    to = BinaryBuffer(static_cast<ke::vector<uint8_t>&&>(output));
    return true;
}

bool Compression::Decompress(const BinaryBuffer& from, BinaryBuffer& to)
{
    KPROFILE_FUNCTION();
    const ke::vector<uint8_t>& input = from.GetData();
    if (input.size() < sizeTrailerBytes || input.size() - sizeTrailerBytes > static_cast<size_t>(INT_MAX))
    {
        Log(LogLevel::Error, "Failed to decompress data");
        return false;
    }

    const size_t blockBytes = input.size() - sizeTrailerBytes;
    const uint64_t size = ReadSizeTrailer(input.data() + blockBytes);
    if (!IsPlausibleDecompressedSize(size, blockBytes))
    {
        Log(LogLevel::Error, "Failed to decompress data");
        return false;
    }

    ke::vector<uint8_t> output;
    output.resize_no_init(static_cast<size_t>(size));
    const int decompressedBytes = LZ4_decompress_safe(reinterpret_cast<const char*>(input.data()),
                                                      reinterpret_cast<char*>(output.data()),
                                                      static_cast<int>(blockBytes), static_cast<int>(size));
    if (decompressedBytes < 0 || static_cast<uint64_t>(decompressedBytes) != size)
    {
        Log(LogLevel::Error, "Failed to decompress data");
        return false;
    }

    to = BinaryBuffer(static_cast<ke::vector<uint8_t>&&>(output));
    return true;
}

bool Compression::Compress(BinaryBuffer& buffer)
{
    return TransformInPlace(buffer, &Compression::Compress);
}

bool Compression::Decompress(BinaryBuffer& buffer)
{
    return TransformInPlace(buffer, &Compression::Decompress);
}

namespace
{
    class ScopedFile
    {
    public:
        explicit ScopedFile(FILE* file)
            : file(file)
        {
        }
        ~ScopedFile()
        {
            if (file)
                fclose(file);
        }
        ScopedFile(const ScopedFile&) = delete;
        ScopedFile& operator=(const ScopedFile&) = delete;

        FILE* Get() const { return file; }

    private:
        FILE* file;
    };

    // Only regular files: a directory opens for reading on Linux and can report
    // an end position of 2^63 - 1.
    bool ReadWholeFile(FILE* file, ke::vector<uint8_t>& bytes)
    {
        struct stat info;
        if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        if (fseek(file, 0, SEEK_END) != 0)
            return false;
        const long size = ftell(file);
        if (size < 0 || fseek(file, 0, SEEK_SET) != 0)
            return false;

        bytes.resize_no_init(static_cast<size_t>(size));
        return size == 0 || fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }

    bool IsSameFile(const char* a, const char* b)
    {
        if (strcmp(a, b) == 0)
            return true;
        struct stat statA;
        struct stat statB;
        return stat(a, &statA) == 0 && stat(b, &statB) == 0 && statA.st_dev == statB.st_dev &&
               statA.st_ino == statB.st_ino;
    }

    // An existing file keeps its permissions; a new one gets the usual ones.
    mode_t ModeForReplacedFile(const char* path)
    {
        struct stat existing;
        if (stat(path, &existing) == 0)
            return existing.st_mode & 07777;
        const mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }

    bool WriteAll(int fd, const ke::vector<uint8_t>& bytes)
    {
        size_t written = 0;
        while (written < bytes.size())
        {
            const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            written += static_cast<size_t>(count);
        }
        return true;
    }

    enum class ReplaceResult
    {
        Done,
        OpenFailed,
        WriteFailed,
    };

    // Writes bytes to a temporary file next to path and renames it over path,
    // so path holds either its old content or all of the new one.
    ReplaceResult ReplaceFile(const ke::string& path, const ke::vector<uint8_t>& bytes)
    {
        ke::string temporaryPath = path;
        temporaryPath.append(".XXXXXX");
        const int fd = mkstemp(&temporaryPath[0]);
        if (fd < 0)
            return ReplaceResult::OpenFailed;

        bool ok = fchmod(fd, ModeForReplacedFile(path.c_str())) == 0;
        ok = ok && WriteAll(fd, bytes);
        ok = ok && fsync(fd) == 0;
        ok = (close(fd) == 0) && ok;
        ok = ok && rename(temporaryPath.c_str(), path.c_str()) == 0;
        if (!ok)
        {
            unlink(temporaryPath.c_str());
            return ReplaceResult::WriteFailed;
        }
        return ReplaceResult::Done;
    }
}

bool Compression::RunFileCommand(ke::string_view commandName, const ke::vector<ke::string_view>& arguments)
{
    KPROFILE_FUNCTION();
    const ke::string name(commandName.data(), commandName.size());
    const bool isDecompress = commandName == ke::string_view("decompress");
    if (arguments.size() < 2)
    {
        Log(LogLevel::Error, "'%s' command expected at least 2 arguments (got %d)", name.c_str(),
            static_cast<int>(arguments.size()));
        return false;
    }

    const ke::string inputPath(arguments[0].data(), arguments[0].size());
    const ke::string outputPath(arguments[1].data(), arguments[1].size());
    if (IsSameFile(inputPath.c_str(), outputPath.c_str()))
    {
        Log(LogLevel::Error, "'%s' command input and output are the same file '%s'", name.c_str(), inputPath.c_str());
        return false;
    }

    BinaryBuffer buffer;
    {
        ScopedFile input(fopen(inputPath.c_str(), "rb"));
        if (!input.Get())
        {
            Log(LogLevel::Error, "'%s' command input file '%s' not found", name.c_str(), inputPath.c_str());
            return false;
        }
        ke::vector<uint8_t> bytes;
        if (!ReadWholeFile(input.Get(), bytes))
        {
            Log(LogLevel::Error, "'%s' command error while reading input file '%s'", name.c_str(), inputPath.c_str());
            return false;
        }
        buffer = BinaryBuffer(static_cast<ke::vector<uint8_t>&&>(bytes));
    }

    const bool transformed = isDecompress ? Decompress(buffer) : Compress(buffer);
    if (!transformed)
    {
        Log(LogLevel::Error, "'%s' command failed to %s buffer", name.c_str(), name.c_str());
        return false;
    }

    switch (ReplaceFile(outputPath, buffer.GetData()))
    {
    case ReplaceResult::OpenFailed:
        Log(LogLevel::Error, "'%s' command failed to open output file '%s'", name.c_str(), outputPath.c_str());
        return false;
    case ReplaceResult::WriteFailed:
        Log(LogLevel::Error, "'%s' command failed to write output file '%s'", name.c_str(), outputPath.c_str());
        return false;
    case ReplaceResult::Done:
        break;
    }
    Log(LogLevel::Log, "'%s' success", name.c_str());
    return true;
}
