/*
 * Measures string interning and LZ4 compression on inputs prepared outside the timed blocks.
 * Interning is timed once with strings that are new to the storage and once with strings it
 * already holds. Compression is timed next to direct LZ4 calls on the same bytes, so the
 * difference shows what the wrapper adds. The benchmark bodies return a value that depends on
 * their work.
 */
#include "KEngine/Compression.h"
#include "KEngine/StringsStorage.h"
#include "TestSupport.h"

#include <lz4.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

TEST_CASE("String interning benchmark", "[!benchmark][strings_storage]")
{
    constexpr int textCount = 1000000;
    std::vector<std::string> texts;
    texts.reserve(textCount);
    for (int i = 0; i < textCount; ++i)
        texts.push_back("name_" + std::to_string(i));

    KELMIR_BENCHMARK("intern 1e6 new short strings, then free them")
    {
        // Empties the storage so that every text below is new, also when the body runs again.
        StringsStorage::FreeAll();
        for (const std::string& text : texts)
            StringsStorage::Get(text.c_str());
        const size_t count = StringsStorage::GetCount();
        StringsStorage::FreeAll();
        return count;
    };

    // Fills the storage outside the timed block, so the benchmark below measures lookups and not
    // insertions.
    for (const std::string& text : texts)
        StringsStorage::Get(text.c_str());
    KELMIR_BENCHMARK("intern 1e6 known short strings")
    {
        // Adding up the returned addresses uses every result, so the lookups cannot be dropped as
        // unused.
        uintptr_t sum = 0;
        for (const std::string& text : texts)
            sum += reinterpret_cast<uintptr_t>(StringsStorage::Get(text.c_str()));
        return sum;
    };
    StringsStorage::FreeAll();
}

namespace
{
    // Text-like bytes that LZ4 compresses to roughly half.
    ke::vector<uint8_t> CompressibleBytes(size_t size)
    {
        std::mt19937 generator(7);
        ke::vector<uint8_t> bytes;
        bytes.reserve(size);
        while (bytes.size() < size)
        {
            // Words such as "48213, " use few distinct characters and share their separators,
            // which gives LZ4 something to shrink. About one in eight ends in a newline.
            const std::string word = std::to_string(generator() % 100000) + (generator() % 8 == 0 ? "\n" : ", ");
            // The size check inside the loop cuts the last word short, so the result has exactly
            // the requested size.
            for (size_t i = 0; i < word.size() && bytes.size() < size; ++i)
                bytes.push_back(static_cast<uint8_t>(word[i]));
        }
        return bytes;
    }
}

TEST_CASE("LZ4 compression benchmark: Compression next to raw LZ4 calls", "[!benchmark][compression]")
{
    constexpr size_t inputBytes = size_t(64) << 20;
    const BinaryBuffer input(CompressibleBytes(inputBytes));
    // LZ4 takes sizes as int; 64 MiB is 67108864 and fits.
    const int inputSize = static_cast<int>(input.GetData().size());
    const char* inputData = reinterpret_cast<const char*>(input.GetData().data());

    BinaryBuffer compressed;
    REQUIRE(Compression::Compress(input, compressed));
    // Leaves out the 8-byte size trailer, which is not part of the LZ4 block.
    const int blockSize = static_cast<int>(compressed.GetData().size() - 8);
    const char* blockData = reinterpret_cast<const char*>(compressed.GetData().data());
    INFO("compressed to " << blockSize << " bytes");
    CHECK(blockSize < inputSize);

    KELMIR_BENCHMARK("Compression::Compress 64 MiB")
    {
        BinaryBuffer output;
        Compression::Compress(input, output);
        return output.GetData().size();
    };
    KELMIR_BENCHMARK("raw LZ4_compress_default 64 MiB")
    {
        const int bound = LZ4_compressBound(inputSize);
        // The bound is the largest size LZ4 can need for this input. The 8 extra bytes match the
        // room for the trailer and are not offered to LZ4.
        std::unique_ptr<char[]> output(new char[static_cast<size_t>(bound) + 8]);
        return LZ4_compress_default(inputData, output.get(), inputSize, bound);
    };
    // The same work as Compression::Compress: the result is handed over in a
    // block of exactly its size, which costs one more allocation and copy.
    KELMIR_BENCHMARK("raw LZ4_compress_default 64 MiB, exact-size result")
    {
        const int bound = LZ4_compressBound(inputSize);
        std::unique_ptr<char[]> output(new char[static_cast<size_t>(bound) + 8]);
        const int compressedSize = LZ4_compress_default(inputData, output.get(), inputSize, bound);
        std::unique_ptr<char[]> exact(new char[static_cast<size_t>(compressedSize) + 8]);
        memcpy(exact.get(), output.get(), static_cast<size_t>(compressedSize) + 8);
        return exact[0];
    };
    KELMIR_BENCHMARK("Compression::Decompress 64 MiB")
    {
        BinaryBuffer output;
        Compression::Decompress(compressed, output);
        return output.GetData().size();
    };
    KELMIR_BENCHMARK("raw LZ4_decompress_safe 64 MiB")
    {
        // new char[] leaves the memory unset, so no time goes into clearing it first.
        std::unique_ptr<char[]> output(new char[inputBytes]);
        // Needs the exact block size: with the trailer included, LZ4 would try to decode those
        // bytes too.
        return LZ4_decompress_safe(blockData, output.get(), blockSize, inputSize);
    };
}
