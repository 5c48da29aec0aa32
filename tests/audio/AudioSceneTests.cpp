/*
 * Runs generated sounds through the asset import and the audio device. The first test writes each
 * generated sound into an AssetTree and loads it back as a clip; the second loads a whole scene
 * whose source refers to such a clip and listens to the result. Files are written before they are
 * loaded, and the LoopbackAudio is created first because an imported clip holds an OpenAL buffer.
 */
#include "AudioTestSupport.h"
#include "ContentSet.h"
#include "ProceduralSounds.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioSourceComponent.h"
#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"

using namespace audio_test;

namespace
{
    // A listener at the origin and, three units to its left, a source that plays the shot.
    const char* const shotScene = R"(Scene$0:
  gameObjects: [$1, $4]
GameObject$1:
  tag: Ear
  components: [$2, $3]
Transform$2:
  pos: [0, 0, 0]
AudioListenerComponent$3:
  gain: 1
GameObject$4:
  tag: Gun
  components: [$5, $6]
Transform$5:
  pos: [-3, 0, 0]
AudioSourceComponent$6:
  clip: sounds/shot.wav$clip
  gain: 1
  pitch: 1
  looping: false
)";
}

TEST_CASE("The generated sounds import as playable mono clips", "[audio][scene]")
{
    LoopbackAudio audio;
    AssetTree tree;
    std::vector<contentgen::GeneratedFile> files;
    std::string error;
    REQUIRE(contentgen::GenerateContent(files, error));
    int sounds = 0;
    for (const contentgen::GeneratedFile& file : files)
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that skips the other generated content.
        if (file.path.rfind("sounds/", 0) != 0)
            continue;
        CAPTURE(file.path);
        ++sounds;
        tree.Write(file.path, file.bytes);
        tinystl::shared_ptr<AudioClip> clip = tree.LoadClip(file.path);
        REQUIRE(clip);
        REQUIRE(clip->HasBuffer());
        ALint channels = 0;
        alGetBufferi(clip->buffer, AL_CHANNELS, &channels);
        CHECK(channels == 1);
        CHECK(clip->bufferDuration > 0.1f);
        CHECK(clip->bufferDuration < 2.0f);
    }
    // Also shows that the loop did its checks; with no matching path it would have passed without
    // any.
    CHECK(sounds == 18);
    CHECK(tree.log.messages.empty());
    // Equal arguments must give identical bytes and different ones must not, so the content can be
    // regenerated without spurious changes.
    CHECK(contentgen::EncodeWav(contentgen::MakeExplosion(4)) == contentgen::EncodeWav(contentgen::MakeExplosion(4)));
    CHECK(contentgen::EncodeWav(contentgen::MakeShot(1)) != contentgen::EncodeWav(contentgen::MakeShot(2)));
}

TEST_CASE("A scene plays the generated shot on the loopback device", "[audio][scene]")
{
    LoopbackAudio audio;
    AssetTree tree;
    const contentgen::Sound shot = contentgen::MakeShot(1);
    // The scene refers to this clip by path, so the sound is written before the scene is loaded.
    tree.Write("sounds/shot.wav", contentgen::EncodeWav(shot));
    tree.Write("scenes/shot.asset", std::string(shotScene));
    tinystl::shared_ptr<Scene> scene =
        tinystl::static_pointer_cast<Scene>(tree.db.Load(ke::string_view("scenes/shot.asset"), Scene::TypeOf()));
    REQUIRE(scene);
    scene->Init(false);
    scene->Update();

    tinystl::shared_ptr<AudioSourceComponent> gun;
    for (const tinystl::shared_ptr<GameObject>& go : scene->GetAllGameObjects())
        if (go->tag == "Gun")
            gun = go->GetComponent<AudioSourceComponent>();
    REQUIRE(gun);
    REQUIRE(gun->clip);
    // The clip does not loop and the test never plays it, so the component must have started it by
    // itself.
    REQUIRE(gun->extraSources.size() == 1);
    // The extra 4410 frames give the silence checks something to measure after the shot.
    const Rendered out = audio.Render(shot.samples.size() + 4410);
    // Loud while the shot lasts, from the left, and silent once it is over.
    const size_t length = shot.samples.size();
    // One sample of the shot counts as one output frame. The source sits at x = -3, hence channel
    // 0, the left one, must be at least twice as strong.
    CHECK(out.Rms(0, 0, length) > 500.0);
    CHECK(out.Rms(0, 0, length) > 2.0 * out.Rms(1, 0, length));
    // The threshold of 64 ignores a faint tail, and 128 frames of delay are allowed.
    CHECK(out.AudibleEnd(64) <= length + 128);
    CHECK(out.Rms(0, length + 256) < 2.0);
    scene->Update();
    // The source has ended by now, and the update is what removes it from the list.
    CHECK(gun->extraSources.empty());
    CHECK(tree.log.messages.empty());
}
