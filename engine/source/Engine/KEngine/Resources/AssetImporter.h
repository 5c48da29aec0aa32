#pragma once
// The interface of binary importers: one importer per file extension turns an asset file that is
// not a YAML document into objects, reading the converted-data cache through its handle.
// Importers never throw and never write into the cache.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Serialization.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class ReflectedTypeBase;
class AssetDatabase_BinaryImporterHandle;

class AssetImporter
{
public:
    struct ObjectInfo
    {
        ReflectedTypeBase* type = nullptr;
        ke::string localId;

        ObjectInfo(ReflectedTypeBase* objectType, const ke::string& id) : type(objectType), localId(id) {}
    };

    virtual ~AssetImporter() = default;
    // Extensions without the dot, e.g. "png".
    virtual ke::vector<ke::string> GetListOfAcceptableFileExtentions() const = 0;
    // Appends one record per object that importing the handle's file would create.
    virtual void GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos, const AssetDatabase_BinaryImporterHandle& handle) = 0;
    // Imports the handle's file, registering its objects through the handle; true on success.
    virtual bool ImportAll(AssetDatabase_BinaryImporterHandle& handle) = 0;
};

// One static object per importer source file registers the importer for its extensions.
template <typename ImporterType>
class BinaryAssetImporterRegistrator final : public ImporterRegistratorBase
{
public:
    ReflectedTypeBase* type;

    explicit BinaryAssetImporterRegistrator(ReflectedTypeBase* mainType) : type(mainType)
    {
        GameLibraryStaticStorage::Get().AddImporterRegistrator(this);
    }

    void Register(SerializationInfoStorage& storage) override
    {
        storage.Register(type, tinystl::make_shared<ImporterType>());
    }
};
