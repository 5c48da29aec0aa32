// Sound sources through kelmir-convert: the engine reads them as they are, so the converter only
// checks them, with the engine's reader and rules, and writes nothing into the cache.

#include "ConverterTestSupport.h"

#include "AssetConverter.h"
#include "WavFixtures.h"

#include "TestSupport.h"

using namespace kconvert;
namespace fs = std::filesystem;

namespace
{
    // Runs one whole conversion in its constructor: it writes the bytes as the only asset,
    // converts the tree without force and keeps the summary, the log and the folders for the test
    // to check.
    struct SoundRun
    {
        ScratchFolder folder;
        // Must be a member, so that it exists before the constructor body starts the converter and
        // still holds the messages when the test looks at them.
        LogCapture log;
        ConvertSummary summary;

        SoundRun(const std::string& path, const std::vector<uint8_t>& bytes)
        {
            folder.Write("assets/" + path, bytes);
            summary = AssetConverter({folder.Path() / "assets", folder.Path() / "cache", false}).Run();
        }
        bool CacheIsEmpty() const
        {
            const fs::path cache = folder.Path() / "cache";
            // The existence test comes first because opening an iterator on a missing folder
            // throws. A default iterator marks the end, so equality means there is no entry at
            // all, not even an empty subfolder.
            return !fs::exists(cache) || fs::recursive_directory_iterator(cache) == fs::recursive_directory_iterator();
        }
    };
}

TEST_CASE("Playable sounds pass the converter and leave the cache alone", "[converter][sound]")
{
    wav_fixture::Format stereo;
    stereo.channels = 2;
    wav_fixture::Format bytes8;
    bytes8.bits = 8;
    const struct { const char* path; std::vector<uint8_t> bytes; } cases[] = {
        {"sounds/mono.wav", wav_fixture::Write(wav_fixture::Format(), wav_fixture::Square16(441, 1, 1000))},
        {"sounds/stereo.wav", wav_fixture::Write(stereo, wav_fixture::Square16(441, 2, 1000))},
        {"sounds/u8.wav", wav_fixture::Write(bytes8, std::vector<uint8_t>(441, 0x80))},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.path);
        SoundRun run(c.path, c.bytes);
        CHECK(run.summary.failed == 0);
        // A sound that passes is counted nowhere; reporting it as up to date would also be wrong.
        CHECK(run.summary.upToDate == 0);
        CHECK(run.summary.converted == 0);
        CHECK_FALSE(run.log.Has(LogLevel::Error, {}));
        CHECK(run.CacheIsEmpty());
    }
}

TEST_CASE("Sounds the engine refuses fail the conversion with their reason", "[converter][sound]")
{
    // Both fixture lists go through the same checks, so a malformed file and a well-formed one
    // that cannot be played must fail alike.
    std::vector<wav_fixture::Case> cases = wav_fixture::BrokenFiles();
    for (wav_fixture::Case& c : wav_fixture::UnplayableFiles())
        cases.push_back(std::move(c));
    for (const wav_fixture::Case& c : cases)
    {
        CAPTURE(c.name);
        // The case name becomes the file name, so fixture names have to be valid in a path.
        const std::string path = "sounds/" + c.name + ".wav";
        SoundRun run(path, c.bytes);
        CHECK(run.summary.failed == 1);
        CHECK(run.log.Has(LogLevel::Error, {"Failed to convert '" + path + "': ", c.reason}));
        CHECK(run.CacheIsEmpty());
    }
}
