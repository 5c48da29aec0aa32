/*
 * Hashes a byte stream as 32-bit words, keeping up to three leftover bytes in m_tail between add
 * calls so that piece boundaries leave no trace. Call begin, then add as often as needed, then
 * end. Since end alters m_hash, begin must run again before the next hash.
 */
#include "KEngine/Math/Murmur2A.h"

#include <cstring>

namespace ke::bx
{
    namespace
    {
        constexpr uint32_t kMultiplier = 0x5bd1e995;
        constexpr int kShift = 24;

        void mix(uint32_t& hash, uint32_t k)
        {
            k *= kMultiplier;
            k ^= k >> kShift;
            k *= kMultiplier;
            hash *= kMultiplier;
            hash ^= k;
        }
    } // namespace

    void HashMurmur2A::begin(uint32_t seed)
    {
        m_hash = seed;
        m_tail = 0;
        m_count = 0;
        m_size = 0;
    }

    void HashMurmur2A::add(const void* data, int len)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // Counted first because mixTail lowers len. When 3 bytes are added and then 6, the first
        // of the 6 completes the pending word, four are mixed directly and one waits in the tail.
        m_size += uint32_t(len);
        mixTail(bytes, len);
        while (len >= 4)
        {
            uint32_t k;
            std::memcpy(&k, bytes, sizeof(k));
            mix(m_hash, k);
            bytes += 4;
            len -= 4;
        }
        mixTail(bytes, len);
    }

    uint32_t HashMurmur2A::end()
    {
        mix(m_hash, m_tail);
        mix(m_hash, m_size);
        m_hash ^= m_hash >> 13;
        m_hash *= kMultiplier;
        m_hash ^= m_hash >> 15;
        return m_hash;
    }

    // Collects bytes into the tail word while a word is partly filled or fewer
    // than four bytes remain.
    void HashMurmur2A::mixTail(const uint8_t*& data, int& len)
    {
        while (len > 0 && (len < 4 || m_count != 0))
        {
            // The first byte goes lowest, matching the words memcpy reads on a little-endian
            // machine.
            m_tail |= uint32_t(*data++) << (m_count * 8);
            ++m_count;
            --len;
            if (m_count == 4)
            {
                mix(m_hash, m_tail);
                m_tail = 0;
                m_count = 0;
            }
        }
    }
} // namespace ke::bx
