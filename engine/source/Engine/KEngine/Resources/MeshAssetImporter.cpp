/*
 * Serves converted models from the library cache to the asset database. ImportAll registers an
 * empty FullMeshAsset, Import fills it by passing the cached bytes, decompressed when compress is
 * set, to ReadMeshAssetContent, and only then are the meshes' GPU buffers created.
 * GetListOfObjectInfos loads no model: it answers from the stored LibraryMeshMeta record, read
 * through the reflection data described here. The static registrators at the end run during static
 * initialization and announce the metadata types and the importer.
 */
#include "KEngine/Resources/MeshAssetImporter.h"

#include "KEngine/Resources/Animation.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Compression.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Resources/MeshAssetReader.h"
#include "KEngine/Render/Material.h"

ReflectedTypeBase* LibraryMeshMeta::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<LibraryMeshMeta>(staticType, "LibraryMeshMeta", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<LibraryMeshMeta, Object>(t);
        ReflectUtils::AddVar(t, "lastAssetChangeTime", &LibraryMeshMeta::lastAssetChangeTime);
        ReflectUtils::AddVar(t, "lastMetaChangeTime", &LibraryMeshMeta::lastMetaChangeTime);
        // ReadMeta fills the record through this description, so a field missing here would keep
        // its default. Without this entry importerVersion would stay 0, never equal the importer's
        // 16, and GetListOfObjectInfos would list nothing.
        ReflectUtils::AddVar(t, "importerVersion", &LibraryMeshMeta::importerVersion);
        ReflectUtils::AddVar(t, "listOfMeshes", &LibraryMeshMeta::listOfMeshes);
        ReflectUtils::AddVar(t, "listOfAnimations", &LibraryMeshMeta::listOfAnimations);
        ReflectUtils::AddVar(t, "listOfTextures", &LibraryMeshMeta::listOfTextures);
        ReflectUtils::AddVar(t, "listOfMaterials", &LibraryMeshMeta::listOfMaterials);
    });
}

ReflectedTypeBase* ModelAnimationsMeta::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ModelAnimationsMeta>(staticType, "ModelAnimationsMeta", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "deformBonesOnly", &ModelAnimationsMeta::deformBonesOnly);
    });
}

ReflectedTypeBase* ModelMeta::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ModelMeta>(staticType, "ModelMeta", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<ModelMeta, Object>(t);
        ReflectUtils::AddVar(t, "animations", &ModelMeta::animations);
        ReflectUtils::AddVar(t, "importTextures", &ModelMeta::importTextures);
        ReflectUtils::AddVar(t, "importMaterials", &ModelMeta::importMaterials);
        ReflectUtils::AddVar(t, "calculateLightmapUvs", &ModelMeta::calculateLightmapUvs);
        ReflectUtils::AddVar(t, "precalculatePhysics", &ModelMeta::precalculatePhysics);
    });
}

ke::vector<ke::string> MeshAssetImporter::GetListOfAcceptableFileExtentions() const
{
    ke::vector<ke::string> extensions;
    for (const char* extension : {"blend", "glb", "fbx"})
        extensions.push_back(extension);
    return extensions;
}

void MeshAssetImporter::GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos,
                                             const AssetDatabase_BinaryImporterHandle& handle)
{
    LibraryMeshMeta stored;
    if (!handle.ReadMeta(true, &stored, LibraryMeshMeta::TypeOf(), "meta"))
        return;
    uint64_t assetTime = 0;
    uint64_t metaTime = 0;
    handle.GetLastModificationTime(assetTime, metaTime);
    // The stamps are compared for equality, not age, so a source file put back to an older time
    // also makes the record stale.
    if (stored.lastAssetChangeTime != assetTime || stored.lastMetaChangeTime != metaTime ||
        stored.importerVersion != importerVersion)
        return;
    const struct
    {
        // These are references into stored, which has to outlive the table.
        const ke::vector<ke::string>& ids;
        ReflectedTypeBase* type;
    } lists[] = {
        {stored.listOfMeshes, Mesh::TypeOf()},
        {stored.listOfAnimations, MeshAnimation::TypeOf()},
        {stored.listOfTextures, Texture::TypeOf()},
        {stored.listOfMaterials, Material::TypeOf()},
    };
    for (const auto& list : lists)
        for (const ke::string& id : list.ids)
            outObjectInfos.push_back(ObjectInfo(list.type, id));
    // The whole model has no entry in the record's lists; its id is fixed and must match the one
    // ImportAll registers.
    outObjectInfos.push_back(ObjectInfo(FullMeshAsset::TypeOf(), "FullMeshAsset"));
}

bool MeshAssetImporter::ImportAll(AssetDatabase_BinaryImporterHandle& handle)
{
    tinystl::shared_ptr<FullMeshAsset> asset = handle.AddAssetNewToLoaded<FullMeshAsset>("FullMeshAsset");
    if (!Import(handle, asset))
    {
        // The asset was registered before anything was read, so a failed import has to take it out
        // again.
        handle.RemoveObjectFromAsset(asset);
        return false;
    }
    // Import leaves the buffer handles invalid. Running Init only after full success means a
    // rejected model creates no mesh buffers, and a caller of Import alone has to run Init itself.
    for (const tinystl::shared_ptr<Mesh>& mesh : asset->meshes)
        mesh->Init();
    return true;
}

bool MeshAssetImporter::Import(AssetDatabase_BinaryImporterHandle& handle, const tinystl::shared_ptr<FullMeshAsset>& asset)
{
    handle.Log("Importing...");
    constexpr const char* kNotLoaded = "Buffer not loaded, but conversion not allowed";
    ke::vector<unsigned char> bytes;
    // forceReconvert is tested first, so with it set the cached model is not even read and the
    // import fails.
    if (handle.GetDatabaseConfig().forceReconvert || !handle.ReadFromLibraryFile("MeshAsset", bytes))
    {
        handle.LogError(kNotLoaded);
        return false;
    }
    BinaryBuffer content(std::move(bytes));
    if (compress && !Compression::Decompress(content))
    {
        handle.LogError(kNotLoaded);
        return false;
    }
    // The path is copied by pointer and length into a string because the reader needs a terminated
    // name for its log message.
    const ke::string path(handle.GetAssetFilePath().data(), handle.GetAssetFilePath().size());
    return ReadMeshAssetContent(content, *asset, path.c_str(), &handle);
}

static TypeRegistrator modelAnimationsMetaRegistrator(ModelAnimationsMeta::TypeOf());
static TypeRegistrator modelMetaRegistrator(ModelMeta::TypeOf());
static TypeRegistrator libraryMeshMetaRegistrator(LibraryMeshMeta::TypeOf());
static BinaryAssetImporterRegistrator<MeshAssetImporter> BinaryAssetImporterRegistrator_Mesh(Mesh::TypeOf());
