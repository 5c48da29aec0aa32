#pragma once
// The importer of model files ("blend", "glb", "fbx"): reads the converted
// model "MeshAsset" from the cache and registers, under the model's path, a
// FullMeshAsset ("FullMeshAsset"), each mesh and animation under its name and
// the model's embedded textures. The engine never converts: a missing or
// damaged converted model is a failed import.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Resources/AssetImporter.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class FullMeshAsset;

// The converter's record of one model conversion (cache id "meta").
class LibraryMeshMeta : public Object
{
    KE_REFLECTED_OBJECT()

public:
    uint64_t lastAssetChangeTime = 0;
    uint64_t lastMetaChangeTime = 0;
    int32_t importerVersion = 0;
    ke::vector<ke::string> listOfMeshes;
    ke::vector<ke::string> listOfAnimations;
    ke::vector<ke::string> listOfTextures;
    ke::vector<ke::string> listOfMaterials;
};

struct ModelAnimationsMeta
{
    static ReflectedTypeBase* TypeOf();

    bool deformBonesOnly = true;
};

// Per-model conversion options; registered so option files may hold them.
class ModelMeta : public Object
{
    KE_REFLECTED_OBJECT()

public:
    ModelAnimationsMeta animations;
    bool importTextures = false;
    bool importMaterials = true;
    bool calculateLightmapUvs = false;
    bool precalculatePhysics = false;
};

class MeshAssetImporter : public AssetImporter
{
public:
    int importerVersion = 16;
    bool compress = true;

    ke::vector<ke::string> GetListOfAcceptableFileExtentions() const override;
    // The objects of the current conversion; nothing when the record is missing or out of date.
    void GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos, const AssetDatabase_BinaryImporterHandle& handle) override;
    // Imports and then creates the meshes' GPU buffers; a failed import leaves no FullMeshAsset.
    bool ImportAll(AssetDatabase_BinaryImporterHandle& handle) override;
    bool Import(AssetDatabase_BinaryImporterHandle& handle, const tinystl::shared_ptr<FullMeshAsset>& asset);
};
