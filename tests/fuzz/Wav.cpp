// Sound files as the clip importer reads them: the chunk check, SDL's decoding, then the figures
// the importer takes from the samples (length in whole frames, duration, playable layout).
#include <cstdint>
#include <cstdlib>

#include "KEngine/Audio/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wav::DecodedWav decoded;
    ke::string reason;
    const bool structureValid = wav::CheckStructure(data, size).empty();
    if (!decoded.Decode(data, size, reason))
        return 0;
    if (!structureValid || decoded.samples == nullptr || decoded.WholeFramesLength() > decoded.length ||
        decoded.WholeFramesLength() == 0)
        abort();  // decoded what the check refused, or kept no whole frame
    (void)decoded.DurationSeconds();
    const int bits = wav::PlayableBits(decoded.channels, decoded.format, reason);
    if (bits != 0)
    {
        // Touch every byte the importer would upload.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < decoded.WholeFramesLength(); ++i)
            sum += decoded.samples[i];
        volatile uint32_t sink = sum;
        (void)sink;
    }
    return 0;
}
