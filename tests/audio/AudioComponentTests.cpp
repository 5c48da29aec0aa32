/*
 * Plays tones through source and listener components in a scene and checks what OpenAL then holds
 * or renders. A LoopbackAudio comes up before each scene here, since the components' sources live
 * in its context. Playing a clip or enabling a component adds entries to extraSources;
 * Scene::Update then passes object and component state on to OpenAL and drops the sources that
 * have ended. Time moves on only through LoopbackAudio::Render, so a clip reaches its end when a
 * test renders past its length.
 */
#include <cmath>
#include "AudioTestSupport.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioListenerComponent.h"
#include "KEngine/Audio/AudioSourceComponent.h"
#include "KEngine/GameObject.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Scene.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/Transform.h"
#include "WavFixtures.h"

using namespace audio_test;

namespace
{
    tinystl::shared_ptr<Scene> MakeScene()
    {
        // Registration comes before the scene exists, because components are created and
        // serialized through their reflected types.
        EnsureTypesRegistered();
        tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
        scene->Init(false);
        return scene;
    }

    // A new component on a new object at `position` (without a transform when placed is false).
    template <class C>
    tinystl::shared_ptr<C> AddWithObject(Scene& scene, ke::Vector3 position = ke::Vector3(0, 0, 0), bool placed = true,
                                         tinystl::shared_ptr<AudioClip> clip = {}, bool looping = false)
    {
        tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
        if (placed)
        {
            // The transform joins the object ahead of the component, so the component can already
            // find a position when it is enabled.
            tinystl::shared_ptr<Transform> transform = tinystl::make_shared<Transform>();
            transform->SetPosition(position);
            go->AddComponent(transform);
        }
        tinystl::shared_ptr<C> component = tinystl::make_shared<C>();
        // Only the source component has clip and looping; the constexpr test keeps these lines out
        // of the listener's instantiation, where they would not compile.
        if constexpr (std::is_same_v<C, AudioSourceComponent>)
        {
            // Both are set before the component joins an object and a scene. A clip assigned after
            // enabling would come too late for the tests that expect it to start by itself.
            component->clip = clip;
            component->looping = looping;
        }
        go->AddComponent(component);
        scene.AddGameObject(go);
        return component;
    }

    float SourceFloat(ALuint source, ALenum param)
    {
        // A failed query leaves the value alone, and -1 is neither a valid gain nor a valid pitch,
        // so a dead source cannot pass for a correct one.
        ALfloat value = -1;
        alGetSourcef(source, param, &value);
        return value;
    }

    ke::Vector3 SourceVector(ALuint source, ALenum param)
    {
        ke::Vector3 v;
        alGetSource3f(source, param, &v.x, &v.y, &v.z);
        return v;
    }

    int CountMessages(const CaptureSink& log, const std::string& text)
    {
        // Counts errors whose whole text matches. A longer message that merely contains the text
        // does not count, nor does the same text at another level.
        int count = 0;
        for (const CaptureSink::Message& message : log.messages)
            count += message.level == LogLevel::Error && message.text == text ? 1 : 0;
        return count;
    }

    std::string SerializedText(const ReflectedTypeBase* type, const void* object)
    {
        // Gives the object's fields as YAML, so one string comparison covers their names, order
        // and defaults at once.
        SerializationContext context;
        type->Serialize(context, object);
        return std::string(context.ToYamlString().c_str());
    }
}

TEST_CASE("Source and listener components store their reflected fields", "[audio][component]")
{
    // This component has no object, scene or audio device: construction and serialization must
    // work without them. An empty clip reference is written as a bare key.
    AudioSourceComponent source;
    CHECK(SerializedText(AudioSourceComponent::TypeOf(), &source) == "clip:\ngain: 1\npitch: 1\nlooping: false\n");
    AudioListenerComponent listener;
    CHECK(SerializedText(AudioListenerComponent::TypeOf(), &listener) == "gain: 1\n");
    CHECK(AudioSourceComponent::TypeOf()->GetParentType() == Component::TypeOf());
    CHECK(AudioListenerComponent::TypeOf()->GetParentType() == Component::TypeOf());
}

TEST_CASE("Source components play, follow and reap their sources", "[audio][component]")
{
    LoopbackAudio audio;
    tinystl::shared_ptr<Scene> scene = MakeScene();
    SECTION("pitch and gain multiply the component's")
    {
        tinystl::shared_ptr<AudioSourceComponent> source = AddWithObject<AudioSourceComponent>(*scene);
        source->pitch = 2.0f;
        source->gain = 0.5f;
        // The arguments are gain, then pitch: 0.5 * 0.5 = 0.25 and 2.0 * 1.5 = 3.0. These values
        // are exact in binary floating point, so plain equality holds below.
        source->PlayOneShot(MakeTone(44100), 0.5f, 1.5f, false);
        REQUIRE(source->extraSources.size() == 1);
        CHECK(SourceFloat(source->extraSources[0].sourceId, AL_PITCH) == 3.0f);
        CHECK(SourceFloat(source->extraSources[0].sourceId, AL_GAIN) == 0.25f);
    }
    SECTION("two one-shots follow the object; each goes in the first update after it ends")
    {
        tinystl::shared_ptr<AudioSourceComponent> source = AddWithObject<AudioSourceComponent>(*scene, ke::Vector3(1, 0, 0));
        source->PlayOneShot(MakeTone(44100), 1.0f, 1.0f, false);
        source->PlayOneShot(MakeTone(300), 1.0f, 1.0f, false);
        REQUIRE(source->extraSources.size() == 2);
        // The object moves after both sources have started, so the new position can only reach
        // them through the update.
        source->gameObject()->transform()->SetPosition(ke::Vector3(4, 5, 6));
        scene->Update();
        for (const AudioSystemIntermalExtraSourceInfo& info : source->extraSources)
            CHECK(SourceVector(info.sourceId, AL_POSITION).y == 5.0f);
        // Kept before the reaping, which shifts entries; the id shows afterwards that the right
        // source survived.
        const ALuint longSource = source->extraSources[0].sourceId;
        // 441 frames lie past the end of the 300-frame tone but well inside the 44100-frame one,
        // so exactly one source has ended.
        audio.Render(441);
        scene->Update();
        REQUIRE(source->extraSources.size() == 1);
        CHECK(source->extraSources[0].sourceId == longSource);
    }
    SECTION("a looping clip starts on enable, stops on disable and starts anew on enable")
    {
        // Nothing calls PlayOneShot here: the clip is in place when the component is enabled, and
        // that alone must start it.
        tinystl::shared_ptr<AudioSourceComponent> source =
            AddWithObject<AudioSourceComponent>(*scene, ke::Vector3(0, 0, 0), true, MakeTone(100), true);
        REQUIRE(source->extraSources.size() == 1);
        const ALuint first = source->extraSources[0].sourceId;
        ALint looping = 0;
        alGetSourcei(first, AL_LOOPING, &looping);
        CHECK(looping == AL_TRUE);
        // 1000 frames run through the 100-frame clip ten times. A looping source never reaches the
        // stopped state, so the update must keep it.
        audio.Render(1000);
        scene->Update();
        CHECK(source->extraSources.size() == 1);
        // Disabling has to delete the source at once, without waiting for an update.
        source->SetEnabled(false);
        CHECK(source->extraSources.empty());
        // Asked before enabling again, because OpenAL may give the freed name to the next source.
        CHECK(alIsSource(first) == AL_FALSE);
        source->SetEnabled(true);
        CHECK(source->extraSources.size() == 1);
    }
    SECTION("without a clip nothing starts on enable")
    {
        tinystl::shared_ptr<AudioSourceComponent> source = AddWithObject<AudioSourceComponent>(*scene);
        CHECK(source->extraSources.empty());
    }
    SECTION("without a transform the error is logged per source and update, the rest is still set")
    {
        CaptureSink log;
        tinystl::shared_ptr<AudioSourceComponent> source = AddWithObject<AudioSourceComponent>(*scene, ke::Vector3(0, 0, 0), false);
        source->gain = 0.75f;
        source->PlayOneShot(MakeTone(44100), 1.0f, 1.0f, false);
        source->PlayOneShot(MakeTone(44100), 1.0f, 1.0f, false);
        // One message for each of the two plays, since a source is placed when it starts; the
        // update then reports both again, which makes four.
        CHECK(CountMessages(log, "no transform") == 2);
        scene->Update();
        CHECK(CountMessages(log, "no transform") == 4);
        // The missing position must not cut the work short: 0.75 * 1.0 still arrives, even at the
        // second source.
        CHECK(SourceFloat(source->extraSources[1].sourceId, AL_GAIN) == 0.75f);
    }
    SECTION("invalid gains, pitches and positions never reach OpenAL")
    {
        tinystl::shared_ptr<AudioSourceComponent> source = AddWithObject<AudioSourceComponent>(*scene, ke::Vector3(2, 0, 0));
        source->PlayOneShot(MakeTone(44100), 1.0f, 1.0f, false);
        // OpenAL keeps its first error until it is read, so an older one is cleared here to make
        // the later checks speak for the update alone.
        alGetError();
        const float nan = std::nanf("");
        source->gain = -2.0f;
        source->pitch = 0.0f;
        // The source was started at x = 2 with valid values. A position with a NaN in it is to be
        // skipped, which leaves that earlier one in force.
        source->gameObject()->transform()->SetPosition(ke::Vector3(nan, 0, 0));
        scene->Update();
        CHECK(alGetError() == AL_NO_ERROR);
        const ALuint id = source->extraSources[0].sourceId;
        // The gain -2 is raised to 0 and the pitch 0 to audio::minPitch.
        CHECK(SourceFloat(id, AL_GAIN) == 0.0f);
        CHECK(SourceFloat(id, AL_PITCH) == audio::minPitch);
        CHECK(SourceVector(id, AL_POSITION).x == 2.0f);
        // NaN fails every ordered comparison, so it needs a case of its own beside negative gains;
        // it too must end up as 0.
        source->gain = nan;
        source->pitch = -1.0f;
        scene->Update();
        CHECK(alGetError() == AL_NO_ERROR);
        CHECK(SourceFloat(id, AL_GAIN) == 0.0f);
    }
}

TEST_CASE("The listener component places the OpenAL listener", "[audio][component]")
{
    LoopbackAudio audio;
    tinystl::shared_ptr<Scene> scene = MakeScene();
    tinystl::shared_ptr<AudioListenerComponent> listener = AddWithObject<AudioListenerComponent>(*scene, ke::Vector3(3, 4, 5));
    listener->gain = 0.5f;
    // A rotated listener tells a computed orientation from OpenAL's default one, which already
    // faces -Z.
    listener->gameObject()->transform()->SetRotation(ke::Quaternion::FromAngleAxis(1.5707964f, ke::Vector3(0, 1, 0)));
    scene->Update();
    // AL_ORIENTATION fills six floats: the facing direction in 0 to 2 and the up direction in 3 to
    // 5. Index 4 is therefore the y part of up.
    ALfloat position[3], orientation[6], gain = 0;
    alGetListenerfv(AL_POSITION, position);
    alGetListenerfv(AL_ORIENTATION, orientation);
    alGetListenerf(AL_GAIN, &gain);
    CHECK(position[0] == 3.0f);
    CHECK(position[2] == 5.0f);
    CHECK(gain == 0.5f);
    // +Z turned 90 degrees about +Y is +X; the listener faces its negation.
    CHECK(orientation[0] == Approx(-1.0f).margin(1e-5));
    // The angle is a rounded half turn of pi, so the rotated parts come out near 0 and 1 rather
    // than equal to them.
    CHECK(orientation[2] == Approx(0.0f).margin(1e-5));
    CHECK(orientation[4] == Approx(1.0f).margin(1e-5));

    SECTION("without a transform it logs and leaves the listener")
    {
        CaptureSink log;
        // The first listener still has its transform and stays in the scene, so the single message
        // must come from this one.
        AddWithObject<AudioListenerComponent>(*scene, ke::Vector3(0, 0, 0), false);
        scene->Update();
        CHECK(CountMessages(log, "no transform") == 1);
    }
}

TEST_CASE("Played clips render sound of their length and channels", "[audio][component][render]")
{
    LoopbackAudio audio;
    tinystl::shared_ptr<Scene> scene = MakeScene();
    tinystl::shared_ptr<AudioListenerComponent> listener = AddWithObject<AudioListenerComponent>(*scene, ke::Vector3(0, 0, 0));
    SECTION("a mono clip at the listener sounds in both channels for its length")
    {
        constexpr uint32_t frames = 2205;
        // Straight ahead of the listener, so neither side is favoured.
        tinystl::shared_ptr<AudioSourceComponent> source = AddWithObject<AudioSourceComponent>(*scene, ke::Vector3(0, 0, -1));
        source->PlayOneShot(MakeTone(frames), 1.0f, 1.0f, false);
        // Four times the clip's length, which leaves a long stretch in which a source that failed
        // to stop would be heard.
        const Rendered out = audio.Render(8820);
        CHECK(out.Frames() == 8820);
        // Measured over the clip's own 2205 frames; the silence after it would pull the average
        // down.
        CHECK(out.Rms(0, 0, frames) > 1000.0);
        CHECK(out.Rms(1, 0, frames) > 1000.0);
        // The last audible frame may lie between 2197 and 2333, which leaves room for the mixer's
        // fade and delay at the end.
        CHECK(out.AudibleEnd() >= frames - 8);
        CHECK(out.AudibleEnd() <= frames + 128);
        scene->Update();
        CHECK(source->extraSources.empty());
    }
    SECTION("a stereo clip keeps its channels")
    {
        tinystl::shared_ptr<AudioSourceComponent> source = AddWithObject<AudioSourceComponent>(*scene, ke::Vector3(0, 0, -1));
        // Only the first channel carries a tone. OpenAL does not position stereo buffers in space,
        // so the second must stay almost silent.
        source->PlayOneShot(MakeClip(wav_fixture::Square16(4410, 2, 6000, 100, {true, false}), 2), 1.0f, 1.0f, false);
        const Rendered out = audio.Render(4410);
        CHECK(out.Rms(0) > 1000.0);
        CHECK(out.Rms(1) < 10.0);
    }
    SECTION("source and listener positions set the balance")
    {
        tinystl::shared_ptr<AudioSourceComponent> source =
            AddWithObject<AudioSourceComponent>(*scene, ke::Vector3(2, 0, 0), true, MakeTone(44100), true);
        scene->Update();
        const Rendered right = audio.Render(4410);
        CHECK(right.Rms(1) > 2.0 * right.Rms(0));
        // The source stays at x = 2 while the listener goes from 0 to 4, so the source passes from
        // two units right to two units left.
        listener->gameObject()->transform()->SetPosition(ke::Vector3(4, 0, 0));
        scene->Update();
        audio.Render(4410);  // lets the mixer's gains settle
        const Rendered left = audio.Render(4410);
        CHECK(left.Rms(0) > 2.0 * left.Rms(1));
        CHECK(source->extraSources.size() == 1);
    }
}
