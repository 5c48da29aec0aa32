/*
 * Checks how audio starts with a working, missing or unusable device, how AudioSystem handles
 * one-shots, and how the systems are registered. The output is chosen through the static
 * AudioSystemInternal::SetOutput, which the next Init uses, so a test that swaps it puts the
 * default back. StartUp does one such Init and Term and keeps the outcome for checking, while the
 * engine test does the same through RunEngine. One-shots collect in oneShotSources until Update
 * finds them stopped or Term deletes them.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include "AudioTestSupport.h"
#include "EngineTestSupport.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Config.h"
#include "KEngine/GameLibraryStaticStorage.h"

using namespace audio_test;

namespace
{
    // At namespace scope because openDevice takes a plain function, which has no object to keep a
    // count in. Each use resets it first.
    int openCalls = 0;

    ALCdevice* CountingLoopback()
    {
        ++openCalls;
        return LoopbackOutput().openDevice();
    }

    // The configuration as an engine start-up would read it from these arguments.
    struct ConfigScope
    {
        Config config;
        explicit ConfigScope(std::vector<const char*> args)
        {
            // Stands in the place of the program name, so the real arguments begin at index 1 as
            // on a command line.
            args.insert(args.begin(), "audio-tests");
            config.Init(int(args.size()), args.data());
            // Assigned after Init, so it holds whatever the arguments said.
            config.enableSettinsSave = false;
        }
        ~ConfigScope() { config.Term(); }
    };

    // Starts the internal system with the output and arguments given, then terminates it.
    struct StartUp
    {
        // A member rather than a local, so the messages can still be counted after the constructor
        // has finished.
        CaptureSink log;
        bool result = false;
        bool inited = false;
        bool deviceKept = false;

        StartUp(const AudioOutput& output, std::vector<const char*> args)
        {
            // Stays alive until the constructor ends, so both Init and Term run with these
            // arguments in effect.
            ConfigScope config(std::move(args));
            AudioSystemInternal::SetOutput(output);
            AudioSystemInternal internal;
            result = internal.Init();
            // Both values are taken between Init and Term, since they describe the running system.
            // Term is called after a failed Init as well.
            inited = audioInited;
            deviceKept = internal.device != nullptr;
            internal.Term();
            // The output is static; without this the next start-up in the process would use the
            // test's device.
            AudioSystemInternal::SetOutput(AudioOutput::Default());
        }

        // Errors, or those that start with the prefix.
        int CountErrors(const std::string& prefix = "") const
        {
            int count = 0;
            // An empty prefix matches at position 0 of every text, so the default counts all
            // errors.
            for (const CaptureSink::Message& message : log.messages)
                count += message.level == LogLevel::Error && message.text.rfind(prefix, 0) == 0 ? 1 : 0;
            return count;
        }
    };

    // The working folder of an engine life in this build's scratch space, with an asset tree whose
    // settings choose the Noop renderer, so that the engine runs without headless and without GL.
    struct EngineFolder
    {
        // Member initializers run before the constructor body, so this still sees the folder that
        // the destructor has to return to.
        std::string previous = std::filesystem::current_path().string();
        std::string path = ScratchRoot() + "/engine";
        EngineFolder()
        {
            // Clears what an interrupted run may have left, so old settings cannot leak into this
            // one.
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path + "/assets/resources");
            // The two files below are written by relative path and land in the right place only
            // after this step.
            std::filesystem::current_path(path);
            ScratchDir::WriteFile("assets/resources/settings.asset", "RenderSettings$0:\n  backend: 0\n");
            ScratchDir::WriteFile("config.yaml", "mountAssets:\n  - " + path + "/assets\nenableSettingsSave: false\n");
        }
        ~EngineFolder()
        {
            // Leaves the folder before deleting it; otherwise the process would be left in a
            // working folder that no longer exists.
            std::filesystem::current_path(previous);
            std::filesystem::remove_all(path);
        }
    };

    ke::Vector3 SourcePosition(ALuint source)
    {
        ke::Vector3 p;
        alGetSource3f(source, AL_POSITION, &p.x, &p.y, &p.z);
        return p;
    }
}

TEST_CASE("Audio start-up: headless, missing device, failed context", "[audio][system]")
{
    // Stops before the error code's digits, which may vary; the messages are compared by prefix.
    const std::string noDevice = "Failed to find audio device. Openalerror: 0x";
    const std::string noContext = "Failed to create audio context";
    SECTION("headless opens no device")
    {
        AudioOutput counting;
        counting.openDevice = &CountingLoopback;
        // Without the reset, opens from an earlier run would count here.
        openCalls = 0;
        StartUp run(counting, {"headless=true"});
        // Headless counts as a successful start even though audio is not initialized, and the
        // device must not even be tried.
        CHECK(run.result);
        CHECK_FALSE(run.inited);
        CHECK(openCalls == 0);
        CHECK(run.CountErrors() == 0);
    }
    SECTION("the loopback device starts audio and places the listener")
    {
        // No scene or listener component exists here, so these values come from the system's Init:
        // one unit along +Z, facing -Z, with +Y up.
        LoopbackAudio audio;
        ALfloat position[3], orientation[6];
        alGetListenerfv(AL_POSITION, position);
        alGetListenerfv(AL_ORIENTATION, orientation);
        CHECK(position[2] == 1.0f);
        CHECK(orientation[2] == -1.0f);
        CHECK(orientation[4] == 1.0f);
    }
    // Each row gives an output, the arguments, the expected return value of Init and the start of
    // the expected message. Leaving treatNoAudioAsError out must act like setting it to false.
    const struct
    {
        const char* name;
        AudioOutput output;
        std::vector<const char*> args;
        bool result;
        std::string message;
    } cases[] = {
        {"no device", MissingDeviceOutput(), {}, true, noDevice},
        {"no device, audio mandatory", MissingDeviceOutput(), {"treatNoAudioAsError=true"}, false, noDevice},
        {"no device, audio explicitly optional", MissingDeviceOutput(), {"treatNoAudioAsError=false"}, true, noDevice},
        {"no context", ContextlessOutput(), {}, true, noContext},
        {"no context, audio mandatory", ContextlessOutput(), {"treatNoAudioAsError=true"}, false, noContext},
    };
    SECTION("each failure logs one line and fails the start-up only when audio is mandatory")
    {
        for (const auto& c : cases)
        {
            CAPTURE(c.name);
            StartUp run(c.output, c.args);
            CHECK(run.result == c.result);
            CHECK_FALSE(run.inited);
            CHECK_FALSE(run.deviceKept);
            // The two counts work together: the expected message appears once, and no other error
            // stands beside it.
            CHECK(run.CountErrors(c.message) == 1);
            CHECK(run.CountErrors() == 1);
        }
    }
    SECTION("a device whose context fails is closed again")
    {
        // OpenAL Soft looks a device up in its list of open ones, which must not be empty.
        ALCdevice* other = LoopbackOutput().openDevice();
        REQUIRE(other != nullptr);
        StartUp run(ContextlessOutput(), {});
        // StartUp opens its device after the other one, so this is the device whose context
        // failed.
        REQUIRE(LastOpenedDevice() != nullptr);
        // alcCloseDevice refuses a device that is no longer open. ALC_TRUE here would mean that
        // the failed start-up had left it open.
        CHECK(alcCloseDevice(LastOpenedDevice()) == ALC_FALSE);
        // Closed last, so that the list was not empty during the check above.
        CHECK(alcCloseDevice(other) == ALC_TRUE);
    }
}

TEST_CASE("Without a device the engine runs silently unless audio is mandatory", "[audio][system][engine]")
{
    EngineFolder folder;
    // The engine creates its own audio system, so the static output is the way to hand it a
    // missing device.
    AudioSystemInternal::SetOutput(MissingDeviceOutput());
    {
        CaptureSink log;
        CHECK_FALSE(RunEngine({"treatNoAudioAsError=true"}, 1));
    }
    {
        // A fresh sink for the second run, so the line logged by the first is not counted again.
        CaptureSink log;
        CHECK(RunEngine({}, 2));
        int deviceLines = 0;
        for (const CaptureSink::Message& message : log.messages)
            deviceLines += message.text.rfind("Failed to find audio device", 0) == 0 ? 1 : 0;
        CHECK(deviceLines == 1);
        // The run succeeded, but without audio.
        CHECK_FALSE(audioInited);
    }
    AudioSystemInternal::SetOutput(AudioOutput::Default());
}

TEST_CASE("One-shots are reaped once stopped, keeping the order of the rest", "[audio][system]")
{
    LoopbackAudio audio;
    SECTION("ten one-shots of one tick are all removed by the next update after they end")
    {
        tinystl::shared_ptr<AudioClip> clip = MakeTone(10);
        for (int i = 0; i < 10; ++i)
            audio.system.PlayOneShot(clip, ke::Vector3(float(i), 0, 0), 1.0f, 1.0f);
        REQUIRE(audio.system.oneShotSources.size() == 10);
        std::vector<ALuint> sources;
        // The ids are copied out because the list is empty after the update, and they are needed
        // to ask OpenAL about the deleted sources.
        for (const AudioSystemIntermalExtraSourceInfo& info : audio.system.oneShotSources)
            sources.push_back(info.sourceId);
        // 441 frames pass the end of all the 10-frame tones, so every entry is due in the same
        // update. Neighbouring entries would expose a loop that skips one after a removal.
        audio.Render(441);
        for (ALuint source : sources)
            REQUIRE(audio::IsStopped(source));
        // Rendering stops a source but leaves its entry; only an update clears the list.
        CHECK(audio.system.oneShotSources.size() == 10);
        audio.system.Update();
        CHECK(audio.system.oneShotSources.empty());
        for (ALuint source : sources)
            CHECK(alIsSource(source) == AL_FALSE);
    }
    SECTION("a short one-shot between two long ones")
    {
        tinystl::shared_ptr<AudioClip> longClip = MakeTone(44100);
        tinystl::shared_ptr<AudioClip> shortClip = MakeTone(100);
        audio.system.PlayOneShot(longClip, ke::Vector3(0, 0, 0), 1.0f, 1.0f);
        audio.system.PlayOneShot(shortClip, ke::Vector3(0, 0, 0), 1.0f, 1.0f);
        audio.system.PlayOneShot(longClip, ke::Vector3(0, 0, 0), 1.0f, 1.0f);
        // Read before the update, because the third source moves from index 2 to index 1.
        const ALuint first = audio.system.oneShotSources[0].sourceId;
        const ALuint third = audio.system.oneShotSources[2].sourceId;
        // Past the 100 frames of the short tone and far from the 44100 of the long ones.
        audio.Render(441);
        audio.system.Update();
        REQUIRE(audio.system.oneShotSources.size() == 2);
        CHECK(audio.system.oneShotSources[0].sourceId == first);
        CHECK(audio.system.oneShotSources[1].sourceId == third);
    }
    SECTION("the source gets the pitch, gain and position asked for")
    {
        audio.system.PlayOneShot(MakeTone(1000), ke::Vector3(1, 2, 3), 0.5f, 1.25f);
        const ALuint source = audio.system.oneShotSources[0].sourceId;
        ALfloat gain = 0, pitch = 0;
        alGetSourcef(source, AL_GAIN, &gain);
        alGetSourcef(source, AL_PITCH, &pitch);
        CHECK(gain == 0.5f);
        CHECK(pitch == 1.25f);
        CHECK(SourcePosition(source).y == 2.0f);
        // The entry keeps the requested gain too, beside the value held by OpenAL.
        CHECK(audio.system.oneShotSources[0].gain == 0.5f);
    }
    SECTION("invalid values never reach OpenAL")
    {
        alGetError();
        const float nan = std::nanf("");
        // Each argument is bad in its own way: the NaN position is not passed on, so the new
        // source keeps OpenAL's default of 0, gain -1 becomes 0 and pitch 0 becomes
        // audio::minPitch.
        audio.system.PlayOneShot(MakeTone(1000), ke::Vector3(nan, 0, 0), -1.0f, 0.0f);
        audio.system.PlayOneShot(MakeTone(1000), ke::Vector3(0, 0, 0), nan, nan);
        CHECK(alGetError() == AL_NO_ERROR);
        REQUIRE(audio.system.oneShotSources.size() == 2);
        // Both start at 1, so the values expected below can only come from the queries.
        ALfloat gain = 1, pitch = 1;
        alGetSourcef(audio.system.oneShotSources[0].sourceId, AL_GAIN, &gain);
        alGetSourcef(audio.system.oneShotSources[0].sourceId, AL_PITCH, &pitch);
        CHECK(gain == 0.0f);
        CHECK(pitch == audio::minPitch);
        CHECK(SourcePosition(audio.system.oneShotSources[0].sourceId).x == 0.0f);
    }
    SECTION("no clip, or a clip without samples, plays nothing")
    {
        // First no clip at all, then a clip object without a buffer. Neither may leave an entry or
        // an OpenAL error.
        audio.system.PlayOneShot({}, ke::Vector3(0, 0, 0), 1.0f, 1.0f);
        audio.system.PlayOneShot(tinystl::make_shared<AudioClip>(), ke::Vector3(0, 0, 0), 1.0f, 1.0f);
        CHECK(audio.system.oneShotSources.empty());
        CHECK(alGetError() == AL_NO_ERROR);
    }
    SECTION("Term deletes the sources still playing")
    {
        audio.system.PlayOneShot(MakeTone(44100), ke::Vector3(0, 0, 0), 1.0f, 1.0f);
        const ALuint source = audio.system.oneShotSources[0].sourceId;
        // The LoopbackAudio destructor calls Term once more, so Term must also cope with an empty
        // list.
        audio.system.Term();
        CHECK(audio.system.oneShotSources.empty());
        // This can still be asked because the context lives until internal.Term in the destructor.
        CHECK(alIsSource(source) == AL_FALSE);
    }
}

TEST_CASE("Without audio a one-shot does nothing", "[audio][system]")
{
    // The calls below must work with no context at all, so the test first makes sure that no
    // earlier one left audio running.
    REQUIRE_FALSE(audioInited);
    AudioSystem system;
    system.PlayOneShot(tinystl::make_shared<AudioClip>(), ke::Vector3(0, 0, 0), 1.0f, 1.0f);
    system.Update();
    system.Term();
    CHECK(system.oneShotSources.empty());
}

TEST_CASE("The audio systems register in their places", "[audio][system]")
{
    std::vector<std::string> names;
    for (SystemRegistratorBase* registrator : GameLibraryStaticStorage::Get().GetSystemRegistrators())
        names.push_back(registrator->systemName);
    // A missing name gives names.size(), which is why the first position is checked against the
    // size before the neighbours are compared.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    REQUIRE(at("AudioSystem") < std::ptrdiff_t(names.size()));
    CHECK(at("AudioSystem") + 1 == at("AudioSystemInternal"));
    CHECK(at("AudioSystemInternal") + 1 == at("PhysicsSystem"));
    // Priority is separate from registration: AudioSystem registers first, yet the internal system
    // has the lower order.
    CHECK(AudioSystemInternal().GetPriorityInfo().order == -1001);
    CHECK(AudioSystem().GetPriorityInfo().order == 0);
    CHECK(std::string(AudioSystem::TypeOf()->GetName()) == "AudioSystem");

    std::vector<std::string> types;
    for (ReflectedTypeBase* type : GameLibraryStaticStorage::Get().GetRegisteredTypes())
    {
        const std::string name = type->GetName();
        if (name.rfind("Audio", 0) == 0)
            types.push_back(name);
    }
    // Compares order and number as well as names. AudioSystemInternal shares the prefix, so this
    // also shows that it is not a registered type.
    CHECK(types == std::vector<std::string>{"AudioSystem", "AudioClip", "AudioListenerComponent", "AudioSourceComponent"});
}
