#pragma once
// A small deterministic generator, so that random tests repeat exactly.

#include <cstddef>
#include <cstdint>

namespace kyaml::test
{
    class TestRandom
    {
    public:
        explicit TestRandom(uint64_t seed) : m_state(seed) {}

        // A number in [0, range); range must not be 0.
        size_t operator()(size_t range)
        {
            m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
            return size_t((m_state >> 33) % range);
        }

    private:
        uint64_t m_state;
    };
}
