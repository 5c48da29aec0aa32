/*
 * Compresses and decompresses byte buffers with LZ4 and runs the same transforms from file to file
 * as a command. Compressed data is one LZ4 block followed by an eight-byte trailer holding the
 * original size, which Decompress reads first to size its output. The two-buffer functions do the
 * work, the in-place overloads wrap them through TransformInPlace, and RunFileCommand puts file
 * reading and replacing around those. A failed transform logs, returns false and leaves the
 * destination buffer as it was.
 */
#include "KEngine/Compression.h"

#include "KEngine/Logging.h"
#include "native_file/NativeFiles.h"
#include "KEngine/Profiler.h"
#include "KEngine/Types/String.h"

#include <lz4.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
    // A raw LZ4 block does not record its decompressed size, so the size has to be stored beside
    // it.
    constexpr size_t sizeTrailerBytes = 8;
    // LZ4 cannot expand one input byte into more than 255 output bytes.
    constexpr uint64_t maxExpansionRatio = 255;
    constexpr uint64_t expansionSlack = 16;

    void WriteSizeTrailer(uint8_t* at, uint64_t size)
    {
        // Shifting out the lowest byte first gives the same layout on every machine: 300 becomes
        // 44, 1 and six zeros.
        for (size_t i = 0; i < sizeTrailerBytes; ++i)
            at[i] = static_cast<uint8_t>(size >> (8 * i));
    }

    uint64_t ReadSizeTrailer(const uint8_t* at)
    {
        uint64_t size = 0;
        // The cast comes before the shift because a byte promotes only to int, too narrow for
        // shifts of 32 and more.
        for (size_t i = 0; i < sizeTrailerBytes; ++i)
            size |= static_cast<uint64_t>(at[i]) << (8 * i);
        return size;
    }

    // The size a block of blockBytes can really decompress to.
    bool IsPlausibleDecompressedSize(uint64_t size, size_t blockBytes)
    {
        // The INT_MAX limit comes from LZ4's interface, which takes the output capacity as an int.
        return size <= static_cast<uint64_t>(INT_MAX) &&
               size <= static_cast<uint64_t>(blockBytes) * maxExpansionRatio + expansionSlack;
    }

    bool TransformInPlace(BinaryBuffer& buffer, bool (*transform)(const BinaryBuffer&, BinaryBuffer&))
    {
        // A separate result lets the transform read its input while writing, and a failure leaves
        // the caller's buffer unchanged.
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
    // The size is checked before it is narrowed to int. Oversized input gets a bound of 0 and
    // shares the error branch below; empty input has a positive bound and is compressed normally.
    const int bound = input.size() <= static_cast<size_t>(LZ4_MAX_INPUT_SIZE)
                          ? LZ4_compressBound(static_cast<int>(input.size()))
                          : 0;
    if (bound <= 0)
    {
        Log(LogLevel::Error, "Failed to compress data");
        return false;
    }

    ke::vector<uint8_t> output;
    // The bound is LZ4's worst case, so even data that does not compress fits, with room left for
    // the trailer.
    output.resize_no_init(static_cast<size_t>(bound) + sizeTrailerBytes);
    const int compressedBytes = LZ4_compress_default(reinterpret_cast<const char*>(input.data()),
                                                     reinterpret_cast<char*>(output.data()),
                                                     static_cast<int>(input.size()), bound);
    if (compressedBytes <= 0)
    {
        Log(LogLevel::Error, "Failed to compress data");
        return false;
    }

    // The trailer follows the bytes really produced, not the worst case: 1000 bytes compressed to
    // 200 give 208, with the trailer at offset 200. Decompress finds it by counting back from the
    // end.
    const size_t outputBytes = static_cast<size_t>(compressedBytes) + sizeTrailerBytes;
    output.resize_no_init(outputBytes);
    output.shrink_to_fit();
    // Written after the shrink, which may move the storage, so the address is taken afresh.
    WriteSizeTrailer(output.data() + compressedBytes, input.size());
    // The destination is assigned only once the input is no longer needed, so both parameters may
    // name the same buffer.
    to = BinaryBuffer(static_cast<ke::vector<uint8_t>&&>(output));
    return true;
}

bool Compression::Decompress(const BinaryBuffer& from, BinaryBuffer& to)
{
    KPROFILE_FUNCTION();
    const ke::vector<uint8_t>& input = from.GetData();
    // The first test guards the subtraction, which would wrap for inputs shorter than the trailer.
    if (input.size() < sizeTrailerBytes || input.size() - sizeTrailerBytes > static_cast<size_t>(INT_MAX))
    {
        Log(LogLevel::Error, "Failed to decompress data");
        return false;
    }

    const size_t blockBytes = input.size() - sizeTrailerBytes;
    const uint64_t size = ReadSizeTrailer(input.data() + blockBytes);
    // The stored size is part of the input, so it is bounded before memory is allocated for it. A
    // 100-byte block can claim at most 100 * 255 + 16 = 25516 bytes.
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
    // A result shorter than the stored size is an error too; otherwise the end of the output would
    // hold bytes that were never written.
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
    // The parameter type of TransformInPlace selects the two-buffer overload, so this does not
    // call itself.
    return TransformInPlace(buffer, &Compression::Compress);
}

bool Compression::Decompress(BinaryBuffer& buffer)
{
    return TransformInPlace(buffer, &Compression::Decompress);
}

namespace
{
    bool IsSameFile(const char* a, const char* b)
    {
        // Equal text matches even when no such file exists. Device and inode numbers then catch
        // other spellings and links to one file; if either path cannot be examined, as with an
        // output not yet created, the two count as different.
        if (strcmp(a, b) == 0)
            return true;
        struct stat statA;
        struct stat statB;
        return stat(a, &statA) == 0 && stat(b, &statB) == 0 && statA.st_dev == statB.st_dev &&
               statA.st_ino == statB.st_ino;
    }
}

bool Compression::RunFileCommand(ke::string_view commandName, const ke::vector<ke::string_view>& arguments)
{
    KPROFILE_FUNCTION();
    // Views need not end in a NUL, which the log's %s and the file functions taking C strings
    // require, so the name and both paths are copied.
    const ke::string name(commandName.data(), commandName.size());
    // Every other command name compresses.
    const bool isDecompress = commandName == ke::string_view("decompress");
    // Arguments after the second are ignored.
    if (arguments.size() < 2)
    {
        Log(LogLevel::Error, "'%s' command expected at least 2 arguments (got %d)", name.c_str(),
            static_cast<int>(arguments.size()));
        return false;
    }

    const ke::string inputPath(arguments[0].data(), arguments[0].size());
    const ke::string outputPath(arguments[1].data(), arguments[1].size());
    // Without this test the result would replace the source file.
    if (IsSameFile(inputPath.c_str(), outputPath.c_str()))
    {
        Log(LogLevel::Error, "'%s' command input and output are the same file '%s'", name.c_str(), inputPath.c_str());
        return false;
    }

    BinaryBuffer buffer;
    {
        ke::vector<uint8_t> bytes;
        switch (native_file::ReadRegular(inputPath.c_str(), bytes))
        {
        case native_file::ReadStatus::Missing:
            Log(LogLevel::Error, "'%s' command input file '%s' not found", name.c_str(), inputPath.c_str());
            return false;
        case native_file::ReadStatus::NotAFile:
        case native_file::ReadStatus::Failed:
            Log(LogLevel::Error, "'%s' command error while reading input file '%s'", name.c_str(), inputPath.c_str());
            return false;
        case native_file::ReadStatus::Read:
            break;
        }
        buffer = BinaryBuffer(static_cast<ke::vector<uint8_t>&&>(bytes));
    }

    const bool transformed = isDecompress ? Decompress(buffer) : Compress(buffer);
    if (!transformed)
    {
        Log(LogLevel::Error, "'%s' command failed to %s buffer", name.c_str(), name.c_str());
        return false;
    }

    const ke::vector<uint8_t>& result = buffer.GetData();
    // Reached only after a successful transform, so a missing input or corrupt data leaves an
    // existing output file alone.
    switch (native_file::Replace(outputPath.c_str(), result.data(), result.size()))
    {
    case native_file::ReplaceStatus::OpenFailed:
        Log(LogLevel::Error, "'%s' command failed to open output file '%s'", name.c_str(), outputPath.c_str());
        return false;
    case native_file::ReplaceStatus::WriteFailed:
    case native_file::ReplaceStatus::RenameFailed:
        Log(LogLevel::Error, "'%s' command failed to write output file '%s'", name.c_str(), outputPath.c_str());
        return false;
    case native_file::ReplaceStatus::Done:
        break;
    }
    Log(LogLevel::Log, "'%s' success", name.c_str());
    return true;
}
