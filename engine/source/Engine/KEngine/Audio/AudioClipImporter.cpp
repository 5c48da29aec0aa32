/*
 * Turns a .wav file into one AudioClip: the bytes are read into memory, checked and decoded by
 * wav::DecodedWav, then uploaded to an OpenAL buffer. The clip is registered between decoding and
 * upload, so a file that fails to decode adds no object, while a failed upload leaves a clip that
 * knows its duration but has no buffer. When audio is not running the import still succeeds, with
 * the duration alone.
 */
#include "KEngine/Audio/AudioClipImporter.h"

#include <SDL.h>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioSystem.h"
#include "KEngine/Audio/WavFile.h"
#include "KEngine/Logging.h"

static BinaryAssetImporterRegistrator<AudioClipImporter> BinaryAssetImporterRegistrator_AudioClip(AudioClip::TypeOf());

namespace
{
    ke::string_view View(const ke::string& text)
    {
        return ke::string_view(text.c_str(), text.size());
    }

    // The whole stream, closed afterwards; false with the reason when it cannot be read whole.
    bool ReadWhole(SDL_RWops* stream, ke::vector<uint8_t>& bytes, ke::string& reason)
    {
        const Sint64 size = SDL_RWsize(stream);
        bool read = false;
        // A failed size query is negative, so it has to be caught before the cast to unsigned
        // would turn it into a huge size.
        if (size < 0)
            reason = "the file cannot be read";
        else if (uint64_t(size) > wav::maxFileSize)
            reason = FormatString("the file is larger than %zu MiB", wav::maxFileSize >> 20);
        else
        {
            bytes.resize(size_t(size));
            // An empty file counts as read, so that the decoder can report it as empty rather than
            // as unreadable.
            read = size == 0 || SDL_RWread(stream, bytes.data(), 1, size_t(size)) == size_t(size);
            if (!read)
                reason = "the file cannot be read";
        }
        SDL_RWclose(stream);
        return read;
    }

    void LogDecodeError(const AssetDatabase_BinaryImporterHandle& handle, const ke::string& reason)
    {
        handle.LogError("SDL_LoadWAV_IO error");
        handle.LogError(View(reason));
    }

    ALenum ALFormatOf(int channels, int bits)
    {
        // bits is 8 or 16 here, because ImportAll returns before this call when PlayableBits gives
        // 0.
        if (channels == 1)
            return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
        return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    }
}

ke::vector<ke::string> AudioClipImporter::GetListOfAcceptableFileExtentions() const
{
    ke::vector<ke::string> extensions;
    extensions.push_back("wav");
    return extensions;
}

void AudioClipImporter::GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos,
                                             const AssetDatabase_BinaryImporterHandle& handle)
{
    (void)handle;
    outObjectInfos.push_back(ObjectInfo(AudioClip::TypeOf(), "clip"));
}

bool AudioClipImporter::ImportAll(AssetDatabase_BinaryImporterHandle& handle)
{
    SDL_RWops* stream = handle.ReadAssetAsRWops();
    if (stream == nullptr)
    {
        handle.LogError("Failed to create rwops");
        return false;
    }
    ke::vector<uint8_t> bytes;
    ke::string reason;
    wav::DecodedWav decoded;
    if (!ReadWhole(stream, bytes, reason) || !decoded.Decode(bytes.data(), bytes.size(), reason))
    {
        LogDecodeError(handle, reason);
        return false;
    }

    tinystl::shared_ptr<AudioClip> clip = handle.AddAssetNewToLoaded<AudioClip>("clip");
    clip->bufferDuration = decoded.DurationSeconds();
    if (!audioInited)
        return true;

    // Reached only while audio runs, so an import without audio accepts a layout that would be
    // refused here.
    const int bits = wav::PlayableBits(decoded.channels, decoded.format, reason);
    if (bits == 0)
    {
        handle.LogError(View(FormatString("Unsupported sound: %s", reason.c_str())));
        return false;
    }
    ALuint buffer = 0;
    // Clears any earlier error, so that the next check speaks for alGenBuffers alone.
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        handle.LogError("Failed to create an audio buffer");
        return false;
    }
    // A partial last frame is left out: 10 bytes of 16-bit stereo, with 4-byte frames, upload as
    // 8.
    alBufferData(buffer, ALFormatOf(decoded.channels, bits), decoded.samples, ALsizei(decoded.WholeFramesLength()),
                 decoded.frequency);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
    {
        alDeleteBuffers(1, &buffer);
        handle.LogError(View(FormatString("Failed to upload the samples (OpenAL error 0x%x)", unsigned(error))));
        return false;
    }
    // Stored only after a good upload; from here on the clip's destructor releases the buffer.
    clip->buffer = buffer;
    return true;
}
