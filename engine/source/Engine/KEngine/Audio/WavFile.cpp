/*
 * Checks and decodes RIFF WAVE data held in memory. Decode first lets CheckStructure walk the
 * chunk list, so SDL is given only data whose chunks fit inside the file, then keeps SDL's samples
 * and layout until Release. The size helpers count in whole frames, a frame being one sample for
 * each channel. PlayableBits is a separate step, so a file can decode well and still have a layout
 * that is not played.
 */
#include "KEngine/Audio/WavFile.h"

#include <string.h>
#include <SDL.h>
#include "KEngine/Logging.h"

namespace wav
{
    namespace
    {
        uint32_t ReadLE32(const uint8_t* p)
        {
            // Each byte is widened before its shift, so a high top byte does not run into the sign
            // of an int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }

        uint16_t ReadLE16(const uint8_t* p)
        {
            return uint16_t(p[0] | p[1] << 8);
        }

        // The four-character chunk id with anything unprintable shown as '?'.
        void PrintableId(const uint8_t* id, char out[5])
        {
            for (int i = 0; i < 4; ++i)
                out[i] = id[i] >= 0x20 && id[i] < 0x7f ? char(id[i]) : '?';
            out[4] = '\0';
        }

        ke::string CheckFormatChunk(const uint8_t* chunk, uint32_t size)
        {
            // Comes first because the fields read below reach up to byte 14 of the chunk.
            if (size < 16)
                return FormatString("the 'fmt ' chunk is too short (%u bytes)", size);
            if (ReadLE16(chunk + 2) == 0)
                return "the format has no channels";
            if (ReadLE32(chunk + 4) == 0)
                return "the sample rate is 0";
            if (ReadLE16(chunk + 12) == 0)
                return "the block size is 0";
            return {};
        }
    }

    ke::string CheckStructure(const uint8_t* data, size_t size)
    {
        if (size == 0)
            return "the file is empty";
        if (size > maxFileSize)
            return FormatString("the file is larger than %zu MiB", maxFileSize >> 20);
        // The size test stands first, so that both comparisons stay inside the data.
        if (size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0)
            return "not a RIFF WAVE file";

        bool hasFormat = false;
        bool hasData = false;
        // Steps over the 12-byte RIFF header. The size declared there is not used; the real size
        // bounds the walk.
        size_t offset = 12;
        // Fewer than eight trailing bytes (a missing pad byte, writer slack) hold no chunk.
        while (size - offset >= 8)
        {
            const uint8_t* id = data + offset;
            const uint32_t chunkSize = ReadLE32(data + offset + 4);
            offset += 8;
            // Compared with the bytes left rather than as offset + chunkSize, a sum that could
            // wrap where size_t has 32 bits. offset never exceeds size, so the subtraction cannot
            // wrap.
            if (chunkSize > size - offset)
            {
                char name[5];
                PrintableId(id, name);
                return FormatString("truncated: the '%s' chunk declares %u bytes, %zu remain", name, chunkSize, size - offset);
            }
            // Only the first 'fmt ' chunk is checked; later ones are stepped over like unknown
            // chunks.
            if (!hasFormat && memcmp(id, "fmt ", 4) == 0)
            {
                ke::string reason = CheckFormatChunk(data + offset, chunkSize);
                if (!reason.empty())
                    return reason;
                hasFormat = true;
            }
            else if (!hasData && memcmp(id, "data", 4) == 0)
            {
                if (chunkSize == 0)
                    return "the 'data' chunk holds no samples";
                hasData = true;
            }
            // Chunks are padded to even sizes; the last one may lack its pad byte.
            const size_t next = size_t(chunkSize) + (chunkSize & 1u);
            // A 5-byte chunk moves offset on by 6. A step that would reach or pass the end sets
            // offset to size, which ends the loop and keeps size - offset from wrapping.
            offset = next < size - offset ? offset + next : size;
        }
        if (!hasFormat)
            return "no 'fmt ' chunk";
        if (!hasData)
            return "no 'data' chunk";
        return {};
    }

    DecodedWav::~DecodedWav()
    {
        Release();
    }

    void DecodedWav::Release()
    {
        if (samples != nullptr)
            SDL_FreeWAV(samples);
        samples = nullptr;
        length = 0;
        format = 0;
        channels = 0;
        frequency = 0;
    }

    bool DecodedWav::Decode(const uint8_t* data, size_t size, ke::string& error)
    {
        // Frees the samples of an earlier call, so one object can decode repeatedly and holds
        // nothing after a failure.
        Release();
        error = CheckStructure(data, size);
        if (!error.empty())
            return false;
        SDL_RWops* stream = SDL_RWFromConstMem(data, int(size));
        SDL_AudioSpec decodedLayout;
        Uint8* decoded = nullptr;
        Uint32 decodedLength = 0;
        // The stream is closed by SDL, whatever the outcome.
        if (stream == nullptr || SDL_LoadWAV_RW(stream, 1, &decodedLayout, &decoded, &decodedLength) == nullptr)
        {
            error = SDL_GetError();
            return false;
        }
        // Taken over before the frame check, so that Release can free the samples if the check
        // fails.
        samples = decoded;
        length = decodedLength;
        format = decodedLayout.format;
        channels = decodedLayout.channels;
        frequency = decodedLayout.freq;
        if (WholeFramesLength() == 0)
        {
            Release();
            error = "the file holds no whole sample frame";
            return false;
        }
        return true;
    }

    uint32_t DecodedWav::FrameSize() const
    {
        // 16-bit stereo gives 16 / 8 * 2 = 4 bytes. After Release the result is 0, so callers test
        // for 0 before dividing by it.
        return uint32_t(SDL_AUDIO_BITSIZE(format) / 8) * uint32_t(channels);
    }

    uint32_t DecodedWav::WholeFramesLength() const
    {
        const uint32_t frame = FrameSize();
        // 13 bytes with 4-byte frames give 13 - 1 = 12.
        return frame == 0 ? 0 : length - length % frame;
    }

    float DecodedWav::DurationSeconds() const
    {
        const uint32_t frame = FrameSize();
        if (frame == 0 || frequency <= 0)
            return 0.0f;
        // The integer division drops a partial frame. 88200 bytes of 16-bit mono are 44100 frames,
        // which at 44100 Hz last 1 second.
        return float(double(length / frame) / double(frequency));
    }

    int PlayableBits(int channels, uint16_t format, ke::string& reason)
    {
        if (channels != 1 && channels != 2)
        {
            reason = FormatString("%d channels; only mono and stereo sounds play", channels);
            return 0;
        }
        // The 8-bit test comes first: it takes unsigned and signed 8-bit samples.
        if ((SDL_AUDIO_BITSIZE(format) & 8) != 0)
            return 8;
        // Both the sign flag and the 16-bit size must be present: unsigned 16-bit samples lack the
        // first, 32-bit samples the second.
        if ((format & AUDIO_S16LSB) == AUDIO_S16LSB)
            return 16;
        reason = FormatString("%d-bit %s samples; only 8-bit and signed 16-bit samples play", int(SDL_AUDIO_BITSIZE(format)),
                              SDL_AUDIO_ISFLOAT(format) ? "float" : "integer");
        return 0;
    }
}
