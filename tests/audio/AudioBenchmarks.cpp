// The audio hot paths beside the raw OpenAL calls or the plain copy they wrap; each ratio is the
// engine's cost over that reference, measured in the same run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include "AudioTestSupport.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioClipImporter.h"
#include "KEngine/Audio/AudioSourceComponent.h"
#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"
#include "WavFixtures.h"

using namespace audio_test;

namespace
{
    // Times op the given number of runs and returns the middle value after sorting, so a few slow
    // runs do not distort the result. The counts used are odd: 201 runs pick index 100, 21 runs
    // index 10. At least one run is needed, since an empty list has no middle.
    template <class Op>
    double MedianSeconds(int runs, Op op)
    {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            op();
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Takes both times in seconds and prints them in milliseconds. The ratio is engine over raw,
    // so 2.00 means the engine takes twice as long.
    void PrintRatio(const char* what, double engine, const char* reference, double raw)
    {
        printf("  %-40s %8.4f ms   %-28s %8.4f ms   ratio %.2f\n", what, engine * 1e3, reference, raw * 1e3, engine / raw);
    }
}

TEST_CASE("64 playing sources update", "[!benchmark][audio]")
{
    // Declared first and so destroyed last, after the clip, the scene and the sources that depend
    // on it.
    LoopbackAudio audio;
    EnsureTypesRegistered();
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    scene->Init(false);
    tinystl::shared_ptr<AudioClip> clip = MakeTone(44100);
    std::vector<tinystl::shared_ptr<AudioSourceComponent>> sources;
    for (int i = 0; i < 64; ++i)
    {
        tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
        tinystl::shared_ptr<Transform> transform = tinystl::make_shared<Transform>();
        transform->SetPosition(ke::Vector3(float(i), 0, 0));
        go->AddComponent(transform);
        tinystl::shared_ptr<AudioSourceComponent> source = tinystl::make_shared<AudioSourceComponent>();
        source->clip = clip;
        // Looping keeps these sources from running out during the many timed runs.
        source->looping = true;
        go->AddComponent(source);
        scene->AddGameObject(go);
        sources.push_back(source);
    }
    for (int i = 0; i < 64; ++i)
        audio.system.PlayOneShot(clip, ke::Vector3(float(i), 0, 0), 1.0f, 1.0f);
    // The raw loop below indexes extraSources[0], so each component must already have started
    // exactly one source when it was added to the scene.
    for (const auto& source : sources)
        REQUIRE(source->extraSources.size() == 1);

    const auto components = [&] {
        for (const auto& source : sources)
            source->Update();
    };
    // What the components' update does, in raw calls.
    const auto rawComponents = [&] {
        for (const auto& source : sources)
        {
            const ALuint id = source->extraSources[0].sourceId;
            // The state is fetched only for the cost of the query, and nothing depends on its
            // value.
            ALint state = 0;
            alGetSourcei(id, AL_SOURCE_STATE, &state);
            // Column 3 of the matrix holds the translation and column 2 the local z axis, used as
            // direction. For the source at x = 5, m(0, 3) is 5. Fetching the matrix counts towards
            // the raw time as well.
            const ke::Matrix4& m = source->gameObject()->transform()->GetMatrix();
            alSourcef(id, AL_PITCH, 1.0f);
            alSourcef(id, AL_GAIN, 1.0f);
            alSource3f(id, AL_POSITION, m(0, 3), m(1, 3), m(2, 3));
            alSource3f(id, AL_DIRECTION, m(0, 2), m(1, 2), m(2, 2));
            alSource3f(id, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
            alSourcei(id, AL_LOOPING, AL_TRUE);
        }
    };
    const auto oneShots = [&] { audio.system.Update(); };
    const auto rawOneShots = [&] {
        // One state query per live one-shot is the least work needed to notice that a sound has
        // ended.
        for (const AudioSystemIntermalExtraSourceInfo& info : audio.system.oneShotSources)
        {
            ALint state = 0;
            alGetSourcei(info.sourceId, AL_SOURCE_STATE, &state);
        }
    };
    // Skipping leaves out only the timing table; the checks at the end still run.
    if (!ke::test::SkipBenchmarks())
    {
        PrintRatio("64 source components Update", MedianSeconds(201, components), "raw OpenAL calls", MedianSeconds(201, rawComponents));
        PrintRatio("AudioSystem::Update, 64 one-shots", MedianSeconds(201, oneShots), "raw state queries", MedianSeconds(201, rawOneShots));
    }
    KELMIR_BENCHMARK("64 source components Update") { components(); return sources.size(); };
    KELMIR_BENCHMARK("the same in raw OpenAL calls") { rawComponents(); return sources.size(); };
    KELMIR_BENCHMARK("AudioSystem::Update with 64 one-shots") { oneShots(); return audio.system.oneShotSources.size(); };
    // Confirms that the measured load stayed constant: had sources stopped or multiplied during
    // the runs, the times would not describe 64 of each.
    for (const auto& source : sources)
        CHECK(source->extraSources.size() == 1);
    CHECK(audio.system.oneShotSources.size() == 64);
}

TEST_CASE("Importing a 10 s stereo 16-bit WAV", "[!benchmark][audio]")
{
    LoopbackAudio audio;
    AssetTree tree;
    wav_fixture::Format format;
    format.channels = 2;
    // 441000 frames at 44100 Hz last 10 s. With two channels of two bytes each, that is 1,764,000
    // bytes of samples plus the header.
    const std::vector<uint8_t> file = wav_fixture::Write(format, wav_fixture::Square16(441000, 2, 3000));
    tree.Write("sounds/long.wav", file);
    printf("wav: %zu bytes, 10 s of 44100 Hz stereo\n", file.size());
    const std::string path = "sounds/long.wav";
    AssetDatabase_BinaryImporterHandle handle(&tree.db, ke::string_view(path.c_str(), path.size()));
    AudioClipImporter importer;
    // Allocated once up front, so the reference measures only the copying.
    std::vector<uint8_t> copy(file.size());
    // The REQUIRE stops the test if an import fails, so the time of an early exit is not reported
    // as a fast import. Each run imports the same file through the same handle.
    const auto import = [&] { REQUIRE(importer.ImportAll(handle)); };
    const auto memcpyReference = [&] { memcpy(copy.data(), file.data(), file.size()); };
    if (!ke::test::SkipBenchmarks())
        PrintRatio("import (read, check, decode, upload)", MedianSeconds(21, import), "memcpy of the file", MedianSeconds(21, memcpyReference));
    KELMIR_BENCHMARK("import") { import(); return copy.size(); };
    // Returning a byte from the middle of the target makes the copied data count as used.
    KELMIR_BENCHMARK("memcpy of the file") { memcpyReference(); return copy[copy.size() / 2]; };
    // Ties the timings to a correct result: the imported clip has to be as long as the generated
    // sound.
    CHECK(tree.LoadClip(path)->bufferDuration == Approx(10.0f));
}
