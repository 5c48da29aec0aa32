#pragma once
// The registry by name: type names to descriptions, file extensions to the
// importers of binary assets. One per module (GameLibraryStaticStorage); the
// engine merges the registries of the game libraries it opens into its own.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

class ReflectedTypeBase;
class ReflectedTypeSharedPtrBase;
class AssetImporter;

class SerializationInfoStorage
{
public:
    SerializationInfoStorage();
    ~SerializationInfoStorage();

    // The first description of a name wins; later ones are ignored silently.
    void Register(ReflectedTypeBase* type);
    // Also maps the importer's extensions; the first importer of an extension wins.
    void Register(ReflectedTypeBase* type, tinystl::shared_ptr<AssetImporter> importer);
    // Merges another module's registry (its importers, then its types).
    void Register(const SerializationInfoStorage& other);

    // Removes `type` (only when its name maps to it) and its entry in allTypes.
    void UnregisterSimple(ReflectedTypeBase* type);
    void UnregisterBinary(ke::string key);
    // Undoes Register(other).
    void Unregister(const SerializationInfoStorage& other);

    const ke::vector<ReflectedTypeBase*>& GetAllTypes() const { return allTypes; }

    // Registered names, and "shared_ptr<Name>" of any known name; null otherwise.
    ReflectedTypeBase* GetTypeByName(const ke::string& name);
    ReflectedTypeBase* GetTypeByName(const ke::string_view& name);

    tinystl::shared_ptr<AssetImporter> GetBinaryImporter(const ke::string& ext) const;
    tinystl::shared_ptr<AssetImporter> GetBinaryImporter(const ke::string_view& ext) const;

    // The reference description over elementType, made (and owned) when missing.
    ReflectedTypeSharedPtrBase* GetSharedPtrType(ReflectedTypeBase* elementType);

private:
    void RegisterImporter(const ke::string& ext, const tinystl::shared_ptr<AssetImporter>& importer);

    ke::unordered_map<ke::string, ReflectedTypeBase*> typesByName;
    ke::vector<ReflectedTypeBase*> allTypes;
    ke::vector<tinystl::shared_ptr<ReflectedTypeBase>> runtimeCreatedTypes;
    ke::unordered_map<ke::string, tinystl::shared_ptr<AssetImporter>> binaryImporters;
};
