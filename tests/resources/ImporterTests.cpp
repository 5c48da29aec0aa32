/*
 * Runs the texture and model importers through a real AssetDatabase whose two mounts, assets and
 * library, are folders inside a scratch directory. A section writes converted data under library
 * and, where needed, option files under assets, then loads an object by a path of the form
 * asset$object. It judges the result by the returned pointer and by the messages the fixture's log
 * has captured. The cases declare GraphicsLayer ahead of the fixture, so the database is
 * terminated while the graphics layer still exists.
 */
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include "KEngine/Resources/Animation.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Resources/MeshAssetImporter.h"
#include "KEngine/Resources/TextureImporter.h"
#include "ResourceTestSupport.h"

using namespace resources_test;

namespace
{
    // An asset tree and a converted-data cache in a scratch folder, mounted into a database.
    struct ImportFixture
    {
        std::string root;
        // Declared ahead of db, so it is constructed earlier and destroyed later than the
        // database.
        CaptureSink log;
        AssetDatabase db;

        ImportFixture()
        {
            resources_test::EnsureTypesRegistered();
            // The process id keeps test processes that run at the same time apart. Within one
            // process the path is the same each time, so two fixtures must not be alive together.
            root = (std::filesystem::temp_directory_path() / ("kelmir-resources-" + std::to_string(getpid()))).string();
            // A run that ended without its destructor may have left files under the same process
            // id; stale cache entries would change what the tests load.
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root + "/assets");
            std::filesystem::create_directories(root + "/library");
            REQUIRE(db.Init());
            PhysfsMount(ke::string((root + "/assets").c_str()), "assets");
            PhysfsMount(ke::string((root + "/library").c_str()), "library");
        }
        ~ImportFixture()
        {
            // The database is shut down before the files behind its mounts are deleted.
            db.Term();
            std::filesystem::remove_all(root);
        }

        // Takes a path relative to root and creates the parent folders it needs. The stream is a
        // temporary, so it is flushed and closed by the end of the statement and the data can be
        // loaded as soon as this returns. Binary mode keeps compressed bytes unaltered.
        void Write(const std::string& path, const void* data, size_t size) const
        {
            const std::filesystem::path full = root + "/" + path;
            std::filesystem::create_directories(full.parent_path());
            std::ofstream(full, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
        }
        void Write(const std::string& path, const std::string& text) const { Write(path, text.data(), text.size()); }
        void Write(const std::string& path, const BinaryBuffer& buffer) const
        {
            Write(path, buffer.GetData().data(), buffer.GetData().size());
        }

        // The cast is not checked at run time; it relies on the database being asked for exactly
        // T::TypeOf(). A failed load stays a null pointer through the cast.
        template <typename T>
        tinystl::shared_ptr<T> Load(const char* path)
        {
            return tinystl::static_pointer_cast<T>(db.Load(ke::string_view(path), T::TypeOf()));
        }
        // Compares the whole text, not a part of it, so a test can pin how many times a message
        // was logged as well as that it was.
        int Count(LogLevel level, const std::string& text) const
        {
            int count = 0;
            for (const CaptureSink::Message& message : log.messages)
                count += message.level == level && message.text == text ? 1 : 0;
            return count;
        }
    };

    // Builds the full text that Count needs, for example "Failed to load texture (while importing
    // textures/wall.png)".
    std::string WhileImporting(const std::string& message, const std::string& path)
    {
        return message + " (while importing " + path + ")";
    }
}

TEST_CASE("The texture importer makes textures from the cache and the option file", "[resources][import]")
{
    GraphicsLayer graphics;
    // Catch runs the test case again for each section, so every section starts with an empty
    // scratch folder and a new database.
    ImportFixture f;
    SECTION("a texture without options is a 2D texture")
    {
        const std::vector<uint8_t> dds = WriteDds(TextureFormat::RGBA8, 8, 4, 1, false);
        // The cache entry is a folder named after the asset with the object's data inside,
        // LZ4-compressed. No source image is written under assets, so the load works from this
        // entry alone.
        f.Write("library/textures/wall.png/texture", Compress(dds));
        tinystl::shared_ptr<Texture> texture = f.Load<Texture>("textures/wall.png$texture");
        REQUIRE(texture);
        CHECK(kgfx::isValid(texture->handle));
        CHECK(texture->GetSize() == ke::Vector2Int{8, 4});
        CHECK_FALSE(texture->IsCubemap());
        // Works out the expected value from the file itself. A DDS header takes 128 bytes and
        // alpha is the fourth byte of each RGBA8 pixel, so the scan reads offsets 131, 135 and so
        // on up to 255 for these 32 pixels. The byte is then scaled to 0..1, so 51 would give 0.2.
        uint8_t lowestAlpha = 255;
        for (size_t alpha = 128 + 3; alpha < dds.size(); alpha += 4)
            lowestAlpha = std::min(lowestAlpha, dds[alpha]);
        CHECK(texture->minSampledAlpha == Approx(lowestAlpha / 255.0f));
    }
    SECTION("the option file asks for a cube map")
    {
        f.Write("library/textures/sky.dds/texture", Compress(WriteDds(TextureFormat::RGBA8, 4, 4, 3, true)));
        // Options are found under the asset's own path with .meta appended, in the assets mount
        // and not in the cache.
        f.Write("assets/textures/sky.dds.meta", "TextureMeta:\n  isCubemap: true\n  wrapMode: 1\n");
        tinystl::shared_ptr<Texture> texture = f.Load<Texture>("textures/sky.dds$texture");
        REQUIRE(texture);
        CHECK(texture->IsCubemap());
        CHECK(texture->GetMipCount() == 3);
        const kgfx::TextureInfo* info = kgfx::getTextureInfo(texture->handle);
        REQUIRE(info != nullptr);
        CHECK(info->cubeMap);
    }
    SECTION("an option file that cannot be read or parsed refuses the texture, an empty one means the defaults")
    {
        // The cache entry is good in all the cases below, so the option file alone decides whether
        // the texture loads.
        f.Write("library/textures/wall.png/texture", Compress(WriteDds(TextureFormat::RGBA8, 8, 4, 1, false)));
        const std::string options = f.root + "/assets/textures/wall.png.meta";
        enum class Kind
        {
            Text,
            Folder,
            Fifo,
        };
        struct Case
        {
            const char* name;
            Kind kind;
            std::string text;
            const char* error;  // null: the texture loads with the defaults
        };
        // Read up to its NUL byte alone, the text would be a valid option file.
        const char withNul[] = "TextureMeta:\n  wrapMode: 1\n\0  samplingMode: 1\n";
        // The NUL case passes pointer and length, because a std::string made from the pointer
        // alone would end at the embedded NUL. The length drops just the terminator that the
        // compiler adds to the literal.
        const Case cases[] = {
            {"empty", Kind::Text, "", nullptr},
            {"not YAML", Kind::Text, "TextureMeta: [unclosed\n",
             "Failed to parse option file 'textures/wall.png.meta': it is not valid YAML"},
            {"a NUL byte", Kind::Text, std::string(withNul, sizeof(withNul) - 1),
             "Failed to parse option file 'textures/wall.png.meta': it is not valid YAML"},
            {"a folder", Kind::Folder, "", "Failed to read option file 'textures/wall.png.meta': it is a folder"},
            {"a FIFO", Kind::Fifo, "", "Failed to read option file 'textures/wall.png.meta': it is not a file"},
        };
        for (const Case& c : cases)
        {
            INFO(c.name);
            // The case before may have left a folder or a FIFO here. mkfifo fails on an existing
            // path, and opening a FIFO for writing would block with no reader.
            std::filesystem::remove_all(options);
            if (c.kind == Kind::Folder)
                std::filesystem::create_directories(options);
            else if (c.kind == Kind::Fifo)
                REQUIRE(mkfifo(options.c_str(), 0600) == 0);
            else
                f.Write("assets/textures/wall.png.meta", c.text);
            // Emptied for each case, so that the exact counts below don't include messages of
            // earlier ones.
            f.log.messages.clear();
            const tinystl::shared_ptr<Texture> texture = f.Load<Texture>("textures/wall.png$texture");
            CHECK(bool(texture) == (c.error == nullptr));
            if (c.error)
            {
                // A refusal logs two errors, the particular reason and the general failure, each
                // once.
                CHECK(f.Count(LogLevel::Error, WhileImporting(c.error, "textures/wall.png")) == 1);
                CHECK(f.Count(LogLevel::Error, WhileImporting("Failed to load texture", "textures/wall.png")) == 1);
            }
            // All cases load the same path, so the database must let go of this result before the
            // next option file can take effect.
            f.db.UnloadAll();
        }
    }
    SECTION("a missing cache entry is reported twice and yields nothing")
    {
        CHECK_FALSE(f.Load<Texture>("textures/missing.png$texture"));
        CHECK(f.Count(LogLevel::Error, WhileImporting("Failed to load texture", "textures/missing.png")) == 2);
    }
    SECTION("an entry that is not LZ4")
    {
        const std::vector<uint8_t> dds = WriteDds(TextureFormat::RGBA8, 4, 4, 1, false);
        // The bytes are a valid DDS file stored without compression, so the failure comes from the
        // decompression step and not from the image.
        f.Write("library/textures/raw.png/texture", dds.data(), dds.size());
        CHECK_FALSE(f.Load<Texture>("textures/raw.png$texture"));
        CHECK(HasMessage(f.log, LogLevel::Error, "Failed to decompress data"));
        CHECK(f.Count(LogLevel::Error, WhileImporting("Failed to decompress buffer", "textures/raw.png")) == 1);
        CHECK(f.Count(LogLevel::Error, WhileImporting("Failed to load texture", "textures/raw.png")) == 1);
    }
    SECTION("the importer's lists")
    {
        TextureImporter importer;
        const ke::vector<ke::string> extensions = importer.GetListOfAcceptableFileExtentions();
        REQUIRE(extensions.size() == 5);
        CHECK(extensions[0] == "dds");
        CHECK(extensions[4] == "hdr");
        ke::vector<AssetImporter::ObjectInfo> infos;
        // Nothing named a.png exists in the scratch folder; the list is the same single entry
        // regardless. Its localId is the part after the $ in the load paths above.
        importer.GetListOfObjectInfos(infos, AssetDatabase_BinaryImporterHandle(&f.db, ke::string_view("a.png")));
        REQUIRE(infos.size() == 1);
        CHECK(infos[0].localId == "texture");
        CHECK(infos[0].type == Texture::TypeOf());
    }
}

TEST_CASE("The model importer registers the model's objects", "[resources][import]")
{
    GraphicsLayer graphics;
    ImportFixture f;
    const std::vector<uint8_t> content = WriteContent(MakeSampleContent());
    SECTION("a converted model with one of its two embedded textures")
    {
        // The sample names its first texture albedo, and the cache entry for it is that name with
        // "texture" added. The second embedded texture gets no entry on purpose.
        f.Write("library/models/sample.glb/MeshAsset", Compress(content));
        f.Write("library/models/sample.glb/textures/albedotexture", Compress(WriteDds(TextureFormat::BC1, 8, 8, 4, false)));
        tinystl::shared_ptr<FullMeshAsset> asset = f.Load<FullMeshAsset>("models/sample.glb$FullMeshAsset");
        REQUIRE(asset);
        REQUIRE(asset->meshes.size() == 2);
        // Compares pointers: loading a part by name must give the very object the full asset
        // holds, not a second copy. The same goes for the animation and the texture below.
        CHECK(f.Load<Mesh>("models/sample.glb$Crate") == asset->meshes[0]);
        CHECK(f.Load<MeshAnimation>("models/sample.glb$Wave") == asset->animations[0]);
        CHECK(f.Load<Texture>("models/sample.glb$/textures/albedotexture") == asset->textures[0]);
        // The test never calls Init itself, so valid handles show that the import created the GPU
        // buffers.
        CHECK(kgfx::isValid(asset->meshes[1]->vertexBuffer));
        CHECK(kgfx::isValid(asset->meshes[1]->indexBuffer));
        REQUIRE(asset->textures.size() == 2);
        REQUIRE(asset->textures[0]);
        CHECK(asset->textures[0]->GetMipCount() == 4);
        // The texture without a cache entry keeps its place as a null pointer and doesn't fail the
        // model, so textures stays in step with textureNames.
        CHECK_FALSE(asset->textures[1]);
        // Four loads were made from this model, yet it was imported once.
        CHECK(f.Count(LogLevel::Log, WhileImporting("Importing...", "models/sample.glb")) == 1);
    }
    SECTION("a missing converted model")
    {
        CHECK_FALSE(f.Load<FullMeshAsset>("models/none.glb$FullMeshAsset"));
        CHECK(f.Count(LogLevel::Error, WhileImporting("Buffer not loaded, but conversion not allowed", "models/none.glb")) == 1);
    }
    SECTION("a damaged converted model leaves none of its objects")
    {
        // Cut before compression, so the envelope unpacks without error and the fault shows up
        // while the content is read.
        const std::vector<uint8_t> cut(content.begin(), content.begin() + std::ptrdiff_t(content.size() - 10));
        f.Write("library/models/broken.glb/MeshAsset", Compress(cut));
        CHECK_FALSE(f.Load<FullMeshAsset>("models/broken.glb$FullMeshAsset"));
        // A part must not stay loadable after its model failed, even though the failure lies in
        // the last bytes.
        CHECK_FALSE(f.Load<Mesh>("models/broken.glb$Crate"));
        CHECK(HasMessage(f.log, LogLevel::Error, "Failed to load mesh asset 'models/broken.glb'"));
    }
    SECTION("object listing follows the converter's record")
    {
        // The source file has to exist for its modification time to be read; its content plays no
        // part in the listing.
        f.Write("assets/models/listed.glb", "glb");
        MeshAssetImporter importer;
        AssetDatabase_BinaryImporterHandle handle(&f.db, ke::string_view("models/listed.glb"));
        uint64_t assetTime = 0;
        uint64_t metaTime = 0;
        handle.GetLastModificationTime(assetTime, metaTime);
        // Builds a record whose times match the source as it is now, leaving the version as the
        // one thing that differs between the two records below.
        auto record = [&](int version) {
            return "LibraryMeshMeta:\n  lastAssetChangeTime: " + std::to_string(assetTime) +
                   "\n  lastMetaChangeTime: " + std::to_string(metaTime) + "\n  importerVersion: " +
                   std::to_string(version) + "\n  listOfMeshes: [Crate, Arm]\n  listOfAnimations: [Wave]\n";
        };
        ke::vector<AssetImporter::ObjectInfo> infos;
        importer.GetListOfObjectInfos(infos, handle);
        CHECK(infos.empty());
        f.Write("library/models/listed.glb/meta", record(16));
        importer.GetListOfObjectInfos(infos, handle);
        // Two meshes, one animation and the full asset make four, listed in that order.
        REQUIRE(infos.size() == 4);
        CHECK(infos[0].localId == "Crate");
        CHECK(infos[2].type == MeshAnimation::TypeOf());
        CHECK(infos[3].localId == "FullMeshAsset");
        // Emptied first, so that an empty list afterwards proves the record with version 15 added
        // nothing.
        infos.clear();
        f.Write("library/models/listed.glb/meta", record(15));
        importer.GetListOfObjectInfos(infos, handle);
        CHECK(infos.empty());
    }
}
