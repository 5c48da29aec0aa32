#pragma once
// Fixtures of the audio tests: the audio systems on OpenAL Soft's loopback device (rendered on
// demand, 44100 Hz stereo 16-bit), an asset tree with a database in this build's folder, and
// measures of rendered sound.

#include <string>
#include <vector>
#include <TINYSTL/shared_ptr.h>
#include "CaptureSink.h"
#include "TestSupport.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Audio/AudioSystem.h"

class AudioClip;

namespace audio_test
{
    constexpr int deviceRate = 44100;

    // Stereo frames as rendered: left, right, left, ...
    struct Rendered
    {
        std::vector<int16_t> samples;

        size_t Frames() const { return samples.size() / 2; }
        // Root mean square of one channel (0 left, 1 right) over frames [first, last).
        double Rms(int channel, size_t first = 0, size_t last = SIZE_MAX) const;
        // One past the last frame whose either channel is louder than `threshold`; 0 when none is.
        size_t AudibleEnd(int threshold = 8) const;
    };

    // The two audio systems started on a loopback device, terminated with the fixture.
    class LoopbackAudio
    {
    public:
        LoopbackAudio();
        ~LoopbackAudio();

        Rendered Render(size_t frames);
        // Renders in steps of `stepFrames`, calling AudioSystem::Update after each, until `done`
        // or `maxFrames` were rendered.
        template <class Done>
        bool RenderUntil(Done done, size_t maxFrames, size_t stepFrames = 441)
        {
            for (size_t rendered = 0; rendered < maxFrames; rendered += stepFrames)
            {
                if (done())
                    return true;
                Render(stepFrames);
                system.Update();
            }
            return done();
        }

        AudioSystemInternal internal;
        AudioSystem system;
        bool started = false;
    };

    // The loopback output, usable by a whole engine life.
    AudioOutput LoopbackOutput();
    // An output whose device never opens.
    AudioOutput MissingDeviceOutput();
    // The loopback device without the format attributes it needs: its context cannot be made.
    AudioOutput ContextlessOutput();
    // The last device the loopback outputs opened.
    ALCdevice* LastOpenedDevice();

    // A clip whose buffer holds the signed 16-bit frames given, at the device's rate.
    tinystl::shared_ptr<AudioClip> MakeClip(const std::vector<uint8_t>& pcm16, int channels);
    // A mono square wave of `frames` frames.
    tinystl::shared_ptr<AudioClip> MakeTone(uint32_t frames, int16_t amplitude = 8000);

    // Live OpenAL buffers of the current context, counted by name.
    int LiveBufferCount();

    // An asset tree and an empty cache in this build's folder, mounted into a database.
    struct AssetTree
    {
        std::string root;
        CaptureSink log;
        AssetDatabase db;

        AssetTree();
        ~AssetTree();

        void Write(const std::string& assetPath, const std::vector<uint8_t>& bytes) const;
        void Write(const std::string& assetPath, const std::string& text) const;
        tinystl::shared_ptr<AudioClip> LoadClip(const std::string& assetPath);
        bool HasError(const std::string& part) const;
        int CountErrors(const std::string& part) const;
    };

    // A scratch folder for this process in the build folder.
    std::string ScratchRoot();
    // Registers the module's types and importers by name, once per process.
    void EnsureTypesRegistered();
}
