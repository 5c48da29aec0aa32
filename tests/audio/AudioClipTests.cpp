/*
 * Follows WAV files from bytes on disk through the importer to OpenAL buffers. Each test writes
 * generated files into an AssetTree, loads them as clips or calls the importer directly, then
 * compares the clip, the log and the number of live buffers. Three outcomes are kept apart: a
 * playable file gives a clip with a buffer, an unplayable layout gives a clip without one, and a
 * broken file gives no clip. A LoopbackAudio object provides the audio system for as long as it
 * lives, and tests without one cover the case where audio is off.
 */
#include "AudioTestSupport.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioClipImporter.h"
#include "WavFixtures.h"

using namespace audio_test;
using wav_fixture::Format;

namespace
{
    // Builds the exact text of an import message: the importer's errors end with the path of the
    // file being read.
    std::string WhileImporting(const std::string& text, const std::string& path)
    {
        return text + " (while importing " + path + ")";
    }

    struct BufferInfo
    {
        ALint frequency = 0, channels = 0, bits = 0, size = 0;
    };

    // Asks OpenAL what the buffer holds, not the clip, so the checks cover what was really
    // uploaded. The size is in bytes.
    BufferInfo InfoOf(const AudioClip& clip)
    {
        BufferInfo info;
        alGetBufferi(clip.buffer, AL_FREQUENCY, &info.frequency);
        alGetBufferi(clip.buffer, AL_CHANNELS, &info.channels);
        alGetBufferi(clip.buffer, AL_BITS, &info.bits);
        alGetBufferi(clip.buffer, AL_SIZE, &info.size);
        return info;
    }

    // Sets the four layout fields and leaves the rest of Format at its defaults.
    Format Layout(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        Format format;
        format.tag = tag;
        format.channels = channels;
        format.rate = rate;
        format.bits = bits;
        return format;
    }

    // One input file with the layout its buffer must have. The expected values can differ from the
    // file's own, as decoding may widen the samples.
    struct PlayableCase
    {
        const char* name;
        Format format;
        std::vector<uint8_t> data;
        BufferInfo expected;
        float seconds;
    };

    std::vector<PlayableCase> PlayableFiles()
    {
        // Expected size is frames times channels times bytes per sample: 4410 frames of 16-bit
        // stereo make 4410 * 4 = 17640 bytes and last 4410 / 44100 = 0.1 s. For A-law, 800
        // one-byte samples become 1600 bytes after decoding.
        return {
            {"16-bit stereo 44100 Hz", Layout(1, 2, 44100, 16), wav_fixture::Square16(4410, 2, 3000), {44100, 2, 16, 4410 * 4}, 0.1f},
            {"16-bit mono 22050 Hz", Layout(1, 1, 22050, 16), wav_fixture::Square16(2205, 1, 3000), {22050, 1, 16, 2205 * 2}, 0.1f},
            {"unsigned 8-bit mono", Layout(1, 1, 8000, 8), std::vector<uint8_t>(800, 0xc0), {8000, 1, 8, 800}, 0.1f},
            {"unsigned 8-bit stereo", Layout(1, 2, 8000, 8), std::vector<uint8_t>(1600, 0x40), {8000, 2, 8, 1600}, 0.1f},
            // SDL decodes A-law to signed 16-bit samples.
            {"A-law mono", Layout(6, 1, 8000, 8), std::vector<uint8_t>(800, 0x55), {8000, 1, 16, 1600}, 0.1f},
        };
    }
}

TEST_CASE("Playable WAV files give clips with buffers in their layout", "[audio][clip]")
{
    LoopbackAudio audio;
    AssetTree tree;
    for (const PlayableCase& c : PlayableFiles())
    {
        CAPTURE(c.name);
        const std::string path = std::string("sounds/") + c.name + ".wav";
        tree.Write(path, wav_fixture::Write(c.format, c.data));
        tinystl::shared_ptr<AudioClip> clip = tree.LoadClip(path);
        REQUIRE(clip);
        REQUIRE(clip->HasBuffer());
        const BufferInfo info = InfoOf(*clip);
        CHECK(info.frequency == c.expected.frequency);
        CHECK(info.channels == c.expected.channels);
        CHECK(info.bits == c.expected.bits);
        CHECK(info.size == c.expected.size);
        CHECK(clip->bufferDuration == Approx(c.seconds));
    }
    // A successful import must log nothing at all, not even a warning.
    CHECK(tree.log.messages.empty());
}

TEST_CASE("Broken WAV files are refused with their reason and make nothing", "[audio][clip]")
{
    LoopbackAudio audio;
    AssetTree tree;
    // Baseline for the leak checks: a refused file must leave the number of live buffers as it
    // was.
    const int buffersBefore = LiveBufferCount();
    for (const wav_fixture::Case& c : wav_fixture::BrokenFiles())
    {
        CAPTURE(c.name);
        const std::string path = "sounds/" + c.name + ".wav";
        tree.Write(path, c.bytes);
        // Clearing before each load lets the checks below address this file's messages by
        // position.
        tree.log.messages.clear();
        CHECK_FALSE(tree.LoadClip(path));
        REQUIRE(tree.log.messages.size() >= 2);
        // The first message is fixed and names the failing call. The second carries the reason for
        // this file, so it is searched for a fragment and not compared whole.
        CHECK(tree.log.messages[0].text == WhileImporting("SDL_LoadWAV_IO error", path));
        const std::string& reason = tree.log.messages[1].text;
        CHECK(reason.find(c.reason) != std::string::npos);
        CHECK(reason.find("(while importing " + path + ")") != std::string::npos);
        // The suffix alone would satisfy the check above; the text must be longer, so a reason
        // really stands before it.
        CHECK(reason.size() > WhileImporting("", path).size());
        CHECK(LiveBufferCount() == buffersBefore);
    }
    SECTION("a missing file")
    {
        // Drops the messages left by the last broken file, so the error found next belongs to the
        // missing one.
        tree.log.messages.clear();
        CHECK_FALSE(tree.LoadClip("sounds/missing.wav"));
        CHECK(tree.HasError(WhileImporting("Failed to create rwops", "sounds/missing.wav")));
    }
}

TEST_CASE("Unplayable layouts leave the clip without a buffer and say why", "[audio][clip]")
{
    LoopbackAudio audio;
    AssetTree tree;
    const int buffersBefore = LiveBufferCount();
    for (const wav_fixture::Case& c : wav_fixture::UnplayableFiles())
    {
        CAPTURE(c.name);
        const std::string path = "sounds/" + c.name + ".wav";
        tree.Write(path, c.bytes);
        tree.log.messages.clear();
        tinystl::shared_ptr<AudioClip> clip = tree.LoadClip(path);
        // Unlike a broken file, an unplayable one still yields a clip object; it just has no
        // buffer. The reason is logged once and no buffer stays behind.
        REQUIRE(clip);
        CHECK_FALSE(clip->HasBuffer());
        CHECK(tree.CountErrors("Unsupported sound: ") == 1);
        CHECK(tree.HasError(c.reason));
        CHECK(tree.HasError("(while importing " + path + ")"));
        CHECK(LiveBufferCount() == buffersBefore);
    }
    SECTION("the import itself reports the failure")
    {
        // Relies on the loop above having written this file, so the section has to stay after it.
        // The import returns false here even though LoadClip hands out a clip.
        const std::string path = "sounds/three channels.wav";
        AudioClipImporter importer;
        AssetDatabase_BinaryImporterHandle handle(&tree.db, ke::string_view(path.c_str(), path.size()));
        CHECK_FALSE(importer.ImportAll(handle));
    }
}

TEST_CASE("Without audio every decodable file imports as a clip without a buffer", "[audio][clip]")
{
    // Precondition: no audio system may be left running by an earlier test, or buffers would be
    // created after all.
    REQUIRE_FALSE(audioInited);
    AssetTree tree;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const PlayableCase& c : PlayableFiles())
        files.push_back({c.name, wav_fixture::Write(c.format, c.data)});
    // The layouts refused with audio on are included on purpose: without audio nothing is
    // uploaded, so the same files must import successfully and without an error.
    for (const wav_fixture::Case& c : wav_fixture::UnplayableFiles())
        files.push_back({c.name, c.bytes});
    for (const auto& [name, bytes] : files)
    {
        CAPTURE(name);
        const std::string path = "sounds/" + name + ".wav";
        tree.Write(path, bytes);
        AudioClipImporter importer;
        AssetDatabase_BinaryImporterHandle handle(&tree.db, ke::string_view(path.c_str(), path.size()));
        CHECK(importer.ImportAll(handle));
        tinystl::shared_ptr<AudioClip> clip = tree.LoadClip(path);
        REQUIRE(clip);
        CHECK_FALSE(clip->HasBuffer());
        // The duration comes from the decoded data, not from a buffer, so it is known even without
        // audio.
        CHECK(clip->bufferDuration > 0.0f);
    }
    CHECK(tree.log.messages.empty());
}

TEST_CASE("The importer's lists", "[audio][clip]")
{
    AssetTree tree;
    AudioClipImporter importer;
    const ke::vector<ke::string> extensions = importer.GetListOfAcceptableFileExtentions();
    REQUIRE(extensions.size() == 1);
    CHECK(extensions[0] == "wav");
    ke::vector<AssetImporter::ObjectInfo> infos;
    // No "a.wav" has been written to the tree: the object list is the same fixed single entry and
    // does not need the file's contents.
    importer.GetListOfObjectInfos(infos, AssetDatabase_BinaryImporterHandle(&tree.db, ke::string_view("a.wav")));
    REQUIRE(infos.size() == 1);
    CHECK(infos[0].localId == "clip");
    CHECK(infos[0].type == AudioClip::TypeOf());
    CHECK(std::string(AudioClip::TypeOf()->GetName()) == "AudioClip");
    CHECK(AudioClip::TypeOf()->GetParentType() == Object::TypeOf());
    // A new clip holds the largest 32-bit unsigned value as its buffer name, so "no buffer" can be
    // told from a real one.
    CHECK(AudioClip().buffer == 4294967295u);
}

TEST_CASE("Reloading clips leaks no OpenAL buffer", "[audio][clip]")
{
    LoopbackAudio audio;
    AssetTree tree;
    const std::string path = "sounds/tone.wav";
    // 441 mono frames at the default 44100 Hz make a sound of 10 ms, short enough to play to its
    // end in the last section.
    tree.Write(path, wav_fixture::Write(Format(), wav_fixture::Square16(441, 1, 3000)));
    // Taken before the first load, so one loaded clip must show as exactly before + 1. Each
    // section starts with a new audio system and tree, as Catch runs the test case again for each
    // of them.
    const int before = LiveBufferCount();
    SECTION("unloading and loading again")
    {
        for (int i = 0; i < 5; ++i)
        {
            // The returned pointer is dropped at once, which leaves the database as the clip's
            // owner, so UnloadAll can destroy it and free the buffer.
            REQUIRE(tree.LoadClip(path));
            CHECK(LiveBufferCount() == before + 1);
            tree.db.UnloadAll();
            CHECK(LiveBufferCount() == before);
        }
    }
    SECTION("importing over a loaded clip resets it in place")
    {
        tinystl::shared_ptr<AudioClip> clip = tree.LoadClip(path);
        REQUIRE(clip);
        AudioClipImporter importer;
        AssetDatabase_BinaryImporterHandle handle(&tree.db, ke::string_view(path.c_str(), path.size()));
        for (int i = 0; i < 3; ++i)
        {
            REQUIRE(importer.ImportAll(handle));
            // The clip keeps its identity, so holders of the pointer see the new data. The count
            // staying at before + 1 shows that each import releases the previous buffer.
            CHECK(tree.LoadClip(path) == clip);
            CHECK(clip->HasBuffer());
            CHECK(LiveBufferCount() == before + 1);
        }
    }
    SECTION("a clip destroyed while it plays keeps playing, and its buffer goes once it stops")
    {
        tinystl::shared_ptr<AudioClip> clip = tree.LoadClip(path);
        REQUIRE(clip);
        audio.system.PlayOneShot(clip, ke::Vector3(0, 0, 1), 1.0f, 1.0f);
        // Gives up the test's own reference; UnloadAll then removes the database's. OpenAL refuses
        // to delete a buffer that is still attached to a source, so the buffer has to wait for the
        // one-shot to finish.
        clip.reset();
        tree.db.UnloadAll();
        CHECK(LiveBufferCount() == before + 1);
        // Sound in the rendered output shows that the one-shot really continues after its clip is
        // gone, not merely that the buffer still exists.
        CHECK(audio.Render(200).Rms(0) > 100.0);
        // Renders until the audio system has dropped the finished one-shot; only then may the
        // buffer count return to the baseline.
        REQUIRE(audio.RenderUntil([&] { return audio.system.oneShotSources.empty(); }, 44100));
        CHECK(LiveBufferCount() == before);
    }
}
