#pragma once
// Incremental MurmurHash2A: begin with a seed, add bytes in any pieces, end.
// The result depends only on the bytes and the seed, not on how they were split.

#include <cstdint>

namespace ke::bx
{
    class HashMurmur2A
    {
    public:
        void begin(uint32_t seed = 0);
        void add(const void* data, int len);
        template <typename T> void add(const T& value) { add(&value, int(sizeof(T))); }
        uint32_t end();

    private:
        void mixTail(const uint8_t*& data, int& len);

        uint32_t m_hash = 0;
        uint32_t m_tail = 0;
        uint32_t m_count = 0;
        uint32_t m_size = 0;
    };
} // namespace ke::bx
