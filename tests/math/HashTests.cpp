/*
 * Pins the Murmur2A hash to stored values and shows that only the seed and the byte sequence
 * matter. HashInOnePiece runs begin, one add and end, and gives the reference that the split and
 * unaligned runs must reproduce.
 */
#include "TestSupport.h"

#include <cstring>
#include <string>

#include "KEngine/Math/Murmur2A.h"

namespace
{
    uint32_t HashInOnePiece(const std::string& text, uint32_t seed)
    {
        ke::bx::HashMurmur2A hash;
        hash.begin(seed);
        hash.add(text.data(), int(text.size()));
        return hash.end();
    }
} // namespace

TEST_CASE("Murmur2A known values", "[math][hash]")
{
    struct Row
    {
        std::string text;
        uint32_t seed;
        uint32_t expected;
    };
    // The lengths 0, 1, 3, 4, 11 and 13 cover input with and without bytes left over after whole
    // four-byte words: 13 is three words and one byte.
    const Row rows[] = {
        {"", 0, 0x0u},
        {"a", 0, 0x0803888bu},
        {"abc", 0, 0x11589f67u},
        {"abcd", 0, 0x5c193c47u},
        {"hello world", 0, 0x9dfc8997u},
        {"hello world", 1234, 0x15351de8u},
        {std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d"), 0x9747b28cu, 0x747095fbu},
    };
    for (const Row& row : rows)
    {
        CAPTURE(row.text, row.seed);
        CHECK(HashInOnePiece(row.text, row.seed) == row.expected);
    }

    // A 32-bit value added as its four little-endian bytes.
    ke::bx::HashMurmur2A hash;
    hash.begin(42);
    hash.add(uint32_t(7));
    CHECK(hash.end() == 0xb1e67013u);
}

TEST_CASE("Murmur2A does not depend on how the bytes are split", "[math][hash]")
{
    const std::string text = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d";
    const uint32_t whole = HashInOnePiece(text, 0x9747b28cu);
    for (size_t first = 0; first <= text.size(); ++first)
    {
        // Both cuts run from 0 to 13 with second never before first, which gives 105 splits. They
        // include empty pieces and cuts inside a four-byte word, where leftover bytes must carry
        // over to the next add.
        for (size_t second = first; second <= text.size(); ++second)
        {
            CAPTURE(first, second);
            ke::bx::HashMurmur2A hash;
            hash.begin(0x9747b28cu);
            hash.add(text.data(), int(first));
            hash.add(text.data() + first, int(second - first));
            hash.add(text.data() + second, int(text.size() - second));
            CHECK(hash.end() == whole);
        }
    }

    // Unaligned input reads the same bytes.
    alignas(8) char buffer[16] = {};
    // The buffer is aligned to 8, so one byte further is sure to be an odd address.
    std::memcpy(buffer + 1, text.data(), text.size());
    ke::bx::HashMurmur2A hash;
    hash.begin(0x9747b28cu);
    hash.add(buffer + 1, int(text.size()));
    CHECK(hash.end() == whole);
}
