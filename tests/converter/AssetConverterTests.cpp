// kelmir-convert over asset trees: what it writes, when it converts again,
// and how it treats sources it cannot convert.

#include "ConverterTestSupport.h"

#include "AssetConverter.h"
#include "CacheFolder.h"
#include "ContentSet.h"
#include "DdsFile.h"
#include "MeshAssetReader.h"
#include "MetaRecords.h"
#include "ProceduralTextures.h"

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Compression.h"

#include "TestSupport.h"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <map>

using namespace kconvert;
namespace fs = std::filesystem;

namespace
{
    // A scratch folder with the asset tree and the cache side by side. folder has to stay the
    // first member: members are initialised in declaration order, and assets and cache are built
    // from folder.Path().
    struct Tree
    {
        ScratchFolder folder;
        fs::path assets = folder.Path() / "assets";
        fs::path cache = folder.Path() / "cache";

        // The path is relative to the asset root. The "assets/" prefix repeats the folder name in
        // the assets field, so the two have to change together.
        void WriteAsset(const std::string& path, const std::vector<uint8_t>& bytes) const
        {
            folder.Write("assets/" + path, bytes);
        }
        void WriteAsset(const std::string& path, const std::string& text) const { folder.Write("assets/" + path, text); }

        // Sets a file's modification time, so that a change is seen within the same second.
        void Touch(const std::string& path, time_t when) const
        {
            // The first field is the access time and the second the modification time, both in
            // whole seconds.
            const utimbuf times{when, when};
            REQUIRE(utime((assets / path).c_str(), &times) == 0);
        }

        // Builds a new converter for each run, so a later run cannot lean on members of an earlier
        // one: what it treats as up to date has to come from the files on disk.
        ConvertSummary Run(bool force = false) const { return AssetConverter({assets, cache, force}).Run(); }
    };

    // Returns the unpacked bytes of a stored texture file. Decompress replaces the buffer's
    // content in place, so the result is read back from the same buffer. The REQUIRE ends the
    // calling test when the file does not unpack.
    std::vector<uint8_t> Decompressed(const fs::path& path)
    {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        BinaryBuffer buffer(ke::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()));
        REQUIRE(Compression::Decompress(buffer));
        return std::vector<uint8_t>(buffer.GetData().begin(), buffer.GetData().end());
    }

    // Takes the file byte for byte, so line ends and NUL bytes arrive unchanged.
    std::string Text(const fs::path& path)
    {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

    // Lists files relative to root with forward slashes. Folders are left out, so an empty folder
    // does not show in the result. Iterating a root that does not exist throws, so callers that
    // may have no cache folder check for it first.
    std::vector<std::string> FilesUnder(const fs::path& root)
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files.push_back(entry.path().lexically_relative(root).generic_string());
        // Directory iteration has no defined order; without the sort, comparisons with a literal
        // list would depend on the file system.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Returns the number of model and image sources among the files, each one cache entry.
    int WriteGeneratedContent(const Tree& tree)
    {
        std::vector<contentgen::GeneratedFile> files;
        std::string error;
        int written = 0;
        REQUIRE(contentgen::GenerateContent(files, error));
        REQUIRE(contentgen::WriteContent(tree.assets, files, written, error));
        // Counts from the generated list rather than from the folder, so files a test adds
        // afterwards are not included. The comparison is case sensitive: ".PNG" would not count.
        return int(std::count_if(files.begin(), files.end(), [](const contentgen::GeneratedFile& file) {
            const std::string extension = fs::path(file.path).extension().string();
            return extension == ".glb" || extension == ".png";
        }));
    }
}

TEST_CASE("The converter writes every cache entry with its meta record", "[converter][tool]")
{
    Tree tree;
    // The two files added next are not in this count, so the converted total also shows that
    // neither was taken as a source. The hidden one has a source extension but holds plain text,
    // so picking it up would upset the totals.
    const int sources = WriteGeneratedContent(tree);
    tree.WriteAsset("notes/readme.txt", std::string("not an asset"));
    tree.WriteAsset(".hidden/secret.png", std::string("skipped"));
    const ConvertSummary summary = tree.Run();
    REQUIRE(summary.converted == sources);
    REQUIRE(summary.failed == 0);

    // The whole listing is compared, so a surplus file fails the test just as a lost one does. New
    // content has to be added here in byte order: capitals sort before small letters ("MeshAsset"
    // before "meta"), and '.' before letters ("grenade.glb" before "grenadeBox.glb"). An embedded
    // texture yields two files with its name as prefix: crate_checker gives crate_checkermeta and
    // crate_checkertexture.
    REQUIRE(FilesUnder(tree.cache) == std::vector<std::string>{
        "models/box.glb/MeshAsset", "models/box.glb/meta", "models/box.glb/textures/crate_checkermeta",
        "models/box.glb/textures/crate_checkertexture", "models/bullet.glb/MeshAsset", "models/bullet.glb/meta",
        "models/capsule.glb/MeshAsset", "models/capsule.glb/meta",
        "models/capsule.glb/textures/capsule_gradientmeta", "models/capsule.glb/textures/capsule_gradienttexture",
        "models/character.glb/MeshAsset", "models/character.glb/meta", "models/grenade.glb/MeshAsset",
        "models/grenade.glb/meta", "models/grenade.glb/textures/propsmeta",
        "models/grenade.glb/textures/propstexture", "models/grenadeBox.glb/MeshAsset", "models/grenadeBox.glb/meta",
        "models/grenadeBox.glb/textures/propsmeta", "models/grenadeBox.glb/textures/propstexture",
        "models/level.glb/MeshAsset", "models/level.glb/meta", "models/level.glb/textures/level_bricksmeta",
        "models/level.glb/textures/level_brickstexture", "models/level.glb/textures/level_stonemeta",
        "models/level.glb/textures/level_stonetexture", "models/particleCube.glb/MeshAsset",
        "models/particleCube.glb/meta", "models/riflePickup.glb/MeshAsset", "models/riflePickup.glb/meta",
        "models/riflePickup.glb/textures/propsmeta", "models/riflePickup.glb/textures/propstexture",
        "models/shotgunPickup.glb/MeshAsset", "models/shotgunPickup.glb/meta",
        "models/shotgunPickup.glb/textures/propsmeta", "models/shotgunPickup.glb/textures/propstexture",
        "models/sphere.glb/MeshAsset", "models/sphere.glb/meta", "models/survivor.glb/MeshAsset",
        "models/survivor.glb/meta", "models/survivor.glb/textures/survivormeta",
        "models/survivor.glb/textures/survivortexture", "models/unitCube.glb/MeshAsset", "models/unitCube.glb/meta",
        "models/unitSphere.glb/MeshAsset", "models/unitSphere.glb/meta", "models/zombie.glb/MeshAsset",
        "models/zombie.glb/meta", "models/zombie.glb/textures/zombie1meta",
        "models/zombie.glb/textures/zombie1texture", "textures/bloodSplat.png/meta",
        "textures/bloodSplat.png/texture", "textures/bloodSplatPbr.png/meta", "textures/bloodSplatPbr.png/texture",
        "textures/blueNoise.png/meta", "textures/blueNoise.png/texture", "textures/brdfLut.png/meta",
        "textures/brdfLut.png/texture", "textures/bricks.png/meta", "textures/bricks.png/texture",
        "textures/bulletHole.png/meta", "textures/bulletHole.png/texture", "textures/bulletHolePbr.png/meta",
        "textures/bulletHolePbr.png/texture", "textures/checker.png/meta", "textures/checker.png/texture",
        "textures/gradient.png/meta", "textures/gradient.png/texture", "textures/smoke.png/meta",
        "textures/smoke.png/texture", "textures/stickBase.png/meta", "textures/stickBase.png/texture",
        "textures/stickKnob.png/meta", "textures/stickKnob.png/texture", "textures/survivor.png/meta",
        "textures/survivor.png/texture", "textures/white.png/meta", "textures/white.png/texture",
        "textures/zombie1.png/meta", "textures/zombie1.png/texture", "textures/zombie2.png/meta",
        "textures/zombie2.png/texture", "textures/zombie3.png/meta", "textures/zombie3.png/texture"});

    LibraryMeshMeta meshMeta;
    REQUIRE(ReadMetaYaml(Text(tree.cache / "models/box.glb/meta"), meshMeta));
    // Model and texture records carry separate version numbers, 16 here and 14 for textures below.
    // A raised version has to be raised here too, and the section that writes an older one into a
    // record depends on this value.
    REQUIRE(meshMeta.importerVersion == 16);
    REQUIRE(meshMeta.lastAssetChangeTime == ModificationTime(tree.assets / "models/box.glb"));
    // This test puts no option file beside the model, and the record then holds 0 as its time.
    REQUIRE(meshMeta.lastMetaChangeTime == 0);
    REQUIRE(meshMeta.listOfMeshes == std::vector<std::string>{"Box"});
    REQUIRE(meshMeta.listOfMaterials == std::vector<std::string>{"Crate"});
    // Texture paths in the record start with a slash but are relative to the entry's own folder:
    // this one is the file models/box.glb/textures/crate_checkertexture.
    REQUIRE(meshMeta.listOfTextures == std::vector<std::string>{"/textures/crate_checkertexture"});
    REQUIRE(meshMeta.listOfAnimations.empty());

    TextureLibraryMeta textureMeta;
    REQUIRE(ReadMetaYaml(Text(tree.cache / "textures/checker.png/meta"), textureMeta));
    REQUIRE(textureMeta.importerVersion == 14);
    REQUIRE(textureMeta.isCompressed);
    REQUIRE(textureMeta.changeDate == ModificationTime(tree.assets / "textures/checker.png"));

    // Texture files are stored compressed, so they are unpacked before the DDS parser sees them.
    const std::vector<uint8_t> dds = Decompressed(tree.cache / "textures/checker.png/texture");
    DdsImage image;
    std::string error;
    REQUIRE(ParseDds(dds.data(), dds.size(), image, error));
    REQUIRE(image.description.format == kgfx::TextureFormat::RGBA8);
    REQUIRE(image.description.width == 128);
    // A full chain down to one texel: 128, 64, 32, 16, 8, 4, 2 and 1 make 8 levels.
    REQUIRE(image.description.mipCount == 8);

    const std::vector<uint8_t> embedded = Decompressed(tree.cache / "models/box.glb/textures/crate_checkertexture");
    REQUIRE(ParseDds(embedded.data(), embedded.size(), image, error));

    // Unlike the textures, the model file is handed to its reader exactly as stored, without a
    // call to Decompressed.
    const std::vector<uint8_t> model = ReadBytes(tree.cache / "models/character.glb/MeshAsset");
    MeshAssetContent content;
    REQUIRE(ReadMeshAssetFile(model.data(), model.size(), content, error));
    REQUIRE(content.animations.size() == 1);
}

TEST_CASE("PNG and TGA sources of one image convert to the same texture", "[converter][tool]")
{
    // The colours differ in red, blue and alpha, so a swapped channel order or a lost alpha in one
    // of the two decoders would make the textures differ.
    const uint8_t a[4] = {250, 10, 10, 255}, b[4] = {10, 10, 250, 128};
    const contentgen::Image image = contentgen::MakeGradient(32, 16, a, b);
    Tree tree;
    tree.WriteAsset("textures/g.png", contentgen::EncodePng(image));
    tree.WriteAsset("textures/g.tga", contentgen::EncodeTga(image));
    // With mips switched off the file holds a single level, which keeps the size sum below simple.
    // Both sources need the same options, or the outputs would differ for that reason alone.
    tree.WriteAsset("textures/g.tga.meta", std::string("TextureMeta:\n  hasMips: false\n"));
    tree.WriteAsset("textures/g.png.meta", std::string("TextureMeta:\n  hasMips: false\n"));
    // The sources share the stem "g" but get an entry each, because the entry folder is named
    // after the full file name with its extension.
    REQUIRE(tree.Run().converted == 2);
    const std::vector<uint8_t> fromPng = Decompressed(tree.cache / "textures/g.png/texture");
    REQUIRE(fromPng == Decompressed(tree.cache / "textures/g.tga/texture"));
    // The first stored texel is the top-left one of the image.
    REQUIRE(fromPng.size() == 128 + 32 * 16 * 4);
    // The texels start after 128 bytes, the 4-byte DDS magic and the 124-byte header. The first
    // one has to read 250, 10, 10, 255; stored in BGRA order it would be 10, 10, 250, 255.
    REQUIRE(std::vector<uint8_t>(fromPng.begin() + 128, fromPng.begin() + 132) == std::vector<uint8_t>(a, a + 4));
}

// Catch runs the test case from the top for each section, so each change below is made to a fresh
// tree whose entries have just been found up to date.
TEST_CASE("Entries are converted again only when their sources change", "[converter][tool]")
{
    Tree tree;
    const int sources = WriteGeneratedContent(tree);
    REQUIRE(tree.Run().converted == sources);
    REQUIRE(tree.Run().upToDate == sources);

    SECTION("a new option file")
    {
        // The image itself is untouched; the appearance of an option file beside it is enough to
        // make the entry stale. The two options show up in the result below as format BC1 and a
        // single mip level.
        tree.WriteAsset("textures/bricks.png.meta", std::string("TextureMeta:\n  formatEnum: 0\n  hasMips: false\n"));
        const ConvertSummary summary = tree.Run();
        REQUIRE(summary.converted == 1);
        REQUIRE(summary.upToDate == sources - 1);
        const std::vector<uint8_t> dds = Decompressed(tree.cache / "textures/bricks.png/texture");
        DdsImage image;
        std::string error;
        REQUIRE(ParseDds(dds.data(), dds.size(), image, error));
        REQUIRE(image.description.format == kgfx::TextureFormat::BC1);
        REQUIRE(image.description.mipCount == 1);
        TextureLibraryMeta meta;
        REQUIRE(ReadMetaYaml(Text(tree.cache / "textures/bricks.png/meta"), meta));
        // The record keeps the option file's own time apart from the image's, so that a later edit
        // of either one can be noticed.
        REQUIRE(meta.metaChangeDate == ModificationTime(tree.assets / "textures/bricks.png.meta"));
    }
    SECTION("a source with another modification time")
    {
        // The content stays the same and the new time lies in January 1970, before the recorded
        // one. A check for "newer than the record" would miss it; a differing time has to be
        // enough.
        tree.Touch("models/sphere.glb", 1000000);
        REQUIRE(tree.Run().converted == 1);
    }
    SECTION("an older importer version in the record")
    {
        LibraryMeshMeta meta;
        REQUIRE(ReadMetaYaml(Text(tree.cache / "models/box.glb/meta"), meta));
        // The rest of the record is written back as it was read, so the version number, 15 against
        // the current 16, is the sole reason to convert.
        meta.importerVersion = 15;
        tree.folder.Write("cache/models/box.glb/meta", WriteMetaYaml(meta));
        REQUIRE(tree.Run().converted == 1);
    }
    SECTION("a missing data file")
    {
        // The record is still there and matches its source, so reading it alone would report the
        // entry as up to date. The data files have to be looked for as well.
        fs::remove(tree.cache / "textures/gradient.png/texture");
        REQUIRE(tree.Run().converted == 1);
    }
    SECTION("forced")
    {
        // Nothing has changed since the last run, so the converted count comes from the force flag
        // alone.
        REQUIRE(tree.Run(true).converted == sources);
    }
}

TEST_CASE("Sources that cannot be converted are reported and leave no entry", "[converter][tool]")
{
    const std::vector<uint8_t> glb = GlbBytes(contentgen::BoxScene());
    std::vector<uint8_t> glbWithBadImage = glb;
    // Damage the PNG signature of the embedded image.
    const uint8_t signature[] = {0x89, 'P', 'N', 'G'};
    // The end check has to come before the write through the iterator. Changing one byte in place,
    // 'P' to 'X', keeps the lengths in the GLB valid, so the failure comes from the image and not
    // from the container.
    auto at = std::search(glbWithBadImage.begin(), glbWithBadImage.end(), signature, signature + 4);
    REQUIRE(at != glbWithBadImage.end());
    at[1] = 'X';

    // Each message is a piece of the expected log text; the empty one for the truncated model
    // leaves the reason open. The magic case has a complete 12-byte header, so only its four
    // letters are wrong. The short TGA announces 2 x 2 texels of 24 bits, which need 12 bytes, but
    // 3 bytes follow its 18-byte header.
    const struct { const char* path; std::vector<uint8_t> bytes; const char* message; } cases[] = {
        {"models/truncated.glb", std::vector<uint8_t>(glb.begin(), glb.begin() + long(glb.size() / 2)), ""},
        {"models/magic.glb", std::vector<uint8_t>{'g', 'l', 'T', 'X', 2, 0, 0, 0, 12, 0, 0, 0}, "bad magic"},
        {"models/empty.glb", {}, "bad magic"},
        {"models/badimage.glb", glbWithBadImage, "embedded texture 'crate_checker'"},
        {"textures/broken.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3}, "the PNG image is truncated"},
        {"textures/empty.tga", {}, "the image is empty"},
        {"textures/short.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0, 1, 2, 3}, "the TGA image is truncated"},
        {"textures/short.dds", std::vector<uint8_t>{'D', 'D', 'S', ' ', 124, 0, 0, 0}, "not a DDS file"},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.path);
        // A new tree for each case, so the totals below speak of this one source.
        Tree tree;
        tree.WriteAsset(c.path, c.bytes);
        LogCapture log;
        const ConvertSummary summary = tree.Run();
        REQUIRE(summary.failed == 1);
        REQUIRE(summary.converted == 0);
        REQUIRE(log.Has(LogLevel::Error, {"Failed to convert '", c.path, c.message}));
        REQUIRE_FALSE(fs::exists(tree.cache / c.path));
        // The existence check has to come first, since FilesUnder throws for a missing folder. The
        // second pair of parentheses is needed because Catch cannot take apart an expression with
        // || at its top level.
        REQUIRE((!fs::exists(tree.cache) || FilesUnder(tree.cache).empty()));
    }
}

// Each section breaks the checker texture in one way, and the shared part after the sections runs
// the converter and checks the outcome. As each pass enters one section, exactly one failure is
// expected and the remaining entries stay up to date.
TEST_CASE("A broken source keeps the entry of its last good version", "[converter][tool]")
{
    Tree tree;
    const int sources = WriteGeneratedContent(tree);
    REQUIRE(tree.Run().failed == 0);
    const std::vector<uint8_t> before = ReadBytes(tree.cache / "textures/checker.png/texture");
    const fs::path source = tree.assets / "textures/checker.png";
    const fs::path options = tree.assets / "textures/checker.png.meta";
    // Sections that do not set it leave it empty; the log check then rests on the name of the
    // source.
    std::string reason;

    SECTION("a source that no longer decodes")
    {
        tree.WriteAsset("textures/checker.png", std::string("garbage"));
        tree.Touch("textures/checker.png", 1000000);
    }
    SECTION("a source that became a FIFO")
    {
        fs::remove(source);
        // Opening a FIFO for reading blocks until a writer appears, and there is none here. The
        // file type has to be checked before the open, or this test would hang instead of fail.
        REQUIRE(mkfifo(source.c_str(), 0600) == 0);
        tree.Touch("textures/checker.png", 1000000);
        reason = "the file cannot be read: it is a FIFO, not a regular file";
    }
    SECTION("a source that became a symlink loop")
    {
        fs::remove(source);
        // A relative target is resolved from the link's own folder, so the link points to itself.
        // Touch cannot be used here: utime follows links and would fail on the loop. The expected
        // reason ends with the system's own error text.
        fs::create_symlink("checker.png", source);
        reason = "the file cannot be read: Too many levels of symbolic links";
    }
    SECTION("an option file that is not YAML")
    {
        // The bracket opens a YAML list that is never closed. No Touch is needed in the option
        // file sections, since the first run saw no such file.
        tree.WriteAsset("textures/checker.png.meta", std::string("TextureMeta: [unclosed\n"));
        reason = "textures/checker.png.meta: the option file is not valid YAML";
    }
    SECTION("an option file with a NUL byte")
    {
        // Parsed up to the NUL alone, the text would be a valid option file.
        const char text[] = "TextureMeta:\n  wrapMode: 1\n\0  samplingMode: 1\n";
        // The explicit length keeps the NUL and the text behind it; built from the pointer alone,
        // the string would end at the NUL. The -1 drops just the terminator that the compiler adds
        // to the literal.
        tree.WriteAsset("textures/checker.png.meta", std::string(text, sizeof(text) - 1));
        reason = "textures/checker.png.meta: the option file is not valid YAML";
    }
    SECTION("an option file with a bad value")
    {
        // This text is valid YAML, so the failure comes from the value: an unknown format number
        // fails the conversion instead of falling back to a default.
        tree.WriteAsset("textures/checker.png.meta", std::string("TextureMeta:\n  formatEnum: 500\n"));
    }
    SECTION("an option file that is a FIFO")
    {
        REQUIRE(mkfifo(options.c_str(), 0600) == 0);
        reason = "textures/checker.png.meta: cannot be read: it is a FIFO, not a regular file";
    }
    SECTION("an option file that is a folder")
    {
        // A folder in the option file's place counts as an unreadable option file, not as an
        // absent one; otherwise the texture would be converted with default options.
        fs::create_directories(options);
        reason = "textures/checker.png.meta: cannot be read: it is a folder, not a regular file";
    }
    LogCapture log;
    const ConvertSummary summary = tree.Run();
    REQUIRE(summary.failed == 1);
    // One broken source does not stop the run: the others are still checked and counted.
    REQUIRE(summary.upToDate == sources - 1);
    REQUIRE(log.Has(LogLevel::Error, {"Failed to convert 'textures/checker.png'", reason}));
    REQUIRE(ReadBytes(tree.cache / "textures/checker.png/texture") == before);
    // No staging or old folders are left beside the entry.
    for (const fs::directory_entry& entry : fs::directory_iterator(tree.cache / "textures"))
        REQUIRE(entry.path().filename().string()[0] != '.');
}

// The model counterpart of the option file sections above. The model file itself is unchanged, so
// the new FIFO beside it is what makes the entry stale.
TEST_CASE("A model whose option file cannot be read keeps its entry", "[converter][tool]")
{
    Tree tree;
    WriteGeneratedContent(tree);
    REQUIRE(tree.Run().failed == 0);
    const std::vector<uint8_t> before = ReadBytes(tree.cache / "models/box.glb/MeshAsset");
    REQUIRE(mkfifo((tree.assets / "models/box.glb.meta").c_str(), 0600) == 0);
    LogCapture log;
    REQUIRE(tree.Run().failed == 1);
    // Source name and reason form one piece of text here, so their order within the message is
    // checked too.
    REQUIRE(log.Has(LogLevel::Error, {"Failed to convert 'models/box.glb': models/box.glb.meta: cannot be read: it is a FIFO"}));
    REQUIRE(ReadBytes(tree.cache / "models/box.glb/MeshAsset") == before);
}

// A damaged record belongs to the cache, not to the sources, so it leads to a new conversion and
// is not counted as a failure.
TEST_CASE("Cache records that are no regular files are converted again instead of read", "[converter][tool]")
{
    Tree tree;
    WriteGeneratedContent(tree);
    REQUIRE(tree.Run().failed == 0);
    const fs::path record = tree.cache / "textures/checker.png/meta";
    SECTION("a FIFO")
    {
        fs::remove(record);
        // The source is unchanged and the data file is still there, so the record is the one thing
        // wrong. A plain open of it would block, as no writer exists.
        REQUIRE(mkfifo(record.c_str(), 0600) == 0);
    }
    SECTION("a folder")
    {
        fs::remove(record);
        fs::create_directories(record);
    }
    const ConvertSummary summary = tree.Run();
    REQUIRE(summary.converted == 1);
    REQUIRE(summary.failed == 0);
    TextureLibraryMeta meta;
    // Reading the record back shows that a regular file has taken the place of the FIFO or the
    // non-empty check of a folder.
    REQUIRE(ReadMetaYaml(Text(record), meta));
}

TEST_CASE("A cache folder that would replace sources is refused before anything is written", "[converter][tool]")
{
    Tree tree;
    WriteGeneratedContent(tree);
    // "link" is a second way to the asset folder, and "loop" points to itself, so a path through
    // it cannot be resolved.
    fs::create_directory_symlink(tree.assets, tree.folder.Path() / "link");
    fs::create_symlink("loop", tree.folder.Path() / "loop");
    // A snapshot of the sources by relative path, compared with the tree after each refused run.
    std::map<std::string, std::vector<uint8_t>> sources;
    for (const std::string& file : FilesUnder(tree.assets))
        sources[file] = ReadBytes(tree.assets / file);

    // The first four rows are spellings of the asset folder itself, so the check has to work on
    // resolved paths rather than on text. The row for folder.Path() is its parent. The "holds
    // sources" rows lie inside the asset folder, and their message names a source relative to the
    // refused folder, not to the asset root.
    const struct { const char* what; fs::path cache; const char* reason; } cases[] = {
        {"the asset folder", tree.assets, "holds the asset folder"},
        {"with a trailing separator", tree.assets.string() + "/", "holds the asset folder"},
        {"through '..'", tree.assets / "models/../.", "holds the asset folder"},
        {"through a symlink", tree.folder.Path() / "link", "holds the asset folder"},
        {"a folder holding the asset folder", tree.folder.Path(), "holds the asset folder"},
        {"a source folder inside the asset folder", tree.assets / "textures", "holds sources ('bloodSplat.png')"},
        {"a source folder through a symlink", tree.folder.Path() / "link/models", "holds sources ('box.glb')"},
        {"a symlink loop", tree.folder.Path() / "loop/cache", "cannot resolve the folders"},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.what);
        LogCapture log;
        const ConvertSummary summary = AssetConverter({tree.assets, c.cache, false}).Run();
        // The refusal counts as one failure for the whole run, however many sources the tree
        // holds.
        REQUIRE(summary.failed == 1);
        REQUIRE(summary.converted == 0);
        REQUIRE(log.Has(LogLevel::Error, {"Refusing to convert", c.reason}));
        // The equal count shows that no file was added, and the byte comparison that none was lost
        // or altered.
        REQUIRE(FilesUnder(tree.assets).size() == sources.size());
        for (const auto& [file, bytes] : sources)
            REQUIRE(ReadBytes(tree.assets / file) == bytes);
        // Converting a single asset is a second way into the converter and has to refuse the same
        // folders as a full run.
        REQUIRE(AssetConverter({tree.assets, c.cache, false}).ConvertAsset("textures/bricks.png") == ConvertResult::Failed);
    }
    REQUIRE_FALSE(fs::exists(tree.folder.Path() / "cache"));
}

// A cache below the asset root is accepted as long as it holds no sources when first used, in
// contrast to the "textures" and "models" folders refused above.
TEST_CASE("A cache folder inside the asset folder is left out of the sources", "[converter][tool]")
{
    Tree tree;
    const int sources = WriteGeneratedContent(tree);
    const fs::path cache = tree.assets / "library";
    REQUIRE(AssetConverter({tree.assets, cache, false}).Run().converted == sources);
    // A source named like a cache entry's files would otherwise be converted from the cache.
    const std::vector<uint8_t> texture = ReadBytes(tree.assets / "textures/checker.png");
    // Puts a real, decodable PNG inside an existing cache entry, so that its location is the only
    // ground for leaving it out of the listing.
    tree.WriteAsset("library/textures/checker.png/copy.png", texture);
    std::vector<std::string> listed;
    REQUIRE(AssetConverter({tree.assets, cache, false}).ListAssets(listed));
    REQUIRE(std::find(listed.begin(), listed.end(), "textures/checker.png") != listed.end());
    // rfind with position 0 can match only at the start, so this tests for the prefix "library".
    REQUIRE(std::none_of(listed.begin(), listed.end(), [](const std::string& path) { return path.rfind("library", 0) == 0; }));
    // The planted file is taken out again, so the next run meets the cache as the first run left
    // it.
    fs::remove(cache / "textures/checker.png/copy.png");
    const ConvertSummary again = AssetConverter({tree.assets, cache, false}).Run();
    REQUIRE(again.upToDate == sources);
    REQUIRE(again.failed == 0);
}

TEST_CASE("Names from model files stay inside the cache folder", "[converter][tool]")
{
    contentgen::GlbScene scene = contentgen::BoxScene();
    scene.textures[0].name = "../../escape";
    scene.materials[0].name = "a/b:c$d";
    scene.meshes[0].name = "FullMeshAsset";
    // The order matters: the copy is made after the first texture was renamed, and the copy alone
    // is then named "..".
    scene.textures.push_back(scene.textures[0]);
    scene.textures[1].name = "..";

    Tree tree;
    tree.WriteAsset("models/odd.glb", GlbBytes(scene));
    REQUIRE(tree.Run().failed == 0);
    // Slashes in a name become underscores, so "../../escape" turns into the plain file name
    // ".._.._escape". A name of just ".." cannot be kept that way and is replaced by one made from
    // the texture's index, Texture_1.
    REQUIRE(FilesUnder(tree.folder.Path() / "cache") == std::vector<std::string>{
        "models/odd.glb/MeshAsset", "models/odd.glb/meta", "models/odd.glb/textures/.._.._escapemeta",
        "models/odd.glb/textures/.._.._escapetexture", "models/odd.glb/textures/Texture_1meta",
        "models/odd.glb/textures/Texture_1texture"});

    LibraryMeshMeta meta;
    REQUIRE(ReadMetaYaml(Text(tree.cache / "models/odd.glb/meta"), meta));
    // '/', ':' and '$' are each replaced by an underscore.
    REQUIRE(meta.listOfMaterials == std::vector<std::string>{"a_b_c_d"});
    // The mesh name "FullMeshAsset" is not kept as it is but gets a suffix, even though the
    // scene's other names do not clash with it.
    REQUIRE(meta.listOfMeshes == std::vector<std::string>{"FullMeshAsset_2"});
    // The record lists the cleaned names, so its paths match the files in the entry.
    REQUIRE(meta.listOfTextures ==
            std::vector<std::string>{"/textures/.._.._escapetexture", "/textures/Texture_1texture"});
}

// Uses CacheFolder directly: files are gathered with Add, and Commit puts them in place as one
// folder.
TEST_CASE("Cache folders are replaced as a whole", "[converter][tool]")
{
    ScratchFolder folder;
    const fs::path entry = folder.Path() / "cache/models/a.glb";
    CacheFolder first;
    first.Add("MeshAsset", std::string("one"));
    // A leading slash is accepted and means the entry's folder, the same form as the texture paths
    // in a model's record.
    first.Add("/textures/xtexture", std::string("old texture"));
    std::string error;
    REQUIRE(first.Commit(entry, error));
    REQUIRE(Text(entry / "textures/xtexture") == "old texture");

    CacheFolder second;
    second.Add("MeshAsset", std::string("two"));
    REQUIRE(second.Commit(entry, error));
    // The second set has no texture, so the one from the first commit has to be gone; a merge of
    // the two sets would leave it behind.
    REQUIRE(FilesUnder(entry) == std::vector<std::string>{"MeshAsset"});
    REQUIRE(Text(entry / "MeshAsset") == "two");

    CacheFolder escaping;
    // Add itself reports nothing; the path is refused at Commit, and the entry already in place
    // keeps its content.
    escaping.Add("../x", std::string("no"));
    REQUIRE_FALSE(escaping.Commit(entry, error));
    REQUIRE(error.find("leaves its folder") != std::string::npos);
    REQUIRE(Text(entry / "MeshAsset") == "two");

    // Only a folder is replaced: a file in the entry's place stays as it is.
    folder.Write("cache/models/b.glb", std::string("a source"));
    // The same set was committed to the entry above, so the refusal here is due to the target and
    // not to the files.
    REQUIRE_FALSE(second.Commit(folder.Path() / "cache/models/b.glb", error));
    REQUIRE(error.find("is not a cache folder; it is left as it is") != std::string::npos);
    REQUIRE(Text(folder.Path() / "cache/models/b.glb") == "a source");
}
