#pragma once
// The asset database: mounts the asset tree ("assets") and the converted-data cache ("library")
// into one PhysicsFS file system, names every loadable object by "path$id", loads YAML asset
// documents and importer-made objects on one synchronous, depth-first loading queue, resolves
// references between objects once the queue is drained, runs their after-deserialize callbacks
// (scenes last) and keeps a registry of loaded objects per file.
//
// Paths are normalised on the way in: backslashes become '/', "a/../b" folds to "b". A path that
// would leave its mount (a leading ".."), an absolute path or one with an empty segment is
// refused with Error "Illegal path requested '%s'" and nothing is read for it.
//
// Main thread only.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <TINYSTL/weak_ptr.h>
#include "KEngine/AssetNameService.h"
#include "KEngine/Engine.h"
#include "KEngine/GameEvent.h"
#include "KEngine/System.h"
#include "KEngine/Types/SharedPtrHash.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/UnorderedSet.h"
#include "KEngine/Types/Vector.h"
#include "kyaml/NodeRef.h"
#include "kyaml/Tree.h"

class Object;
class ReflectedTypeBase;
class AssetDatabase;
class AssetImporter;
struct PHYSFS_File;
struct SDL_RWops;

// Options read by importers.
struct AssetDatabaseConfig
{
    using BgfxRendererTypeFwd = int32_t;

    ke::string overrideMountLibraryPathForBuild;
    Platform targetPlatform = Platform::Linux;
    ke::vector<BgfxRendererTypeFwd> targetRendererTypes;
    bool forceReconvert = false;
    bool convertBlendFilesToAssetFolder = false;
    bool allowBlendFilesConversion = true;
    int32_t maxCompressedImageSize = -1;
};

// An importer's only door to the database: its source, option and converted files, the objects
// it registers, and logging. A plain value valid for one import call.
class AssetDatabase_BinaryImporterHandle
{
public:
    AssetDatabase* database = nullptr;
    ke::string_view assetFilePath;

    AssetDatabase_BinaryImporterHandle() = default;
    AssetDatabase_BinaryImporterHandle(AssetDatabase* db, const ke::string_view& path) : database(db), assetFilePath(path) {}

    ke::string_view GetAssetFilePath() const { return assetFilePath; }
    ke::string_view GetAssetFileName() const;
    ke::string_view GetFileExtension() const;
    ke::string GetAssetPhysFSFilePath() const;
    ke::string GetAssetSystemFilePath() const;
    ke::string GetLibraryPathFromId(const ke::string_view& id) const;
    ke::string GetLibrarySystemPathFromId(const ke::string_view& id) const;
    ke::string GetTempPathFromFileName(const ke::string_view& fileName) const;
    ke::string GetToolPath(const ke::string_view& toolName) const;
    // The engine never converts: importers read the cache as it is.
    bool ConvertionAllowed() const { return false; }
    Platform GetTargetPlatform() const;
    const AssetDatabaseConfig& GetDatabaseConfig() const;

    bool ReadBinary(const ke::string_view& fullPath, ke::vector<unsigned char>& buffer) const;
    bool ReadAssetAsBinary(ke::vector<unsigned char>& buffer) const;
    bool ReadFromLibraryFile(const ke::string_view& id, ke::vector<unsigned char>& buffer) const;
    // The source file as a read-only stream over the virtual file system; the caller closes it.
    SDL_RWops* ReadAssetAsRWops() const;
    SDL_RWops* ReadRWops(const ke::string& fullPath) const;
    // Fills outMeta from the option file (asset path + "." + name) or the library meta record
    // ("library/" + asset path + "/" + name): the first top-level key whose type part names metaType.
    // False when there is no such file or object in it. A file that exists but cannot be read or
    // parsed is logged with the reason and sets *unreadable.
    bool ReadMeta(bool isLibrary, void* outMeta, ReflectedTypeBase* metaType, const ke::string_view& name,
                  bool* unreadable = nullptr) const;

    uint64_t GetLastModificationTime(const ke::string_view& assetFileName) const;
    void GetLastModificationTime(const ke::string_view& assetFileName, uint64_t& assetModificationTime, uint64_t& metaModificationTime) const;
    void GetLastModificationTime(uint64_t& assetModificationTime, uint64_t& metaModificationTime) const;

    void AddAssetToLoaded(const ke::string_view& id, const tinystl::shared_ptr<Object>& object) const;
    template <typename T>
    tinystl::shared_ptr<T> GetLoaded(const ke::string_view& id) const;
    // The object of type T under id, reset to T's defaults when it exists (keeping its identity),
    // otherwise a new T registered under id.
    template <typename T>
    tinystl::shared_ptr<T> AddAssetNewToLoaded(const ke::string_view& id) const;
    bool RemoveObjectFromAsset(const tinystl::shared_ptr<Object>& object) const;
    void AddDependsOn(const tinystl::shared_ptr<Object>& object, const ke::string_view& dependOnAssetFilePath) const;
    // Reads YAML text into object as if it were a node of this asset file; its references are
    // resolved when the running load's queue drains.
    void DeserializeFromText(tinystl::shared_ptr<Object> object, const ke::string_view& yamlString) const;

    void Log(const ke::string_view& message) const;
    void LogError(const ke::string_view& message) const;

private:
    tinystl::shared_ptr<Object> GetLoadedOfType(const ke::string_view& id, const ReflectedTypeBase* type) const;
};

// The handle through which the serialization context hands references of a YAML node to the
// database while that node is read.
class AssetDatabase_TextImporterHandle : public AssetDatabase_BinaryImporterHandle, public AssetLoadingHandle
{
public:
    // The file private copies of owned objects are placed in.
    ke::string_view emptyPathAssetFilePathReplacement;
    // The local-id prefix of those copies; empty outside parent levels.
    ke::string_view emptyPathLIDPrefix;
    // The file that "$id" references mean.
    ke::string_view alternativeEmptyPath;

    void RequestObjectPtr(tinystl::shared_ptr<Object>* dest, ReflectedTypeBase* destType, const ke::string_view& uid) override;
    void MarkObjectAsOwned(const ke::string_view& uid) override;
    void MoveRequestedPointers(void* from, size_t size, void* to) override;
    void IgnoreRequestedPointers(void* from, size_t size) override;
};

class AssetDatabase final : public System<AssetDatabase>, public AssetNameService
{
public:
    // The address of a file or of one object in it: three views of one interned text,
    // "path$id" split at its last "$".
    class PathDescriptor
    {
    public:
        ke::string_view assetPath;
        ke::string_view assetId;
        ke::string_view assetFullPath;

        PathDescriptor() = default;
        explicit PathDescriptor(const ke::string_view& fullPath);
        PathDescriptor(const ke::string_view& assetPath, const ke::string_view& assetId);

        const ke::string_view& GetAssetPath() const { return assetPath; }
        const ke::string_view& GetAssetId() const { return assetId; }
        const ke::string_view& GetFullPath() const { return assetFullPath; }
        void SetAssetPath(const ke::string_view& path);
        void SetAssetId(const ke::string_view& id);
        void SetFullPath(const ke::string_view& fullPath);

    private:
        void SetFromScratch(ke::string& scratch);
    };

    struct ObjectMetaData
    {
        ke::string_view localId;
        bool errored = false;
        // Registered, but not yet produced by loading its node.
        bool unloaded = true;
    };

    // One file: its parsed document and its objects by local id.
    struct Asset
    {
        struct SingleObject
        {
            tinystl::shared_ptr<Object> obj;
            ObjectMetaData metadata;
        };

        tinystl::shared_ptr<kyaml::Tree> originalTree;
        ke::unordered_map<ke::string_view, kyaml::NodeRef> cachedNodes;
        bool triedToLoad = false;
        bool triedToLoadTree = false;
        bool fileFullyTraversed = false;
        ke::unordered_map<ke::string_view, SingleObject> objects;
        ke::vector<ke::string_view> objectIdsList;

        void Add(const ke::string_view& id, tinystl::shared_ptr<Object> obj);
        void Add(const ObjectMetaData& metadata, tinystl::shared_ptr<Object> obj);
        void Remove(const tinystl::shared_ptr<Object>& obj);
        tinystl::shared_ptr<Object> GetMain();
        SingleObject* GetSingleObjectPtr(const ke::string_view& id);
        tinystl::shared_ptr<Object> Get(const ReflectedTypeBase* type, const ke::string_view& id);
    };

    struct LoadingRequest
    {
        ke::string_view assetPath;
    };

    struct SetPointerRequest
    {
        PathDescriptor descriptor;
        tinystl::shared_ptr<Object>* target = nullptr;
        ReflectedTypeBase* targetType = nullptr;
        tinystl::shared_ptr<Object> requester;
    };

    // What the asset listing for editors keeps of one object.
    struct ObjectInfo
    {
        const ReflectedTypeBase* type = nullptr;
        PathDescriptor path;
    };

    struct SearchFilter
    {
        // Objects whose type is assignable to it; null for any type.
        ReflectedTypeBase* type = nullptr;
        // Case-insensitive part of the full path; empty for any.
        ke::string fileNameMustContain;
    };

    using NodeTable = ke::unordered_map<ke::string_view, kyaml::NodeRef>;

    bool isTerminating = false;
    mutable bool cachedAllAssetsInfoDirty = true;
    mutable ke::vector<ObjectInfo> cachedAllAssetsInfo;
    ke::unordered_map<ke::string_view, ke::string_view> nonExistingAssetSystemPath;
    ke::unordered_map<ke::string_view, uint64_t> assetFilePathEditedTimestamps;
    tinystl::unordered_set<ke::string_view> runtimeAssets;
    ke::unordered_map<ke::string_view, Asset*> assets;
    ke::unordered_map<ke::string_view, uint64_t> fileModificationDates;
    ke::unordered_map<tinystl::shared_ptr<Object>, ke::string_view> objectPaths;
    ke::vector<SetPointerRequest> setPointerRequests;
    ke::vector<LoadingRequest> loadingQueue;
    ke::vector<PathDescriptor> loadingQueueOwned;
    ke::vector<tinystl::shared_ptr<Object>> objectsCreatedDuringLoading;
    ke::unordered_map<Object*, ke::unordered_map<ke::string_view, ke::string_view>> objectPointerRedirections;
    ke::unordered_map<ke::string_view, ke::string_view> objectOwners;
    ke::unordered_map<ke::string_view, ke::vector<tinystl::weak_ptr<Object>>> dependentObjects;
    tinystl::shared_ptr<Object> currentlyDeserializedObject;
    PathDescriptor currentlyDeserializedObjectUID;
    const ke::string assetsRootFolder = "assets/";
    const ke::string libraryRootFolder = "library/";
    const ke::string tempFolder = "temp/";
    AssetDatabaseConfig config;

    // Fired after the trees are mounted and after every UnloadAll outside Term.
    static GameEvent<AssetDatabase*> onLoadPersistentAssetsRequest;
    // Fired at the start of UnloadAll.
    static GameEvent<AssetDatabase*> onBeforeUnloaded;

    AssetDatabase();
    explicit AssetDatabase(AssetDatabaseConfig config);
    // The engine's database (the system slot, not the name service's).
    static AssetDatabase* Get() { return SystemSlot<AssetDatabase>::GetInternal(); }
    ~AssetDatabase() override;

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{PriorityInfo::ASSET_DATABASE}; }
    bool Init() override;
    void Term() override;
    bool Mount();
    void Unmount();

    static ke::string_view GetFileName(const ke::string_view& path);
    static ke::string_view GetFileExtension(const ke::string_view& path);

    // Loading (synchronous; loads whatever is missing).
    tinystl::shared_ptr<Object> Load(const ke::string_view& path, ReflectedTypeBase* type);
    template <typename T>
    tinystl::shared_ptr<T> Load(const ke::string_view& path)
    {
        return tinystl::static_pointer_cast<T>(Load(path, T::TypeOf()));
    }
    ke::vector<tinystl::shared_ptr<Object>> LoadAll(const ke::string_view& assetFilePath, ReflectedTypeBase* assignableTo = nullptr);
    void LoadAsset(const ke::string_view& assetPath);
    void ProcessLoadingQueue();
    tinystl::shared_ptr<kyaml::Tree> GetOrLoadTree(const ke::string_view& filePath, NodeTable** outCachedNodes);
    void LoadSingle(const PathDescriptor& fullPath, const PathDescriptor& fullPathOriginal, const ke::string& emptyPathLidPrefix,
                    Asset::SingleObject* loadTo, const kyaml::NodeRef& nodeRefHint);
    tinystl::shared_ptr<Object> DeserializeFromYAMLInternal(const kyaml::NodeRef& node) override;
    tinystl::shared_ptr<Object> DeserializeFromYAMLInternal(const ke::vector<char>& text);
    tinystl::shared_ptr<kyaml::Tree> GetOriginalSerializedAsset(const ke::string_view& assetPath);
    kyaml::NodeRef GetOriginalSerializedAsset(const PathDescriptor& uid);
    kyaml::NodeRef GetOriginalSerializedAsset(const tinystl::shared_ptr<Object>& obj);
    tinystl::shared_ptr<Object> GetSerializationParent(const tinystl::shared_ptr<Object>& obj);

    // Registry.
    tinystl::shared_ptr<Object> GetLoaded(const PathDescriptor& path, const ReflectedTypeBase* type);
    void AddObjectToAsset(const PathDescriptor& uid, const tinystl::shared_ptr<Object>& obj);
    ke::string_view AddObjectToAsset(const ke::string_view& assetPath, const tinystl::shared_ptr<Object>& obj);
    ke::string_view AddRuntimeObject(const ke::string_view& assetPath, const tinystl::shared_ptr<Object>& obj);
    ke::string_view RemoveObjectFromAsset(const tinystl::shared_ptr<Object>& obj);
    ke::string_view GetAssetUID(tinystl::shared_ptr<Object> obj) const override;
    ke::string_view GetAssetFilePath(tinystl::shared_ptr<Object> obj) override;
    tinystl::shared_ptr<Object> FindSharedPtrFromRaw(const Object* raw) override;
    void Unload(const ke::string_view& assetFileName);
    void UnloadAll();

    // Paths and files.
    ke::string GetLibraryPathFromId(const ke::string_view& assetFilePath, const ke::string_view& id) const;
    ke::string AssetFilePathToSystemPath(const ke::string_view& assetFilePath);
    ke::string LibraryFilePathToSystemPath(const ke::string_view& libraryFilePath);
    ke::string FilePathToSystemPath(const ke::string_view& root, const ke::string_view& assetFilePath, const ke::string_view& fallbackRoot);
    void SetNonExistingAssetSystemPath(const ke::string_view& assetFilePath, const ke::string_view& systemPath);
    ke::string SystemPathToAssetFileName(const ke::string_view& systemPath);
    ke::string MountedPathToAssetFilePath(const ke::string_view& mountedPath) const;
    ke::string AssetFilePathToMountedPath(const ke::string_view& assetFilePath) const;
    ke::vector<ke::string> GetAllAssetFilePathsInFolder(const ke::string_view& rootRootPath, const ke::string_view& rootPath, bool includeFolders, bool recursive);
    ke::vector<ke::string> GetAllAssetFilePathsInAssetsFolder(const ke::string_view& rootPath, bool includeFolders, bool recursive);
    ke::vector<ke::string> GetAllAssetFilePathsInLibraryFolder(const ke::string_view& rootPath, bool includeFolders, bool recursive);
    bool IsFolder(const ke::string_view& path) const;
    uint64_t GetLastModificationTime(const ke::string_view& assetFileName);
    bool ReadBinary(const ke::string_view& mountedFilePath, ke::vector<unsigned char>& buffer) const;

    // Editor-side services: edits of files in memory re-applied to their loaded objects, the
    // listing of every object of the asset tree, external tools and importers.
    void OnFileEdited(const ke::string_view& assetFileName);
    // Re-applies the file and every file whose objects depend on it, from the trees held in memory.
    void ReDeserialize(const ke::string_view& filePath);
    void ReDeserializeInternal(const ke::string_view& filePath);
    void CacheAllAssetsInfo() const;
    ke::vector<ke::string> FindAllAssetFullPaths(const SearchFilter& searchFilter) const;
    ke::string GetToolPath(const ke::string_view& toolName) const;
    tinystl::shared_ptr<AssetImporter> GetAssetImporter(const ke::string_view& fileExtention) const;
    Platform GetTargetPlatform() const { return config.targetPlatform; }
    // The renderer's actual backend becomes the only one shaders are loaded for.
    void SetMainRendererType(AssetDatabaseConfig::BgfxRendererTypeFwd type);

private:
    friend class AssetDatabase_TextImporterHandle;

    Asset* FindAsset(const ke::string_view& assetPath);
    Asset* FindOrCreateAsset(const ke::string_view& assetPath);
    void ProcessFile(const ke::string_view& assetPath);
    void LoadDocumentObjects(const ke::string_view& assetPath, Asset& asset, kyaml::Tree& tree);
    void LoadSingleInternal(const PathDescriptor& uid, Asset& asset, const kyaml::NodeRef& nodeHint);
    PathDescriptor CopySource(PathDescriptor uid);
    // Whether owner, or an object whose copy owner is, is (a copy of) source: a copy of source
    // made for owner would then hold itself.
    bool IsCopiedInto(const PathDescriptor& source, const ke::string_view& owner);
    bool CreateChainObject(const PathDescriptor& rootPath, const ke::string_view& typeName, Asset::SingleObject* loadTo);
    // Reads one level of a __parent chain over loadTo's object.
    void DeserializeChainLevel(const PathDescriptor& fullPath, const kyaml::NodeRef& node, const PathDescriptor& parent,
                               const PathDescriptor& fullPathOriginal, const ke::string& emptyPathLidPrefix, Asset::SingleObject* loadTo);
    void LoadOwnedCopies(const ke::string_view& assetPath, Asset& asset);
    void MergeOwnerRedirections();
    void ResolvePointerRequests();
    void RunAfterDeserializeCallbacks();
    void RunCallbacksPass(const ke::vector<tinystl::shared_ptr<Object>>& created, bool scenes,
                          ke::vector<tinystl::shared_ptr<Object>>& dependOn);
    void DestroyAllRecords();
    void ListDependentFiles(const ke::string_view& key, ke::vector<ke::string_view>& files);
    void ResetToDefaults(const tinystl::shared_ptr<Object>& object);

    static constexpr int maxOwnerChainSteps = 1026;
    // Objects derive through at most this many "__parent" levels, the object's own included.
    static constexpr int maxParentChainLevels = 64;
};

// Opens a mounted file for reading; null when it is missing, a folder, or a FIFO, socket or
// device (logged: reading those would block or never end).
PHYSFS_File* PhysfsOpenRegularRead(const char* mountedPath);
// Mounts one folder or archive (read whole into memory) at mountPoint, in front of the search path.
void PhysfsMount(const ke::string& source, const ke::string& mountPoint);
// Normalises a path in place: '\' becomes '/', "x/.." pairs fold away. A leading ".." is logged
// as illegal and left in place.
void SanitizeBackslashes(ke::string& path);
// Whether a normalised path stays inside its mount: not absolute, no "..", no empty segment.
// Logs Error "Illegal path requested '%s'" when it does not.
bool IsAssetPathAllowed(const ke::string_view& path);
// Appends the mounted paths under the mounted folder path (depth first when recursive).
void GetAllFilesInPath(const ke::string_view& path, ke::vector<ke::string>& result, bool isRecursive, bool includeDirectories);

// Read-only SDL streams over PhysicsFS files; closing the stream closes the file.
SDL_RWops* PHYSFSRWOPS_openRead(const char* fname);
SDL_RWops* PHYSFSRWOPS_openWrite(const char* fname);
SDL_RWops* PHYSFSRWOPS_openAppend(const char* fname);
SDL_RWops* PHYSFSRWOPS_makeRWops(PHYSFS_File* handle);

template <typename T>
tinystl::shared_ptr<T> AssetDatabase_BinaryImporterHandle::GetLoaded(const ke::string_view& id) const
{
    return tinystl::static_pointer_cast<T>(GetLoadedOfType(id, T::TypeOf()));
}

template <typename T>
tinystl::shared_ptr<T> AssetDatabase_BinaryImporterHandle::AddAssetNewToLoaded(const ke::string_view& id) const
{
    tinystl::shared_ptr<T> existing = GetLoaded<T>(id);
    if (existing)
    {
        *existing = T();
        return existing;
    }
    tinystl::shared_ptr<T> created = tinystl::make_shared<T>();
    AddAssetToLoaded(id, created);
    return created;
}
