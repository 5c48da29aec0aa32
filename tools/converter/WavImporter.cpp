/*
 * Decodes a sound only to learn whether it is playable; the format check runs after a successful
 * decode, and whichever step fails supplies the reason.
 */
#include "WavImporter.h"

#include "KEngine/Audio/WavFile.h"

namespace kconvert
{
    bool CheckWavSource(const std::vector<uint8_t>& bytes, std::string& error)
    {
        wav::DecodedWav decoded;
        ke::string reason;
        if (!decoded.Decode(bytes.data(), bytes.size(), reason) ||
            wav::PlayableBits(decoded.channels, decoded.format, reason) == 0)
        {
            error = reason.c_str();
            return false;
        }
        return true;
    }
}
