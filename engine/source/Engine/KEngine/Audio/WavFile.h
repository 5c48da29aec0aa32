#pragma once
// Sounds in RIFF WAVE files: a bounds-checked walk over the file's chunks, decoding through SDL's
// WAV loader, and the sample layouts the engine plays (mono or stereo, 8-bit or signed 16-bit).
// Shared by the engine's clip importer and the converter's check of sound sources.

#include <stddef.h>
#include <stdint.h>
#include "KEngine/Types/String.h"

namespace wav
{
    constexpr size_t maxFileSize = size_t(512) << 20;

    // Empty when the bytes hold a whole RIFF WAVE file: a format chunk with channels, a sample rate
    // and a block size, a data chunk with samples, and every chunk inside the file. Otherwise the
    // reason, e.g. "the file is empty" or "truncated: ...".
    ke::string CheckStructure(const uint8_t* data, size_t size);

    // Samples decoded by SDL, in SDL's sample format; released with the object.
    class DecodedWav
    {
    public:
        uint8_t* samples = nullptr;
        uint32_t length = 0;  // bytes
        uint16_t format = 0;  // SDL_AudioFormat
        int channels = 0;
        int frequency = 0;

        DecodedWav() = default;
        DecodedWav(const DecodedWav&) = delete;
        DecodedWav& operator=(const DecodedWav&) = delete;
        ~DecodedWav();

        // Checks the structure, then decodes; false with the reason (CheckStructure's, SDL's error
        // text, or no whole sample frame decoded) in `error`, the object then empty.
        bool Decode(const uint8_t* data, size_t size, ke::string& error);
        // Bytes of one sample frame (every channel); 0 when empty.
        uint32_t FrameSize() const;
        // The length cut down to whole frames.
        uint32_t WholeFramesLength() const;
        float DurationSeconds() const;

    private:
        void Release();
    };

    // 8 or 16 for a layout the engine plays: 1 or 2 channels of 8-bit (either sign) or signed 16-bit
    // samples. 0 otherwise, with the reason.
    int PlayableBits(int channels, uint16_t format, ke::string& reason);
}
