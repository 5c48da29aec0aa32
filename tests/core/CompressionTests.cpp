/*
 * Tests compression between buffers and in place, using the fact that compressed data is an LZ4
 * block followed by the original size in 8 bytes. Helpers make inputs and read or overwrite that
 * trailer. Valid inputs must come back byte for byte with the cursor at the start. Damaged ones
 * must fail with one error per call and leave both the output buffer and the in-place buffer
 * unchanged.
 */
#include "CaptureSink.h"
#include "KEngine/Compression.h"
#include "TestSupport.h"

#include <cstring>
#include <random>

namespace
{
    ke::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
    {
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        std::mt19937 generator(seed);
        ke::vector<uint8_t> bytes;
        bytes.resize(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(generator());
        return bytes;
    }

    ke::vector<uint8_t> Bytes(const char* text)
    {
        ke::vector<uint8_t> bytes;
        bytes.assign(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + strlen(text));
        return bytes;
    }

    uint64_t Trailer(const ke::vector<uint8_t>& compressed)
    {
        // Puts the last 8 bytes together with the lowest first: 05 01 followed by six zeros gives
        // 0x105, or 261. The data must have at least 8 bytes, or the index wraps around.
        uint64_t size = 0;
        for (size_t i = 0; i < 8; ++i)
            size |= static_cast<uint64_t>(compressed[compressed.size() - 8 + i]) << (8 * i);
        return size;
    }

    void SetTrailer(ke::vector<uint8_t>& compressed, uint64_t size)
    {
        for (size_t i = 0; i < 8; ++i)
            compressed[compressed.size() - 8 + i] = static_cast<uint8_t>(size >> (8 * i));
    }

    bool SameBytes(const ke::vector<uint8_t>& a, const ke::vector<uint8_t>& b)
    {
        // The empty case is decided before memcmp, which must not be given a null pointer even for
        // zero bytes.
        return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size()) == 0);
    }

    BinaryBuffer CompressedOf(const ke::vector<uint8_t>& bytes)
    {
        BinaryBuffer compressed;
        REQUIRE(Compression::Compress(BinaryBuffer(ke::vector<uint8_t>(bytes)), compressed));
        return compressed;
    }
}

TEST_CASE("Compression round-trips and ends with the size trailer", "[compression]")
{
    ke::vector<uint8_t> zeros;
    zeros.resize(1 << 20);
    // Covers no data, a single byte, repeated text, random bytes that LZ4 cannot shrink, and zeros
    // that shrink very far.
    const ke::vector<uint8_t> inputs[] = {
        ke::vector<uint8_t>(), Bytes("x"), Bytes("the same words, the same words, the same words"),
        RandomBytes(1 << 20, 1), zeros,
    };
    for (const ke::vector<uint8_t>& input : inputs)
    {
        INFO("input of " << input.size() << " bytes");
        const BinaryBuffer compressed = CompressedOf(input);
        // Holds for empty input too: a block is written before the trailer, so the result is more
        // than the 8 bytes alone.
        CHECK(compressed.GetData().size() > 8);
        CHECK(Trailer(compressed.GetData()) == input.size());
        CHECK(compressed.GetReadOffset() == 0);

        BinaryBuffer restored;
        REQUIRE(Compression::Decompress(compressed, restored));
        CHECK(SameBytes(restored.GetData(), input));
        CHECK(restored.GetReadOffset() == 0);
    }
}

TEST_CASE("In-place compression replaces the bytes and rewinds the cursor", "[compression]")
{
    const ke::vector<uint8_t> original = RandomBytes(5000, 2);
    BinaryBuffer buffer{ke::vector<uint8_t>(original)};
    uint32_t skipped = 0;
    // Moves the cursor to 4 first. The trailer must still say 5000, which shows that the whole
    // buffer is compressed and not just the unread part.
    buffer.Read(skipped);

    REQUIRE(Compression::Compress(buffer));
    CHECK(buffer.GetReadOffset() == 0);
    CHECK(Trailer(buffer.GetData()) == original.size());
    buffer.Read(skipped);
    REQUIRE(Compression::Decompress(buffer));
    CHECK(buffer.GetReadOffset() == 0);
    CHECK(SameBytes(buffer.GetData(), original));
}

TEST_CASE("Corrupt compressed buffers fail and leave every buffer as it was", "[compression]")
{
    const ke::vector<uint8_t> original = Bytes("some text that compresses: abcabcabcabcabcabcabcabcabcabc");
    const ke::vector<uint8_t> good = CompressedOf(original).GetData();

    ke::vector<uint8_t> truncated = good;
    // Cuts 7 bytes out of the block, at indexes 3 to 9, while the trailer at the end stays
    // correct.
    truncated.erase(truncated.begin() + 3, truncated.begin() + 10);

    ke::vector<uint8_t> overPromising = good;
    // The block is intact here and in the next case, but the trailer is 10 too high and then 1 too
    // low. A result of any other size than promised has to count as a failure.
    SetTrailer(overPromising, original.size() + 10);

    ke::vector<uint8_t> underPromising = good;
    SetTrailer(underPromising, original.size() - 1);

    ke::vector<uint8_t> hugeTrailer = good;
    SetTrailer(hugeTrailer, ~uint64_t(0));

    ke::vector<uint8_t> beyondLz4Ratio = good;
    // An LZ4 block byte can stand for at most about 255 output bytes. A 50-byte block with this
    // trailer would claim 13750 bytes, more than it could ever produce.
    SetTrailer(beyondLz4Ratio, (good.size() - 8) * 255 + 1000);

    ke::vector<uint8_t> malformed = good;
    // A first byte of 0xFF announces a literal run of 15 plus extension bytes, and the next two
    // add 255 each. That makes at least 525 literals, far more than the block holds.
    malformed[0] = 0xFF;
    malformed[1] = 0xFF;
    malformed[2] = 0xFF;

    const ke::vector<uint8_t> cases[] = {
        truncated, overPromising, underPromising, hugeTrailer, beyondLz4Ratio, malformed,
        Bytes("1234567"), ke::vector<uint8_t>(),
    };
    int index = 0;
    for (const ke::vector<uint8_t>& corrupt : cases)
    {
        INFO("case " << index++);
        CaptureSink sink;
        BinaryBuffer output{Bytes("untouched")};
        CHECK_FALSE(Compression::Decompress(BinaryBuffer(ke::vector<uint8_t>(corrupt)), output));
        CHECK(SameBytes(output.GetData(), Bytes("untouched")));

        BinaryBuffer inPlace{ke::vector<uint8_t>(corrupt)};
        uint8_t skipped = 0;
        // Moves the cursor off the start where there is data, so that a rewind on failure would be
        // seen. The position is saved afterwards because the read fails for the empty case.
        inPlace.Read(skipped);
        const size_t cursor = inPlace.GetReadOffset();
        CHECK_FALSE(Compression::Decompress(inPlace));
        CHECK(SameBytes(inPlace.GetData(), corrupt));
        CHECK(inPlace.GetReadOffset() == cursor);

        // One message comes from the call with a separate output and one from the in-place call.
        REQUIRE(sink.messages.size() == 2);
        CHECK(sink.Contains(LogLevel::Error, "Failed to decompress data"));
        CHECK(sink.messages[1].text == "Failed to decompress data");
    }
}
