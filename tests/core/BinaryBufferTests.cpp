/*
 * Checks how BinaryBuffer turns strings and plain values into bytes and back through one read
 * cursor. Most cases build a buffer, either by writing or from raw bytes, then read it in the same
 * order and compare values, cursor position and bytes left. Further cases feed in data that is too
 * short or has an impossible length and expect cleared outputs and a failure flag that stays set.
 * The last case follows the bytes and the cursor through a move and a release.
 */
#include "KEngine/BinaryBuffer.h"
#include "TestSupport.h"

#include <string>

namespace
{
    template<typename T>
    void WriteValue(BinaryBuffer& buffer, const T& value)
    {
        // Copies the bytes of the object as they lie in memory, so T has to be a plain value
        // without pointers or padding that matter.
        buffer.Write(reinterpret_cast<const uint8_t*>(&value), sizeof(value));
    }
}

TEST_CASE("Strings round-trip as a 32-bit length and their bytes", "[binary_buffer]")
{
    BinaryBuffer buffer;
    buffer.Write(ke::string("ab"));
    buffer.Write(ke::string());
    buffer.Write(ke::string("a string longer than the inline buffer"));
    // "ab" takes 4 length bytes plus 2 characters, the empty string just its 4 length bytes, and
    // the last one 4 + 38. No terminator is stored.
    REQUIRE(buffer.GetData().size() == 6 + 4 + 4 + 38);
    CHECK(buffer.GetData()[0] == 2);
    CHECK(buffer.GetData()[3] == 0);
    CHECK(buffer.GetData()[4] == 'a');

    // The targets start with text so that a read which appends, or skips an empty string, would
    // show.
    ke::string first("previous");
    ke::string second("previous");
    ke::string third;
    CHECK(buffer.Read(first));
    CHECK(buffer.Read(second));
    CHECK(buffer.Read(third));
    CHECK(std::string(first.c_str()) == "ab");
    CHECK(second.empty());
    CHECK(std::string(third.c_str()) == "a string longer than the inline buffer");
    CHECK(buffer.GetSizeToReadLeft() == 0);
    CHECK(buffer.GetReadOffset() == buffer.GetData().size());
    CHECK_FALSE(buffer.IsReadFailed());
}

TEST_CASE("Values are read back from little-endian bytes at the cursor", "[binary_buffer]")
{
    ke::vector<uint8_t> bytes;
    // 2A 00 00 00 is 42 with the low byte first, and 00 00 C0 3F is 0x3FC00000, the float 1.5.
    const uint8_t raw[] = {0x2A, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F, 1, 2, 3, 4};
    bytes.assign(raw, raw + sizeof(raw));
    BinaryBuffer buffer(static_cast<ke::vector<uint8_t>&&>(bytes));
    CHECK(buffer.GetSizeToReadLeft() == 12);

    int number = 0;
    float real = 0.0f;
    CHECK(buffer.Read(number));
    CHECK(buffer.Read(real));
    CHECK(number == 42);
    CHECK(real == 1.5f);
    CHECK(buffer.GetReadOffset() == 8);

    uint8_t rest[4] = {};
    CHECK(buffer.Read(rest, sizeof(rest)));
    CHECK(rest[3] == 4);
    CHECK(buffer.GetSizeToReadLeft() == 0);
}

TEST_CASE("Reads past the end fail, zero-fill and stay failed", "[binary_buffer]")
{
    SECTION("a value cut short")
    {
        BinaryBuffer buffer;
        // Two bytes are present where the read wants four. The failed read uses them up and sets
        // the value to 0 instead of leaving -1.
        WriteValue(buffer, uint16_t(7));
        int32_t value = -1;
        CHECK_FALSE(buffer.Read(value));
        CHECK(value == 0);
        CHECK(buffer.GetSizeToReadLeft() == 0);
        CHECK(buffer.IsReadFailed());

        // Later reads of nothing still report the earlier failure.
        uint8_t none = 0;
        CHECK(buffer.Read(&none, 0));
        CHECK(buffer.IsReadFailed());
    }
    SECTION("string lengths that the data cannot hold")
    {
        // Four bytes follow the length, so 5 is the smallest length that fails. The negative ones
        // would become huge if taken as unsigned sizes.
        const int32_t lengths[] = {-1, INT32_MIN, 5, INT32_MAX};
        for (int32_t length : lengths)
        {
            INFO("length " << length);
            BinaryBuffer buffer;
            WriteValue(buffer, length);
            buffer.Write(reinterpret_cast<const uint8_t*>("abcd"), 4);
            ke::string text("kept?");
            CHECK_FALSE(buffer.Read(text));
            CHECK(text.empty());
            CHECK(buffer.IsReadFailed());
            CHECK(buffer.GetSizeToReadLeft() == 0);
        }
    }
    SECTION("a string without its length")
    {
        BinaryBuffer buffer;
        // Two bytes cannot fill the 4-byte length, so the read fails before any characters are
        // considered.
        buffer.Write(reinterpret_cast<const uint8_t*>("ab"), 2);
        ke::string text("kept?");
        CHECK_FALSE(buffer.Read(text));
        CHECK(text.empty());
        CHECK(buffer.IsReadFailed());
    }
}

TEST_CASE("Moving and releasing a buffer hands over bytes and cursor", "[binary_buffer]")
{
    BinaryBuffer source;
    WriteValue(source, int32_t(1));
    WriteValue(source, int32_t(2));
    int32_t first = 0;
    // Moves the cursor to 4, so the move below has a position other than zero to carry over.
    source.Read(first);

    BinaryBuffer target;
    target = static_cast<BinaryBuffer&&>(source);
    CHECK(target.GetReadOffset() == 4);
    CHECK(target.GetData().size() == 8);
    CHECK(source.GetData().empty());
    CHECK(source.GetReadOffset() == 0);

    const ke::vector<uint8_t> released = target.ReleaseData();
    CHECK(released.size() == 8);
    CHECK(target.GetData().empty());
    CHECK(target.GetSizeToReadLeft() == 0);
}
