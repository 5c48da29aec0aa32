// The asset database's loading queue: YAML documents object by object, derived ("__parent")
// objects with their private copies of owned objects, reference requests and the post-load steps.

#include <physfs.h>
#include <stdio.h>
#include <SDL.h>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Resources/AssetImporter.h"
#include "KEngine/Resources/AssetPathUtils.h"
#include "KEngine/Logging.h"
#include "KEngine/Object.h"
#include "KEngine/Profiler.h"
#include "KEngine/Reflect.h"
#include "KEngine/Scene.h"
#include "KEngine/Serialization.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/StringsStorage.h"
#include "KEngine/Types/UnorderedSet.h"
#include "KEngine/YamlUtils.h"
#include "kyaml/Parse.h"

using namespace asset_keys;
using namespace ke::string_conversions;
using PathDescriptor = AssetDatabase::PathDescriptor;

// Documents held in memory are loaded under this one reserved path. Its ".asset" ending matters:
// ProcessFile picks the YAML branch by extension and would otherwise look for a binary importer.
static const ke::string_view temporaryAssetName("***temp_asset***.asset");

// ---------------------------------------------------------------------------
// Document helpers

static tinystl::shared_ptr<kyaml::Tree> ParseDocument(std::string_view text, const ke::string& fileName)
{
    tinystl::shared_ptr<kyaml::Tree> tree = tinystl::make_shared<kyaml::Tree>();
    if (!kyaml::Parse(*tree, text, std::string_view(fileName.c_str(), fileName.size())))
    {
        Log(LogLevel::Error, "Failed to parse asset file '%s'", fileName.c_str());
        // The partly filled tree is dropped, so callers need only one null check and never see
        // half a document.
        return tinystl::shared_ptr<kyaml::Tree>();
    }
    return tree;
}

// Reads and parses a whole PhysicsFS file; null when it cannot be read or parsed.
static tinystl::shared_ptr<kyaml::Tree> FileToYAML(PHYSFS_File* file, const ke::string& fileName)
{
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    // PhysicsFS reports an unknown length as -1, which the cast to size_t below would turn into a
    // huge allocation.
    if (length < 0)
    {
        Log(LogLevel::Error, "Failed to read asset file '%s'", fileName.c_str());
        return tinystl::shared_ptr<kyaml::Tree>();
    }
    ke::vector<char> text;
    text.resize(size_t(length));
    // An empty file skips the read and is parsed as empty text, which leaves the warning about it
    // to LoadDocumentObjects. A read that returns fewer bytes than the length counts as a failure.
    if (length > 0 && PHYSFS_readBytes(file, text.data(), PHYSFS_uint64(length)) != length)
    {
        Log(LogLevel::Error, "Failed to read asset file '%s'", fileName.c_str());
        return tinystl::shared_ptr<kyaml::Tree>();
    }
    return ParseDocument(std::string_view(text.data(), text.size()), fileName);
}

// Every top-level node under both halves of its key; the first node keeps a shared half.
static void CacheTreeNodes(kyaml::Tree& tree, AssetDatabase::NodeTable& table)
{
    // The table holds views and node references into the tree rather than copies, so it must be
    // cleared and filled again whenever the record gets another tree.
    kyaml::NodeRef root = tree.Root();
    if (!root.IsMap())
        return;
    for (kyaml::NodeRef child : root.Children())
    {
        const std::string_view key = child.Key();
        const ke::string_view typeHalf = KeyTypeHalf(key);
        // The id is what follows the last '$': "Sprite$7" is stored under "7" as well as under its
        // type half. A key without '$' has an empty id, so the first such node is the one found
        // for a path that names no id.
        const size_t split = key.rfind('$');
        const ke::string_view idHalf = split == std::string_view::npos ? ke::string_view() : ToKeView(key.substr(split + 1));
        if (table.find(typeHalf) == table.end())
            table.insert(Pair(typeHalf, child));
        if (table.find(idHalf) == table.end())
            table.insert(Pair(idHalf, child));
    }
}

static ke::string_view LocalIdFromNode(const kyaml::NodeRef& node)
{
    return KeyLocalId(node.Key());
}

// An empty descriptor means that the node has no parent, and a malformed __parent is logged and
// then treated the same way.
static PathDescriptor GetParentUIDFromNode(const kyaml::NodeRef& node, const ke::string_view& nodeFilePath)
{
    if (!node.IsMap())
        return PathDescriptor();
    const kyaml::NodeRef parent = node.Find("__parent");
    if (!parent.Valid())
        return PathDescriptor();
    if (parent.IsContainer())
    {
        Log(LogLevel::Error, "wrong __parent node");
        return PathDescriptor();
    }
    PathDescriptor result(ToKeView(parent.Val()));
    // A parent written without a file, such as "$base", lives in the file of the node itself. Read
    // from "units.asset" it becomes the object "base" of "units.asset".
    if (result.assetPath.empty() && !result.assetFullPath.empty())
        result = PathDescriptor(nodeFilePath, result.assetId);
    return result;
}

struct FoundNode
{
    kyaml::NodeRef node;
    PathDescriptor parent;
    ke::string_view typeName;
};

// Looks a node up by local id and fills out only on success; out is left untouched when false is
// returned.
static bool FindNodeRef(const AssetDatabase::NodeTable& table, const PathDescriptor& fullPath, FoundNode& out)
{
    auto found = table.find(fullPath.assetId);
    if (found == table.end())
        return false;
    const kyaml::NodeRef node = found->second;
    // Type names and ids share one table, so asking for the id "Sprite" could hit a node stored
    // under its type name. Comparing the node's real id rejects that hit. An empty id means the
    // file's first matching entry and is not compared.
    if (!fullPath.assetId.empty() && fullPath.assetId != LocalIdFromNode(node))
        return false;
    out.node = node;
    out.typeName = KeyTypeHalf(node.Key());
    out.parent = GetParentUIDFromNode(node, fullPath.assetPath);
    return true;
}

// Gives the holder part of a private copy's id: "enemy/gun/sight" yields "enemy", and an id
// without a slash is returned whole.
static ke::string_view IdUpToFirstSlash(const ke::string_view& id)
{
    const size_t slash = ToStdView(id).find('/');
    return slash == std::string_view::npos ? id : id.substr(0, slash);
}

// ---------------------------------------------------------------------------
// Loading

tinystl::shared_ptr<Object> AssetDatabase::Load(const ke::string_view& path, ReflectedTypeBase* type)
{
    // An empty path is an unset reference, not a failure, so it gives null without a warning.
    if (path.empty())
        return tinystl::shared_ptr<Object>();
    const PathDescriptor descriptor(path);
    if (tinystl::shared_ptr<Object> loaded = GetLoaded(descriptor, type))
        return loaded;
    // Does nothing for a file that was tried before, so asking again for an object that the file
    // lacks costs two lookups and a warning, not another load.
    LoadAsset(descriptor.assetPath);
    if (tinystl::shared_ptr<Object> loaded = GetLoaded(descriptor, type))
        return loaded;
    Log(LogLevel::Warning, "Failed to find asset of type %s in '%.*s'", type ? type->GetName() : "?", int(path.size()), path.data());
    return tinystl::shared_ptr<Object>();
}

ke::vector<tinystl::shared_ptr<Object>> AssetDatabase::LoadAll(const ke::string_view& assetFilePath, ReflectedTypeBase* assignableTo)
{
    // Without a type the filter accepts every Object.
    if (!assignableTo)
        assignableTo = Object::TypeOf();
    const PathDescriptor descriptor(assetFilePath);
    if (!GetLoaded(descriptor, nullptr))
        LoadAsset(descriptor.assetPath);
    ke::vector<tinystl::shared_ptr<Object>> result;
    // The record is stored under the cleaned file path, without any "$id".
    Asset* asset = FindAsset(descriptor.assetPath);
    if (!asset)
        return result;
    for (const auto& entry : asset->objects)
    {
        if (entry.second.obj && ReflectedTypeBase::IsAssignable(assignableTo, entry.second.obj->GetType()))
            result.push_back(entry.second.obj);
    }
    return result;
}

// Loads one file together with everything it asks for. A file that failed counts as tried and is
// not read again until ReDeserializeInternal resets the flag.
void AssetDatabase::LoadAsset(const ke::string_view& assetPath)
{
    Asset* asset = FindAsset(assetPath);
    if (asset && asset->triedToLoad)
        return;
    const PathDescriptor descriptor(assetPath);
    if (descriptor.assetPath.empty())
        return;
    loadingQueue.push_back(LoadingRequest{descriptor.assetPath});
    ProcessLoadingQueue();
}

// Drains the queue and then finishes the load in three steps whose order matters. Owner
// redirections are merged first because resolving reads them and clears them at its end, and the
// callbacks run last so that objects see their references filled in.
void AssetDatabase::ProcessLoadingQueue()
{
    while (!loadingQueue.empty())
    {
        // Copied out before pop_back destroys the element. Reading a file can queue more files,
        // and the newest request is taken first.
        const ke::string_view path = loadingQueue.back().assetPath;
        loadingQueue.pop_back();
        ProcessFile(path);
    }
    MergeOwnerRedirections();
    ResolvePointerRequests();
    RunAfterDeserializeCallbacks();
}

void AssetDatabase::ProcessFile(const ke::string_view& assetPath)
{
    Asset* asset = FindOrCreateAsset(assetPath);
    if (asset->triedToLoad)
        return;
    // Set before any reading, so files that refer to each other do not load in circles: the second
    // request for this path returns at the check above.
    asset->triedToLoad = true;

    ke::string scopeName("Loading '");
    Append(scopeName, assetPath);
    scopeName.append("'");
    KPROFILE_SCOPE_DYNAMIC(scopeName);

    const ke::string_view extension = GetFileExtension(assetPath);
    if (extension == ke::string_view("asset") || extension == ke::string_view("meta"))
    {
        // For a document held in memory the record already has its tree, and this returns it
        // without opening a file.
        tinystl::shared_ptr<kyaml::Tree> tree = GetOrLoadTree(assetPath, nullptr);
        if (tree)
            LoadDocumentObjects(assetPath, *asset, *tree);
        // The record is looked up again by path rather than used through the old pointer, because
        // deserializing can run nested loads that erase or unload records.
        if (Asset* processed = FindAsset(assetPath))
            processed->fileFullyTraversed = true;
        return;
    }

    tinystl::shared_ptr<AssetImporter> importer = GetSerialiationInfoStorage().GetBinaryImporter(extension);
    if (!importer)
    {
        // The file stays marked as tried, so this error appears once and not at every later
        // request for the file.
        Log(LogLevel::Error, "Unknown asset extension '%.*s' in '%.*s'", int(extension.size()), extension.data(),
            int(assetPath.size()), assetPath.data());
        return;
    }
    AssetDatabase_BinaryImporterHandle handle(this, StringsStorage::GetView(assetPath));
    importer->ImportAll(handle);
}

void AssetDatabase::LoadDocumentObjects(const ke::string_view& assetPath, Asset& asset, kyaml::Tree& tree)
{
    kyaml::NodeRef root = tree.Root();
    // A document with nothing in it only earns a warning, while one whose root holds a plain value
    // or a list is an error. Both leave the asset without objects.
    if (root.NumChildren() == 0 && (root.IsMap() || root.Val().empty()))
    {
        Log(LogLevel::Warning, "Empty asset file '%.*s'", int(assetPath.size()), assetPath.data());
        return;
    }
    if (!root.IsMap())
    {
        Log(LogLevel::Error, "Asset file '%.*s' is not a map of objects", int(assetPath.size()), assetPath.data());
        return;
    }
    (void)asset;
    // The record is fetched anew for each node, because loading one object can change the table of
    // assets.
    for (kyaml::NodeRef child : root.Children())
    {
        if (Asset* current = FindAsset(assetPath))
            LoadSingleInternal(PathDescriptor(assetPath, LocalIdFromNode(child)), *current, child);
    }
    // Copies come after all nodes on purpose. A node may carry the id of a private copy, such as
    // "enemy/gun", to override its values; by now that node is loaded, and LoadOwnedCopies makes
    // only the copies that still lack an object.
    if (Asset* current = FindAsset(assetPath))
        LoadOwnedCopies(assetPath, *current);
}

// Loads one object into a local entry and registers it only on success. An invalid nodeHint makes
// the node be searched for by id.
void AssetDatabase::LoadSingleInternal(const PathDescriptor& uid, Asset& asset, const kyaml::NodeRef& nodeHint)
{
    Asset::SingleObject entry;
    entry.metadata.localId = uid.assetId;
    auto existing = asset.objects.find(uid.assetId);
    // On a reload the existing entry is taken over with its object, so the values are read into
    // the same instance and pointers held elsewhere stay good.
    if (existing != asset.objects.end())
        entry = existing->second;
    entry.metadata.unloaded = false;
    LoadSingle(uid, uid, ke::string(), &entry, nodeHint);
    // The entry is a local copy, so giving up here leaves the asset's table as it was.
    if (entry.metadata.errored || !entry.obj)
        return;
    AddObjectToAsset(uid, entry.obj);
    // The metadata filled in during the load sits in the local entry and has to be copied back
    // into the record made by AddObjectToAsset.
    if (Asset* registered = FindAsset(uid.assetPath))
    {
        auto added = registered->objects.find(uid.assetId);
        if (added != registered->objects.end())
            added->second.metadata = entry.metadata;
    }
}

// The node that fullPath names (hint, when valid) and the parent it derives from. False, with
// the error logged, when there is none.
static bool FindChainNode(AssetDatabase& database, const PathDescriptor& fullPath, const kyaml::NodeRef& hint, FoundNode& found)
{
    const int fullLength = int(fullPath.assetFullPath.size());
    const char* fullText = fullPath.assetFullPath.data();
    AssetDatabase::NodeTable* nodes = nullptr;
    // The tree is requested even when a hint is given, since the asset must be loaded and its node
    // table is needed for the search below.
    if (!database.GetOrLoadTree(fullPath.assetPath, &nodes))
    {
        Log(LogLevel::Error, "Failed to deserialize '%.*s': asset not found", fullLength, fullText);
        return false;
    }
    if (hint.Valid())
    {
        found.node = hint;
        found.parent = GetParentUIDFromNode(hint, fullPath.assetPath);
        found.typeName = KeyTypeHalf(hint.Key());
        return true;
    }
    if (FindNodeRef(*nodes, fullPath, found))
        return true;

    // Only a private copy ("holder/rest") has no node of its own.
    const std::string_view id = ToStdView(fullPath.assetId);
    // The part before the first slash names the holder in this file, the rest names the object in
    // the file of the holder's parent. For "level.asset$enemy/gun", with enemy derived from
    // "base.asset$soldier", the parent becomes "base.asset$gun". The node stays invalid, since the
    // copy has no values of its own.
    const size_t slash = id.find('/');
    if (slash == std::string_view::npos)
    {
        Log(LogLevel::Error, "Failed to deserialize '%.*s': node not found in asset", fullLength, fullText);
        return false;
    }
    FoundNode holder;
    if (!FindNodeRef(*nodes, PathDescriptor(fullPath.assetPath, ToKeView(id.substr(0, slash))), holder) || holder.parent.assetFullPath.empty())
        return false;
    found.parent = PathDescriptor(holder.parent.assetPath, ToKeView(id.substr(slash + 1)));
    return true;
}

// One level of a __parent chain: the object's own node first, its root ancestor last.
struct ParentChainLevel
{
    PathDescriptor path;
    FoundNode found;
    ke::string lidPrefix;  // local-id prefix of the private copies made at this level
};

// Walks up the __parent chain of fullPath into levels, each parent checked once against every
// level seen so far. False, with the failing level's error logged, when the chain breaks, loops
// or grows past maxLevels; levels then holds the levels below the failing one.
static bool WalkParentChain(AssetDatabase& database, const PathDescriptor& fullPath, const PathDescriptor& fullPathOriginal,
                            const ke::string& emptyPathLidPrefix, const kyaml::NodeRef& nodeRefHint, size_t maxLevels,
                            ke::vector<ParentChainLevel>& levels)
{
    ke::unordered_set<ke::string_view> visited;
    // The starting object counts as seen, so a chain that returns to it ends as well.
    visited.insert(fullPathOriginal.assetFullPath);
    ParentChainLevel level;
    level.path = fullPath;
    level.lidPrefix = emptyPathLidPrefix;
    kyaml::NodeRef hint = nodeRefHint;
    for (;;)
    {
        if (!FindChainNode(database, level.path, hint, level.found))
            return false;
        // The hint belongs to the first level only. Kept, it would make each parent read the
        // child's node again and the walk would never climb.
        hint = kyaml::NodeRef();
        const PathDescriptor parent = level.found.parent;
        if (parent.assetFullPath.empty())
        {
            levels.push_back(level);
            return true;
        }
        const int length = int(level.path.assetFullPath.size());
        const char* text = level.path.assetFullPath.data();
        if (parent.assetFullPath == fullPathOriginal.assetFullPath)
        {
            Log(LogLevel::Error, "Failed to deserialize '%.*s': node is parented to itself", length, text);
            return false;
        }
        if (!visited.insert(parent.assetFullPath).second)
        {
            Log(LogLevel::Error, "Failed to deserialize '%.*s': __parent chain loops through '%.*s'", length, text,
                int(parent.assetFullPath.size()), parent.assetFullPath.data());
            return false;
        }
        // Counts the stored levels plus the current one and its parent. With a limit of 3, one
        // stored level gives 1 + 2 = 3 and passes, while two give 4 and fail.
        if (levels.size() + 2 > maxLevels)
        {
            Log(LogLevel::Error, "Failed to deserialize '%.*s': __parent chain is longer than %d levels", length, text, int(maxLevels));
            return false;
        }
        levels.push_back(level);
        // Each level adds its holder id, so copies are named by their way down from the original
        // object. From "player", derived from "unit", the prefixes run "", "player/",
        // "player/unit/", and an owned "gun" found at the third level becomes "player/unit/gun".
        ke::string prefix = level.lidPrefix;
        Append(prefix, IdUpToFirstSlash(level.path.assetId));
        prefix.append('/');
        level.path = parent;
        // Cleared because FindChainNode sets only the parent for a private copy without a node,
        // and would otherwise leave the child's node in place.
        level.found = FoundNode();
        level.lidPrefix = prefix;
    }
}

void AssetDatabase::LoadSingle(const PathDescriptor& fullPath, const PathDescriptor& fullPathOriginal, const ke::string& emptyPathLidPrefix,
                               Asset::SingleObject* loadTo, const kyaml::NodeRef& nodeRefHint)
{
    // The whole chain is collected before anything is created, because the type name comes from
    // the root ancestor. Reading then runs from the root down, so values of nearer levels
    // overwrite inherited ones and the object's own node has the last word.
    ke::vector<ParentChainLevel> levels;
    bool errored = !WalkParentChain(*this, fullPath, fullPathOriginal, emptyPathLidPrefix, nodeRefHint, size_t(maxParentChainLevels), levels);
    // The level that failed: the first one not in levels, or the root ancestor.
    size_t failedLevel = levels.size();
    if (!errored && !CreateChainObject(levels.back().path, levels.back().found.typeName, loadTo))
    {
        errored = true;
        failedLevel = levels.size() - 1;
    }
    if (errored)
    {
        // LoadSingleInternal tests this flag and then does not register the object.
        loadTo->metadata.errored = true;
        // The failed level names its fault; the object says that it failed through it.
        if (failedLevel > 0)
            Log(LogLevel::Error, "Failed to deserialize '%.*s': failed to deserialize parent", int(fullPath.assetFullPath.size()),
                fullPath.assetFullPath.data());
        return;
    }
    // Every level is read over the object, the root ancestor first.
    for (size_t i = levels.size(); i-- > 0;)
        DeserializeChainLevel(levels[i].path, levels[i].found.node, levels[i].found.parent, fullPathOriginal, levels[i].lidPrefix, loadTo);
}

// The object of a chain whose root ancestor, at rootPath, names typeName.
bool AssetDatabase::CreateChainObject(const PathDescriptor& rootPath, const ke::string_view& typeName, Asset::SingleObject* loadTo)
{
    const int rootLength = int(rootPath.assetFullPath.size());
    const char* rootText = rootPath.assetFullPath.data();
    ReflectedTypeBase* type = GetSerialiationInfoStorage().GetTypeByName(typeName);
    // Only Object classes can be document entries.
    if (!type || !ReflectedTypeBase::IsAssignable(Object::TypeOf(), type))
    {
        Log(LogLevel::Error, "Failed to deserialize '%.*s': unknown type '%s'", rootLength, rootText, ToKeString(typeName).c_str());
        return false;
    }
    // An object that is already there, as on a reload, is kept and read over instead of being
    // replaced. The cast relies on the check above that the type derives from Object.
    if (!loadTo->obj)
        loadTo->obj = tinystl::reinterpret_pointer_cast<Object>(type->MakeShared());
    if (!loadTo->obj)
    {
        Log(LogLevel::Error, "Failed to deserialize '%.*s': type '%s' cannot be constructed", rootLength, rootText, type->GetName());
        return false;
    }
    // Reused objects are listed too, so their after-deserialize callbacks run again once the
    // reload is complete.
    objectsCreatedDuringLoading.push_back(loadTo->obj);
    return true;
}

// Reads one level's node over the object. fullPath is the level being read and fullPathOriginal
// the object being built; they differ for every inherited level.
void AssetDatabase::DeserializeChainLevel(const PathDescriptor& fullPath, const kyaml::NodeRef& node, const PathDescriptor& parent,
                                          const PathDescriptor& fullPathOriginal, const ke::string& emptyPathLidPrefix,
                                          Asset::SingleObject* loadTo)
{
    AssetDatabase_TextImporterHandle handle;
    handle.database = this;
    handle.assetFilePath = fullPath.assetPath;
    // Two files are in play. Private copies are placed in the file of the object being built,
    // while a reference written as "$id" is looked up in the file of the level it is written in.
    handle.emptyPathAssetFilePathReplacement = fullPathOriginal.assetPath;
    // The prefix is empty at the object's own level, and MarkObjectAsOwned takes that as the sign
    // to make no copies there.
    handle.emptyPathLIDPrefix = emptyPathLidPrefix.empty() ? ke::string_view() : StringsStorage::GetView(ToKeView(emptyPathLidPrefix));
    handle.alternativeEmptyPath = fullPath.assetPath;
    SerializationContext context(node);
    context.database = this;
    context.databaseHandle = &handle;

    // Deserialize may start another load that sets these two members itself, so the outer values
    // are saved and put back. The UID is that of the original object at all levels, which makes it
    // the recorded owner of copies found in ancestors.
    const tinystl::shared_ptr<Object> previousObject = currentlyDeserializedObject;
    const PathDescriptor previousUID = currentlyDeserializedObjectUID;
    currentlyDeserializedObject = loadTo->obj;
    currentlyDeserializedObjectUID = fullPathOriginal;
    loadTo->obj->GetType()->Deserialize(context, loadTo->obj.get());
    currentlyDeserializedObject = previousObject;
    currentlyDeserializedObjectUID = previousUID;

    // Lets ListDependentFiles find this object when its parent changes. The weak pointer does not
    // keep it alive.
    if (!parent.assetFullPath.empty())
        dependentObjects[parent.assetFullPath].push_back(tinystl::weak_ptr<Object>(loadTo->obj));
}

// Returns the file's parsed tree, reading it at most once. A null result is remembered as well, so
// a missing or broken file is not opened again.
tinystl::shared_ptr<kyaml::Tree> AssetDatabase::GetOrLoadTree(const ke::string_view& filePath, NodeTable** outCachedNodes)
{
    Asset* asset = FindOrCreateAsset(filePath);
    // Filled in before any return, so the caller gets a valid table even on failure, though an
    // empty one.
    if (outCachedNodes)
        *outCachedNodes = &asset->cachedNodes;
    if (asset->triedToLoadTree)
        return asset->originalTree;
    asset->triedToLoadTree = true;

    ke::string relative = ToKeString(filePath);
    SanitizeBackslashes(relative);
    // The path comes from a document and is checked after its slashes are made uniform, before it
    // is joined to the assets folder.
    if (!IsAssetPathAllowed(ToKeView(relative)))
        return tinystl::shared_ptr<kyaml::Tree>();
    const ke::string physfsPath = Concat(ToKeView(assetsRootFolder), ToKeView(relative));
    PHYSFS_File* file = PhysfsOpenRegularRead(physfsPath.c_str());
    if (!file)
    {
        Log(LogLevel::Error, "Asset file not found '%s'", physfsPath.c_str());
        return tinystl::shared_ptr<kyaml::Tree>();
    }
    tinystl::shared_ptr<kyaml::Tree> tree = FileToYAML(file, physfsPath);
    // Closed before the result is looked at, so the handle is released after a failed parse too.
    PHYSFS_close(file);
    if (!tree)
        return tree;
    asset->originalTree = tree;
    CacheTreeNodes(*tree, asset->cachedNodes);
    return tree;
}

void AssetDatabase::LoadOwnedCopies(const ke::string_view& assetPath, Asset& asset)
{
    (void)asset;
    // Loading a copy can queue further copies that it owns itself. The loop therefore goes by
    // index and rereads the size, and takes each entry by value because the vector may move its
    // storage.
    for (size_t i = 0; i < loadingQueueOwned.size(); ++i)
    {
        const PathDescriptor copy = loadingQueueOwned[i];
        Asset* current = FindAsset(assetPath);
        if (!current)
            break;
        auto existing = current->objects.find(copy.assetId);
        // A copy that already has an object is skipped unless it is marked unloaded, which is how
        // ReDeserializeInternal asks for it to be read again.
        if (existing == current->objects.end() || existing->second.metadata.unloaded)
            LoadSingleInternal(copy, *current, kyaml::NodeRef());
    }
    loadingQueueOwned.clear();
}

// ---------------------------------------------------------------------------
// Post-load steps

void AssetDatabase::MergeOwnerRedirections()
{
    // The owners are copied to a list first, because the loop below inserts into objectOwners.
    ke::vector<tinystl::pair<ke::string_view, ke::string_view>> owners;
    for (const auto& entry : objectOwners)
        owners.push_back(Pair(entry.first, entry.second));

    for (const auto& entry : owners)
    {
        const tinystl::shared_ptr<Object> owned = GetLoaded(PathDescriptor(entry.first), Object::TypeOf());
        if (!owned)
            continue;
        auto ownedTable = objectPointerRedirections.find(owned.get());
        if (ownedTable == objectPointerRedirections.end() || ownedTable->second.empty())
            continue;
        // Taken by value, because the lookup with [] below may add a table and rearrange the map
        // this one lives in.
        const ke::unordered_map<ke::string_view, ke::string_view> pairs = ownedTable->second;

        ke::string_view cur = entry.second;
        // Hands the pairs of an owned copy up to its owner, the owner's owner and so on, so an
        // outer object can also reach copies made further in. The step limit ends the walk if
        // owners form a ring.
        for (int step = 0; step < maxOwnerChainSteps; ++step)
        {
            const tinystl::shared_ptr<Object> owner = GetLoaded(PathDescriptor(cur), Object::TypeOf());
            if (!owner)
                break;
            auto& ownerTable = objectPointerRedirections[owner.get()];
            for (const auto& redirection : pairs)
                ownerTable[redirection.first] = redirection.second;
            auto next = objectOwners.find(cur);
            if (next == objectOwners.end())
            {
                // The empty entry marks this topmost owner as reached. Say C is owned by O and O
                // by P: if O was merged into P first, P is marked and C's pairs climb on to P.
                objectOwners.insert(Pair(cur, ke::string_view()));
                break;
            }
            cur = next->second;
            // An owner without an entry has not been merged into yet. The walk can stop, because
            // the pairs now sit in the lower owner's table and go up when that owner's own entry
            // is handled.
            if (objectOwners.find(cur) == objectOwners.end())
                break;
        }
    }
}

void AssetDatabase::ResolvePointerRequests()
{
    ke::vector<SetPointerRequest> requests;
    // Swapped out so that requests added by a load started from here go into a fresh list and do
    // not disturb this loop.
    requests.swap(setPointerRequests);
    for (SetPointerRequest& request : requests)
    {
        // A null target was withdrawn by IgnoreRequestedPointers or MarkObjectAsOwned.
        if (!request.target)
            continue;
        // The search for a redirection starts at the object holding the reference and climbs
        // through its owners; the nearest match wins. An inherited reference to "base.asset$gun"
        // thus ends at the private copy "level.asset$enemy/gun", if the object or an owner has
        // one.
        tinystl::shared_ptr<Object> cur = request.requester;
        // Bounded: a cycle of owners in a malformed document must not hang the load.
        for (int step = 0; cur && step < maxOwnerChainSteps; ++step)
        {
            auto table = objectPointerRedirections.find(cur.get());
            if (table != objectPointerRedirections.end())
            {
                auto redirected = table->second.find(request.descriptor.assetFullPath);
                if (redirected != table->second.end())
                {
                    request.descriptor = PathDescriptor(redirected->second);
                    break;
                }
            }
            const ke::string_view uid = GetAssetUID(cur);
            auto owner = uid.empty() ? objectOwners.end() : objectOwners.find(uid);
            if (owner == objectOwners.end())
                break;
            cur = GetLoaded(PathDescriptor(owner->second), Object::TypeOf());
        }
        *request.target = GetLoaded(request.descriptor, request.targetType);
        // The reference is left null and the load goes on; one missing object does not fail the
        // others.
        if (!*request.target)
        {
            Log(LogLevel::Error, "Requested object not found: '%.*s'", int(request.descriptor.assetFullPath.size()),
                request.descriptor.assetFullPath.data());
        }
    }
    // The redirections are keyed by raw object address and hold for one load only. Kept longer,
    // they could be applied to a new object at a reused address.
    objectPointerRedirections.clear();
    objectOwners.clear();
}

void AssetDatabase::RunCallbacksPass(const ke::vector<tinystl::shared_ptr<Object>>& created, bool scenes,
                                     ke::vector<tinystl::shared_ptr<Object>>& dependOn)
{
    ReflectedTypeBase* sceneType = Scene::TypeOf();
    for (const tinystl::shared_ptr<Object>& object : created)
    {
        // Compares the exact type, so an object of a class derived from Scene would be handled in
        // the pass for other objects.
        if ((object->GetType() == sceneType) != scenes)
            continue;
        object->GetType()->CallOnAfterDeserializeCallback(object.get());
        dependOn.clear();
        ReflectUtils::GetDependOnObjects(object, dependOn);
        // Adds the object under the UID of everything it refers to, which lets ReDeserialize reach
        // its file when one of those objects changes.
        for (const tinystl::shared_ptr<Object>& target : dependOn)
            dependentObjects[GetAssetUID(target)].push_back(tinystl::weak_ptr<Object>(object));
    }
}

void AssetDatabase::RunAfterDeserializeCallbacks()
{
    // A callback may load again; that load finishes its own objects.
    ke::vector<tinystl::shared_ptr<Object>> created;
    created.swap(objectsCreatedDuringLoading);
    ke::vector<tinystl::shared_ptr<Object>> dependOn;
    // Scenes wait for the second pass, so the objects they use have already had their callbacks.
    RunCallbacksPass(created, false, dependOn);
    RunCallbacksPass(created, true, dependOn);
}

// ---------------------------------------------------------------------------
// Documents held in memory

tinystl::shared_ptr<Object> AssetDatabase::DeserializeFromYAMLInternal(const kyaml::NodeRef& node)
{
    const ke::string_view name = StringsStorage::GetView(temporaryAssetName);
    // A copy made from inside another copy's load keeps the outer record.
    Asset* outer = FindAsset(name);
    // Only the table entry is removed here; the outer record itself stays alive through this
    // pointer and is put back at the end.
    if (outer)
        assets.erase(name);

    Asset* record = FindOrCreateAsset(name);
    // The nodes are copied into a tree that belongs to the record, so the load does not depend on
    // the caller's tree.
    record->originalTree = tinystl::make_shared<kyaml::Tree>();
    // A whole tree copies block by block; a subtree node by node.
    if (node.Valid() && node.Id() == kyaml::Tree::RootId())
        *record->originalTree = *node.GetTree();
    else
        YamlUtils::DuplicateSerialized(node, record->originalTree->Root(), true);
    CacheTreeNodes(*record->originalTree, record->cachedNodes);
    // Makes GetOrLoadTree return this tree instead of looking for a file with the reserved name.
    record->triedToLoadTree = true;

    loadingQueue.push_back(LoadingRequest{name});
    ProcessLoadingQueue();

    tinystl::shared_ptr<Object> result;
    // The result is fetched before Unload, and the shared pointer then holds the object when its
    // record is gone.
    if (Asset* loaded = FindAsset(name))
        result = loaded->GetMain();
    // Has to come before the outer record returns, since both use the same name and the outer one
    // would be unloaded instead.
    Unload(name);
    if (outer)
        assets.insert(Pair(name, outer));
    return result;
}

tinystl::shared_ptr<Object> AssetDatabase::DeserializeFromYAMLInternal(const ke::vector<char>& text)
{
    tinystl::shared_ptr<kyaml::Tree> tree = ParseDocument(std::string_view(text.data(), text.size()), ToKeString(temporaryAssetName));
    if (!tree)
        return tinystl::shared_ptr<Object>();
    return DeserializeFromYAMLInternal(tree->Root());
}

// Looks only at what is in memory: null means the asset has no record or no tree, and no load is
// started.
tinystl::shared_ptr<kyaml::Tree> AssetDatabase::GetOriginalSerializedAsset(const ke::string_view& assetPath)
{
    Asset* asset = FindAsset(assetPath);
    return asset ? asset->originalTree : tinystl::shared_ptr<kyaml::Tree>();
}

kyaml::NodeRef AssetDatabase::GetOriginalSerializedAsset(const PathDescriptor& uid)
{
    if (uid.assetPath.empty())
        return kyaml::NodeRef();
    tinystl::shared_ptr<kyaml::Tree> tree = GetOriginalSerializedAsset(uid.assetPath);
    if (!tree || !tree->Root().IsMap())
        return kyaml::NodeRef();
    // Compares real local ids over the top-level nodes instead of using the node table, where type
    // names are keys too. The returned node points into the tree held by the asset record and is
    // usable only as long as that tree is.
    for (kyaml::NodeRef child : tree->Root().Children())
    {
        if (LocalIdFromNode(child) == uid.assetId)
            return child;
    }
    return kyaml::NodeRef();
}

kyaml::NodeRef AssetDatabase::GetOriginalSerializedAsset(const tinystl::shared_ptr<Object>& obj)
{
    return GetOriginalSerializedAsset(PathDescriptor(GetAssetUID(obj)));
}

// Finds the object that obj takes its inherited values from, loading its file if needed. Null
// means that it has none.
tinystl::shared_ptr<Object> AssetDatabase::GetSerializationParent(const tinystl::shared_ptr<Object>& obj)
{
    if (!obj)
        return tinystl::shared_ptr<Object>();
    const PathDescriptor uid(GetAssetUID(obj));
    const kyaml::NodeRef node = GetOriginalSerializedAsset(uid);
    if (node.Valid())
    {
        const PathDescriptor parent = GetParentUIDFromNode(node, uid.assetPath);
        return parent.assetFullPath.empty() ? tinystl::shared_ptr<Object>() : Load(parent.assetFullPath, obj->GetType());
    }
    // Without a node the object can only be a private copy, and its parent is worked out from the
    // holder. If "enemy" derives from "base.asset$soldier", the parent of "enemy/gun" is
    // "base.asset$gun".
    const std::string_view id = ToStdView(uid.assetId);
    const size_t slash = id.find('/');
    if (slash == std::string_view::npos)
        return tinystl::shared_ptr<Object>();
    const tinystl::shared_ptr<Object> holder = GetLoaded(PathDescriptor(uid.assetPath, ToKeView(id.substr(0, slash))), Object::TypeOf());
    if (!holder)
    {
        Log(LogLevel::Error, "Failed to find the holder of '%.*s'", int(uid.assetFullPath.size()), uid.assetFullPath.data());
        return tinystl::shared_ptr<Object>();
    }
    if (holder == obj)
        return tinystl::shared_ptr<Object>();
    const kyaml::NodeRef holderNode = GetOriginalSerializedAsset(holder);
    const PathDescriptor holderParent = holderNode.Valid() ? GetParentUIDFromNode(holderNode, uid.assetPath) : PathDescriptor();
    if (holderParent.assetPath.empty())
        return tinystl::shared_ptr<Object>();
    return Load(PathDescriptor(holderParent.assetPath, ToKeView(id.substr(slash + 1))).assetFullPath, obj->GetType());
}

// The object a private copy ("holder/rest") is made from: rest read in the file of the holder's
// parent, itself resolved when it names a copy too. Any other object is its own source.
AssetDatabase::PathDescriptor AssetDatabase::CopySource(PathDescriptor uid)
{
    // Each step removes one holder. "level.asset$player/unit/gun", with player derived from an
    // object of "units.asset", becomes "units.asset$unit/gun", and if unit there has a parent in
    // "base.asset", then "base.asset$gun". An id without a slash, a missing tree or a holder
    // without a parent ends the search with what was reached.
    for (int step = 0; step < maxOwnerChainSteps; ++step)
    {
        const std::string_view id = ToStdView(uid.assetId);
        const size_t slash = id.find('/');
        NodeTable* nodes = nullptr;
        if (slash == std::string_view::npos || !GetOrLoadTree(uid.assetPath, &nodes))
            break;
        FoundNode holder;
        if (!FindNodeRef(*nodes, PathDescriptor(uid.assetPath, ToKeView(id.substr(0, slash))), holder) || holder.parent.assetFullPath.empty())
            break;
        uid = PathDescriptor(holder.parent.assetPath, ToKeView(id.substr(slash + 1)));
    }
    return uid;
}

bool AssetDatabase::IsCopiedInto(const PathDescriptor& source, const ke::string_view& owner)
{
    // Both sides are reduced to what they were copied from, since the copies at each depth have
    // different ids but share one source. The walk goes up from owner and ends at the first object
    // without a recorded one.
    const ke::string_view sourcePath = CopySource(source).assetFullPath;
    ke::string_view current = owner;
    for (int step = 0; !current.empty() && step < maxOwnerChainSteps; ++step)
    {
        if (current == sourcePath || CopySource(PathDescriptor(current)).assetFullPath == sourcePath)
            return true;
        auto next = objectOwners.find(current);
        if (next == objectOwners.end())
            break;
        current = next->second;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Reference requests of the node being read

void AssetDatabase_TextImporterHandle::RequestObjectPtr(tinystl::shared_ptr<Object>* dest, ReflectedTypeBase* destType, const ke::string_view& uid)
{
    // Only notes the request; the pointer is written later by ResolvePointerRequests, so dest must
    // stay at its address until then or be moved with MoveRequestedPointers. A '$' in first place
    // means the file of the level being read: "$gun" in "base.asset" is "base.asset$gun".
    const std::string_view text = ToStdView(uid);
    const PathDescriptor descriptor = text.rfind('$') == 0 ? PathDescriptor(alternativeEmptyPath, ToKeView(text.substr(1))) : PathDescriptor(uid);
    AssetDatabase::SetPointerRequest request;
    request.descriptor = descriptor;
    request.target = dest;
    request.targetType = destType;
    request.requester = database->currentlyDeserializedObject;
    database->setPointerRequests.push_back(request);
    // The file is queued even if it is already loaded, as ProcessFile drops repeated requests.
    if (!descriptor.assetPath.empty())
        database->loadingQueue.push_back(AssetDatabase::LoadingRequest{descriptor.assetPath});
}

void AssetDatabase_TextImporterHandle::MarkObjectAsOwned(const ke::string_view& uid)
{
    // At the object's own level the reference already means the object itself. Copies are needed
    // only for objects that an ancestor owns.
    if (emptyPathLIDPrefix.empty())
        return;
    PathDescriptor owned(uid);
    // Brings "$gun" and "base.asset$gun" to the same full path, as this is the key for the
    // redirections.
    if (owned.assetPath.empty() || owned.assetPath == alternativeEmptyPath)
        owned = PathDescriptor(alternativeEmptyPath, owned.assetId);

    auto& redirections = database->objectPointerRedirections[database->currentlyDeserializedObject.get()];
    // A second reference to the same owned object shares the copy that is already planned.
    if (redirections.find(owned.assetFullPath) != redirections.end())
        return;
    const ke::string_view owner = database->currentlyDeserializedObjectUID.assetFullPath;
    if (database->IsCopiedInto(owned, owner))
    {
        // A copy of it would copy itself again, without end: the reference stays unset.
        ::Log(LogLevel::Error, "Failed to deserialize '%.*s': '%.*s' holds an instance of itself", int(owner.size()), owner.data(),
            int(owned.assetFullPath.size()), owned.assetFullPath.data());
        // Takes the last request to be the one for this very reference, so RequestObjectPtr must
        // have been called for it directly before.
        database->setPointerRequests.back().target = nullptr;
        return;
    }
    // With the prefix "enemy/" and the object being built in "level.asset", the owned
    // "base.asset$gun" gets the copy "level.asset$enemy/gun". The three entries below belong
    // together: one has the copy loaded, one sends references to it, one records who owns it.
    const PathDescriptor copy(emptyPathAssetFilePathReplacement, ToKeView(Concat(emptyPathLIDPrefix, owned.assetId)));
    database->loadingQueueOwned.push_back(copy);
    redirections[owned.assetFullPath] = copy.assetFullPath;
    database->objectOwners[copy.assetFullPath] = database->currentlyDeserializedObjectUID.assetFullPath;
}

// The end is excluded, so a pointer just past the block belongs to whatever follows it.
static bool PointsInto(void* target, void* from, size_t size)
{
    char* begin = static_cast<char*>(from);
    char* at = static_cast<char*>(target);
    return at >= begin && at < begin + size;
}

// Needed when memory holding requested references is relocated before the load ends, for example
// by a growing array. Each target keeps its offset: with from at 1000 and to at 2000, a target at
// 1016 becomes 2016.
void AssetDatabase_TextImporterHandle::MoveRequestedPointers(void* from, size_t size, void* to)
{
    for (AssetDatabase::SetPointerRequest& request : database->setPointerRequests)
    {
        if (request.target && PointsInto(request.target, from, size))
        {
            const size_t offset = size_t(reinterpret_cast<char*>(request.target) - static_cast<char*>(from));
            request.target = reinterpret_cast<tinystl::shared_ptr<Object>*>(static_cast<char*>(to) + offset);
        }
    }
}

// Withdraws the requests aimed at memory that is about to go away, as ResolvePointerRequests would
// otherwise write into it. The entries stay in the list with a null target.
void AssetDatabase_TextImporterHandle::IgnoreRequestedPointers(void* from, size_t size)
{
    for (AssetDatabase::SetPointerRequest& request : database->setPointerRequests)
    {
        if (request.target && PointsInto(request.target, from, size))
            request.target = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Re-applying edited files

void AssetDatabase::ListDependentFiles(const ke::string_view& key, ke::vector<ke::string_view>& files)
{
    auto dependents = dependentObjects.find(key);
    if (dependents == dependentObjects.end())
        return;
    for (const tinystl::weak_ptr<Object>& weak : dependents->second)
    {
        const tinystl::shared_ptr<Object> dependent = weak.lock();
        // The object has been destroyed since it was recorded; its entry is passed over and left
        // in the table.
        if (!dependent)
            continue;
        const ke::string_view file = GetAssetFilePath(dependent);
        bool listed = false;
        for (const ke::string_view& existing : files)
            listed = listed || existing == file;
        // Adding each file only once is what lets the growing list in ReDeserialize come to an end
        // when files depend on each other.
        if (!listed)
            files.push_back(file);
    }
}

void AssetDatabase::ReDeserialize(const ke::string_view& filePath)
{
    ke::vector<ke::string_view> files;
    files.push_back(StringsStorage::GetView(filePath));
    // The list grows while it is walked, so dependents of dependents are found too. The index and
    // the copied view below are needed because an append may move the storage.
    for (size_t i = 0; i < files.size(); ++i)
    {
        const ke::string_view current = files[i];
        if (Asset* asset = FindAsset(current))
        {
            for (const ke::string_view& id : asset->objectIdsList)
                ListDependentFiles(PathDescriptor(current, id).assetFullPath, files);
        }
        // Dependencies on a whole file, as recorded by AddDependsOn, are followed only for the
        // edited file itself.
        if (i == 0)
            ListDependentFiles(current, files);
    }
    if (GetFileExtension(filePath) == ke::string_view("asset"))
    {
        GetOrLoadTree(files[0], nullptr);
        for (const ke::string_view& file : files)
        {
            Asset* asset = FindAsset(file);
            if (!asset || !asset->originalTree)
                continue;
            // Tables hold references into the trees, so they are rebuilt for all the files before
            // any object is read, as a chain in one file may lead into another.
            asset->cachedNodes.clear();
            CacheTreeNodes(*asset->originalTree, asset->cachedNodes);
        }
    }
    for (const ke::string_view& file : files)
        ReDeserializeInternal(file);
}

// Writes the values of a newly made object over the live one. Reading the document alone would not
// do: a field that was deleted from it would keep its old value. An object whose type gives no new
// instance is left unchanged.
void AssetDatabase::ResetToDefaults(const tinystl::shared_ptr<Object>& object)
{
    ReflectedTypeBase* type = object->GetType();
    void* scratch = type->New();
    if (!scratch)
        return;
    SerializationContext defaults;
    type->Serialize(defaults, scratch);
    defaults.FlushRequiestedToSerialize();
    defaults.SetIsResetting(true);
    type->Deserialize(defaults, object.get());
    type->Delete(scratch);
}

void AssetDatabase::ReDeserializeInternal(const ke::string_view& filePath)
{
    Asset* asset = FindAsset(filePath);
    if (!asset)
        return;
    const uint64_t start = SDL_GetTicks64();
    // Reopens the file for ProcessFile. The flag for the tree is not touched, so the objects are
    // read from the tree that the record holds now.
    asset->triedToLoad = false;
    asset->fileFullyTraversed = false;
    ke::vector<tinystl::shared_ptr<Object>> objects;
    for (const ke::string_view& id : asset->objectIdsList)
    {
        auto entry = asset->objects.find(id);
        if (entry == asset->objects.end())
            continue;
        // LoadSingleInternal clears this mark again for what it loads. An object whose node is no
        // longer in the document stays marked and keeps its default values.
        entry->second.metadata.unloaded = true;
        if (entry->second.obj)
            objects.push_back(entry->second.obj);
    }
    // All objects are reset before any is read, from a separate list that holds them alive while
    // deserialization code runs.
    for (const tinystl::shared_ptr<Object>& object : objects)
        ResetToDefaults(object);
    loadingQueue.push_back(LoadingRequest{StringsStorage::GetView(filePath)});
    ProcessLoadingQueue();
    Log(LogLevel::Log, "Redeserialized '%.*s' in %lldms", int(filePath.size()), filePath.data(), (long long)(SDL_GetTicks64() - start));
}
