/*
 * Supplies the audio tests with OpenAL devices that render into memory, clips made from samples
 * and a temporary asset tree. The output functions return settings for AudioSystemInternal;
 * LoopbackAudio starts the system with the loopback one, and its Render pulls the mixed frames
 * that Rendered then measures. MakeClip and MakeTone need a running LoopbackAudio, because they
 * create OpenAL buffers. AssetTree wipes its folder under ScratchRoot when created and again when
 * destroyed, so one tree at a time may use it.
 */
#include "AudioTestSupport.h"

#include <math.h>
#include <unistd.h>
#include <AL/alext.h>
#include <filesystem>
#include <fstream>
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "WavFixtures.h"

namespace audio_test
{
    namespace
    {
        // Remembers the latest result of OpenLoopback without owning it. It is not cleared on
        // closing, so it may name a closed device.
        ALCdevice* lastOpened = nullptr;

        // Pairs of key and value, ended by 0. Stereo 16-bit output matches the two samples per
        // frame that Render allocates.
        const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                             ALC_FREQUENCY, deviceRate, 0};

        ALCdevice* OpenLoopback()
        {
            auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            lastOpened = open != nullptr ? open(nullptr) : nullptr;
            return lastOpened;
        }

        ALCdevice* OpenNothing()
        {
            return nullptr;
        }
    }

    // Root mean square of one channel over the frames from first up to, but not including, last.
    // The end is clamped to the recording and an empty range gives 0. The values 3 and -3 give
    // sqrt(18 / 2) = 3.
    double Rendered::Rms(int channel, size_t first, size_t last) const
    {
        last = last < Frames() ? last : Frames();
        if (first >= last)
            return 0.0;
        double sum = 0.0;
        for (size_t f = first; f < last; ++f)
        {
            // Channels are interleaved: frame 5 of channel 1 is sample 11.
            const double v = samples[f * 2 + size_t(channel)];
            sum += v * v;
        }
        return sqrt(sum / double(last - first));
    }

    // Scans from the end and returns one past the last frame in which either channel exceeds the
    // threshold: 10 if that is frame 9, and 0 if all is quiet. Counting f down to 1 keeps the
    // unsigned index from wrapping.
    size_t Rendered::AudibleEnd(int threshold) const
    {
        for (size_t f = Frames(); f > 0; --f)
        {
            if (abs(samples[(f - 1) * 2]) > threshold || abs(samples[(f - 1) * 2 + 1]) > threshold)
                return f;
        }
        return 0;
    }

    AudioOutput LoopbackOutput()
    {
        AudioOutput output;
        output.openDevice = &OpenLoopback;
        output.contextAttributes = loopbackAttributes;
        return output;
    }

    AudioOutput MissingDeviceOutput()
    {
        AudioOutput output;
        output.openDevice = &OpenNothing;
        return output;
    }

    AudioOutput ContextlessOutput()
    {
        AudioOutput output;
        // The loopback device opens, but without format attributes no context can be created on
        // it, which gives the failure wanted here.
        output.openDevice = &OpenLoopback;
        return output;
    }

    ALCdevice* LastOpenedDevice()
    {
        return lastOpened;
    }

    LoopbackAudio::LoopbackAudio()
    {
        AudioSystemInternal::SetOutput(LoopbackOutput());
        started = internal.Init() && audioInited;
        // Restored before the REQUIRE, which throws on failure; the destructor does not run for an
        // object whose constructor threw.
        AudioSystemInternal::SetOutput(AudioOutput::Default());
        REQUIRE(started);
    }

    LoopbackAudio::~LoopbackAudio()
    {
        // The sources go first, while the context they belong to still exists.
        system.Term();
        internal.Term();
    }

    Rendered LoopbackAudio::Render(size_t frames)
    {
        static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        Rendered out;
        // The samples start at zero, so a missing function or device gives silence of the full
        // length.
        out.samples.resize(frames * 2);
        if (render != nullptr && internal.device != nullptr)
            render(internal.device, out.samples.data(), ALCsizei(frames));
        return out;
    }

    tinystl::shared_ptr<AudioClip> MakeClip(const std::vector<uint8_t>& pcm16, int channels)
    {
        tinystl::shared_ptr<AudioClip> clip = tinystl::make_shared<AudioClip>();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm16.data(), ALsizei(pcm16.size()),
                     deviceRate);
        REQUIRE(alGetError() == AL_NO_ERROR);
        clip->buffer = buffer;
        // Two bytes per sample and channel: 8820 bytes of stereo are 8820 / 4 = 2205 frames,
        // divided by the rate for seconds.
        clip->bufferDuration = float(pcm16.size() / size_t(2 * channels)) / float(deviceRate);
        return clip;
    }

    tinystl::shared_ptr<AudioClip> MakeTone(uint32_t frames, int16_t amplitude)
    {
        return MakeClip(wav_fixture::Square16(frames, 1, amplitude), 1);
    }

    int LiveBufferCount()
    {
        // OpenAL Soft names buffers from 1 upwards, in blocks of 64.
        int count = 0;
        // Covers 64 such blocks; a buffer with a higher name would not be counted.
        for (ALuint name = 1; name <= 4096; ++name)
            count += alIsBuffer(name) == AL_TRUE ? 1 : 0;
        return count;
    }

    std::string ScratchRoot()
    {
        // The process id keeps test runs that go on at the same time out of each other's files.
        return std::string(AUDIO_TEST_SCRATCH) + "/" + std::to_string(getpid());
    }

    void EnsureTypesRegistered()
    {
        // A static local is initialized once, so Init runs on the first call only and a failure is
        // reported again by each later call.
        static bool registered = GameLibraryStaticStorage::Get().Init();
        REQUIRE(registered);
    }

    AssetTree::AssetTree() : root(ScratchRoot())
    {
        EnsureTypesRegistered();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/assets");
        std::filesystem::create_directories(root + "/library");
        REQUIRE(db.Init());
        PhysfsMount(ke::string((root + "/assets").c_str()), "assets");
        PhysfsMount(ke::string((root + "/library").c_str()), "library");
    }

    AssetTree::~AssetTree()
    {
        // The database ends before its files are removed.
        db.Term();
        std::filesystem::remove_all(root);
    }

    void AssetTree::Write(const std::string& assetPath, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path full = root + "/assets/" + assetPath;
        std::filesystem::create_directories(full.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete on
        // return.
        std::ofstream(full, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    void AssetTree::Write(const std::string& assetPath, const std::string& text) const
    {
        Write(assetPath, std::vector<uint8_t>(text.begin(), text.end()));
    }

    tinystl::shared_ptr<AudioClip> AssetTree::LoadClip(const std::string& assetPath)
    {
        // The suffix selects the clip within the imported file, as in sounds/shot.wav$clip.
        const std::string path = assetPath + "$clip";
        return tinystl::static_pointer_cast<AudioClip>(db.Load(ke::string_view(path.c_str(), path.size()), AudioClip::TypeOf()));
    }

    bool AssetTree::HasError(const std::string& part) const
    {
        return CountErrors(part) > 0;
    }

    int AssetTree::CountErrors(const std::string& part) const
    {
        int count = 0;
        // Matches the part anywhere in the text of an error; messages of other levels do not
        // count.
        for (const CaptureSink::Message& message : log.messages)
            count += message.level == LogLevel::Error && message.text.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
}
