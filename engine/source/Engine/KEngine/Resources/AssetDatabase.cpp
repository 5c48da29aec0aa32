/*
 * Mounts asset and library sources into one PhysicsFS tree, turns asset addresses into interned
 * text, and keeps the registry that ties loaded objects to a file and a local id. Init mounts
 * before it asks listeners for persistent assets; Term empties the registry before it unmounts.
 * Addresses pass through PathDescriptor, whose text is interned, so the registry can hold plain
 * views of it. The registry runs both ways: assets owns one heap record per file with its objects,
 * and objectPaths leads from an object back to its full address. Adding, removing and unloading
 * have to keep the two in step.
 */
#include "KEngine/Resources/AssetDatabase.h"

#include <physfs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <SDL.h>
#include <kgfx/kgfx.h>
#include "KEngine/Resources/AssetPathUtils.h"
#include "KEngine/Config.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Logging.h"
#include "native_file/NativeFiles.h"
#include "KEngine/Object.h"
#include "KEngine/Profiler.h"
#include "KEngine/Reflect.h"
#include "KEngine/StringUtils.h"
#include "KEngine/StringsStorage.h"

using namespace asset_keys;
using namespace ke::string_conversions;

// Both events are static, so every database instance fires the same pair and shares its
// subscribers.
GameEvent<AssetDatabase*> AssetDatabase::onLoadPersistentAssetsRequest;
GameEvent<AssetDatabase*> AssetDatabase::onBeforeUnloaded;

static SystemRegistrator<AssetDatabase> assetDatabaseRegistrator("AssetDatabase");
// Calling TypeOf here describes the type during static initialisation, before anything asks for it
// by name.
static TypeRegistrator assetDatabaseTypeRegistrator(AssetDatabase::TypeOf());

// Reading the last error code also clears it, so call this once, right after the PhysicsFS call
// that failed.
static const char* PhysfsErrorText()
{
    return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

// ---------------------------------------------------------------------------
// Paths

void SanitizeBackslashes(ke::string& path)
{
    if (path.empty())
        return;
    bool sawDoubleDot = false;
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] == '\\')
            path[i] = '/';
        // A cheap test that only decides whether splitting is worthwhile. "a..b/c" sets the flag
        // too, but none of its segments equals "..", so the path then stays as it is.
        if (i > 0 && path[i] == '.' && path[i - 1] == '.')
            sawDoubleDot = true;
    }
    if (!sawDoubleDot)
        return;

    ke::vector<ke::string> pieces = ke::string_utils::Split(ToKeView(path), '/');
    bool removed = false;
    for (size_t i = 0; i < pieces.size();)
    {
        if (pieces[i] != ke::string(".."))
        {
            ++i;
            continue;
        }
        // Reached by "../b", and also by "a/../../b" once its first pair has folded and left
        // "../b". The ".." is kept so that IsAssetPathAllowed can still refuse the path later.
        if (i == 0)
        {
            Log(LogLevel::Error, "Illegal path requested '%s'", path.c_str());
            i = 1;
            continue;
        }
        // A ".." kept in front cancels nothing: "../../b" stays outside its mount, never "b".
        if (pieces[i - 1] == ke::string(".."))
        {
            ++i;
            continue;
        }
        // Drops a folder together with the ".." after it, then steps back because the next piece
        // has slid into the gap. For "a/b/../../c" the fold at i = 2 leaves a, .., c with i = 1,
        // and the next fold leaves c with i = 0.
        pieces.erase(pieces.begin() + (i - 1), pieces.begin() + (i + 1));
        --i;
        removed = true;
    }
    // Without a fold the text is already final, so the original string is kept and not rebuilt
    // from its pieces.
    if (!removed)
        return;
    ke::string rebuilt;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
            rebuilt.append('/');
        rebuilt.append(pieces[i]);
    }
    path = rebuilt;
}

// Expects '/' separators, so run SanitizeBackslashes first: a backslash is not seen as a separator
// here. An empty path and a trailing '/' both pass.
bool IsAssetPathAllowed(const ke::string_view& path)
{
    const std::string_view text = ToStdView(path);
    const char* reason = nullptr;
    if (!text.empty() && text[0] == '/')
        reason = "absolute path";
    else if (text.find("//") != std::string_view::npos)
        reason = "empty path segment";
    else
    {
        // The bound is <= so that the segment after a final '/' is visited as well; substr accepts
        // a start equal to the size. Whole segments are compared, so "a..b" passes while "a/.." is
        // refused.
        for (size_t begin = 0; begin <= text.size() && !reason;)
        {
            size_t end = text.find('/', begin);
            if (end == std::string_view::npos)
                end = text.size();
            if (text.substr(begin, end - begin) == "..")
                reason = "it leaves its mount";
            begin = end + 1;
        }
    }
    if (!reason)
        return true;
    Log(LogLevel::Error, "Illegal path requested '%.*s': %s", int(path.size()), path.data(), reason);
    return false;
}

AssetDatabase::PathDescriptor::PathDescriptor(const ke::string_view& fullPath)
{
    // The buffer is kept per thread so its capacity is reused between descriptors. It only lives
    // until SetFromScratch interns the text, and no view may point into it afterwards.
    thread_local ke::string scratch;
    scratch.clear();
    Append(scratch, fullPath);
    SetFromScratch(scratch);
}

AssetDatabase::PathDescriptor::PathDescriptor(const ke::string_view& path, const ke::string_view& id)
{
    thread_local ke::string scratch;
    scratch.clear();
    Append(scratch, path);
    // No '$' is added for an empty id, so a bare file has the same full path whichever constructor
    // built it.
    if (!id.empty())
    {
        scratch.append('$');
        Append(scratch, id);
    }
    SetFromScratch(scratch);
}

// Normalising comes before interning, so different spellings of one path end up as the same text
// and find the same registry entry. The path and id are then cut out of that text as views:
// "props/a.yaml$7" gives "props/a.yaml" and "7".
void AssetDatabase::PathDescriptor::SetFromScratch(ke::string& scratch)
{
    SanitizeBackslashes(scratch);
    assetFullPath = StringsStorage::GetView(ToKeView(scratch));
    const std::string_view full = ToStdView(assetFullPath);
    const size_t split = full.rfind('$');
    if (split == std::string_view::npos)
    {
        assetPath = assetFullPath;
        assetId = ke::string_view();
        return;
    }
    assetPath = ToKeView(full.substr(0, split));
    assetId = ToKeView(full.substr(split + 1));
}

void AssetDatabase::PathDescriptor::SetAssetPath(const ke::string_view& path)
{
    *this = PathDescriptor(path, assetId);
}

void AssetDatabase::PathDescriptor::SetAssetId(const ke::string_view& id)
{
    *this = PathDescriptor(assetPath, id);
}

void AssetDatabase::PathDescriptor::SetFullPath(const ke::string_view& fullPath)
{
    *this = PathDescriptor(fullPath);
}

// Returns a view into the given text, valid only as long as that text. A path ending in '/' gives
// an empty name.
ke::string_view AssetDatabase::GetFileName(const ke::string_view& path)
{
    const std::string_view text = ToStdView(path);
    const size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? path : ToKeView(text.substr(slash + 1));
}

ke::string_view AssetDatabase::GetFileExtension(const ke::string_view& path)
{
    // Only the file name is searched, so dots in folder names never count.
    const std::string_view name = ToStdView(GetFileName(path));
    // The last dot decides and is not part of the result: "a.tar.gz" gives "gz", while "name." and
    // "name" both give an empty view.
    const size_t dot = name.rfind('.');
    if (name.empty() || dot == std::string_view::npos)
        return ke::string_view();
    return ToKeView(name.substr(dot + 1));
}

// ---------------------------------------------------------------------------
// The system

AssetDatabase::AssetDatabase()
{
    if (Engine* engine = Engine::Get())
        config.targetPlatform = engine->GetCurrentPlatform();
    config.targetRendererTypes.push_back(AssetDatabaseConfig::BgfxRendererTypeFwd(kgfx::getRendererType()));
    bool allowBlend = true;
    if (CfgTryGet("allowBlendFilesConversion", allowBlend))
        config.allowBlendFilesConversion = allowBlend;
    // Only the database in the engine's system slot answers for asset names; a further instance
    // leaves the service untouched.
    if (AssetDatabase::Get() == this)
        AssetNameService::Set(this);
}

// Takes the options exactly as given: neither the engine's platform nor the active renderer is
// filled in here.
AssetDatabase::AssetDatabase(AssetDatabaseConfig givenConfig)
{
    config = givenConfig;
    if (AssetDatabase::Get() == this)
        AssetNameService::Set(this);
}

// Frees the records without firing onBeforeUnloaded; only UnloadAll tells the listeners.
AssetDatabase::~AssetDatabase()
{
    DestroyAllRecords();
    if (AssetNameService::Get() == this)
        AssetNameService::Set(nullptr);
}

ReflectedTypeBase* AssetDatabase::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AssetDatabase>(staticType, "AssetDatabase", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<AssetDatabase, SystemBase>(type);
        // Load is exposed as its Object instantiation, so a caller going through reflection may
        // receive an asset of whatever type the path holds.
        ReflectUtils::AddMethod(type, GenerateMethodBinding("Load", types<tinystl::shared_ptr<Object>, AssetDatabase, const ke::string_view&>{},
                                                            &AssetDatabase::Load<Object>, ""));
    });
}

// The request goes out only after a successful mount, because listeners answer it by loading
// files.
bool AssetDatabase::Init()
{
    if (!Mount())
        return false;
    onLoadPersistentAssetsRequest.Invoke(this);
    return true;
}

void AssetDatabase::Term()
{
    // Subscribers belong to the shared static events, so a secondary database must not drop them
    // when it ends.
    const bool isSingleton = AssetDatabase::Get() == this;
    if (isSingleton)
        onLoadPersistentAssetsRequest.UnsubscribeAll();
    // Keeps UnloadAll from asking listeners to load persistent assets again into a database that
    // is going away.
    isTerminating = true;
    UnloadAll();
    // Has to wait until after UnloadAll, which still fires this event.
    if (isSingleton)
        onBeforeUnloaded.UnsubscribeAll();
    Unmount();
    isTerminating = false;
}

static bool MountEmbedded(const ke::string& name)
{
    // No build of this engine embeds its asset or library archive: both blocks are empty.
    (void)name;
    return false;
}

// Fails only when PhysicsFS cannot start, has no write folder, or cannot create the library
// folder. A source that does not mount is logged by PhysfsMount and the rest carry on.
bool AssetDatabase::Mount()
{
    const char* exePath = Engine::Get() ? Engine::Get()->GetExePath().c_str() : nullptr;
    if (!PHYSFS_init(exePath))
    {
        Log(LogLevel::Error, "Failed to init physfs: %s", PhysfsErrorText());
        return false;
    }
    // The PHYSFS_mkdir call below creates folders relative to this write folder, so it has to be
    // set first.
    if (!PHYSFS_setWriteDir("."))
    {
        Log(LogLevel::Error, "Failed to set physfs write dir: %s", PhysfsErrorText());
        return false;
    }

    if (!MountEmbedded("assets"))
    {
        // PhysfsMount puts each source in front of the search path, so with entries A, B a file
        // present in both is read from B.
        for (const ke::string& entry : CfgGet<ke::vector<ke::string>>("mountAssets", ke::vector<ke::string>()))
            PhysfsMount(entry, "assets");
    }
    if (MountEmbedded("library"))
        return true;

    ke::vector<ke::string> libraries = CfgGet<ke::vector<ke::string>>("mountLibraries", ke::vector<ke::string>());
    const bool hasOverride = !config.overrideMountLibraryPathForBuild.empty();
    // The override replaces the configured list entirely, so exactly one library is mounted.
    if (hasOverride)
    {
        libraries.clear();
        libraries.push_back(config.overrideMountLibraryPathForBuild);
    }
    for (const ke::string& entry : libraries)
    {
        // Only the override and an entry spelled "library" in any letter case are created on
        // demand; other entries have to exist already.
        if (hasOverride || SDL_strcasecmp(entry.c_str(), "library") == 0)
        {
            if (!PHYSFS_mkdir(entry.c_str()))
            {
                Log(LogLevel::Error, "Failed to mkdir library folder '%s' : %s", entry.c_str(), PhysfsErrorText());
                return false;
            }
        }
        PhysfsMount(entry, "library");
    }
    return true;
}

void AssetDatabase::Unmount()
{
    if (!PHYSFS_isInit())
        return;
    // Unmounted one by one, so that memory archives give their blocks back.
    char** searchPath = PHYSFS_getSearchPath();
    // The names are copied because the list goes back to PhysicsFS before the unmounting starts.
    ke::vector<ke::string> sources;
    for (char** entry = searchPath; entry && *entry; ++entry)
        sources.push_back(ke::string(*entry));
    PHYSFS_freeList(searchPath);
    for (const ke::string& source : sources)
        PHYSFS_unmount(source.c_str());
    PHYSFS_deinit();
}

// A read-only PhysicsFS stream over a memory block shared by its duplicates; the last one to go
// frees the block. (PhysicsFS's own memory streams are never released once an archive mounts.)
namespace memory_archive
{
    // users counts the live PHYSFS_Io streams over the bytes. It starts at 0, Create adds one and
    // Destroy takes one away, so a block that never got a stream must be deleted by hand.
    struct Block
    {
        ke::vector<unsigned char> bytes;
        int users;
    };

    // One stream's own read position in the shared block. Position never exceeds the block's size:
    // Seek refuses larger offsets and Read advances only by what it copied.
    struct Cursor
    {
        Block* block;
        PHYSFS_uint64 position;
    };

    PHYSFS_Io* Create(Block* block);

    Cursor& CursorOf(PHYSFS_Io* io)
    {
        return *static_cast<Cursor*>(io->opaque);
    }

    PHYSFS_sint64 Read(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 length)
    {
        Cursor& cursor = CursorOf(io);
        // Cannot wrap below zero, because position stays within the size. With 10 bytes, position
        // 8 and length 5, left is 2 and 2 bytes are copied; at the end the result is 0.
        const PHYSFS_uint64 left = cursor.block->bytes.size() - cursor.position;
        const PHYSFS_uint64 count = length < left ? length : left;
        if (count > 0)
            memcpy(buffer, cursor.block->bytes.data() + cursor.position, size_t(count));
        cursor.position += count;
        return PHYSFS_sint64(count);
    }

    // The archive is read-only, and -1 is how a PHYSFS_Io reports failure.
    PHYSFS_sint64 Write(PHYSFS_Io*, const void*, PHYSFS_uint64)
    {
        return -1;
    }

    int Seek(PHYSFS_Io* io, PHYSFS_uint64 offset)
    {
        Cursor& cursor = CursorOf(io);
        // An offset equal to the size is accepted and means end of file; beyond it the position
        // stays where it was and 0 reports failure.
        if (offset > cursor.block->bytes.size())
            return 0;
        cursor.position = offset;
        return 1;
    }

    PHYSFS_sint64 Tell(PHYSFS_Io* io)
    {
        return PHYSFS_sint64(CursorOf(io).position);
    }

    PHYSFS_sint64 Length(PHYSFS_Io* io)
    {
        return PHYSFS_sint64(CursorOf(io).block->bytes.size());
    }

    // The duplicate starts at position 0 with its own cursor, so files open in the same archive do
    // not move each other's place.
    PHYSFS_Io* Duplicate(PHYSFS_Io* io)
    {
        return Create(CursorOf(io).block);
    }

    // Nothing is buffered, so there is nothing to do, and nonzero means success.
    int Flush(PHYSFS_Io*)
    {
        return 1;
    }

    // The block goes first, while the cursor that points to it still exists; then the cursor and
    // the stream itself.
    void Destroy(PHYSFS_Io* io)
    {
        Cursor* cursor = &CursorOf(io);
        if (--cursor->block->users == 0)
        {
            delete cursor->block;
        }
        delete cursor;
        delete io;
    }

    PHYSFS_Io* Create(Block* block)
    {
        ++block->users;
        // Filled by position in PHYSFS_Io's field order: version 0, the opaque cursor, then the
        // callbacks.
        PHYSFS_Io* io = new PHYSFS_Io{0, new Cursor{block, 0}, Read, Write, Seek, Tell, Length, Duplicate, Flush, Destroy};
        return io;
    }
}

void PhysfsMount(const ke::string& source, const ke::string& mountPoint)
{
    ke::string scopeName("PhysfsMount(");
    scopeName.append(source);
    scopeName.append(", ");
    scopeName.append(mountPoint);
    scopeName.append(")");
    KPROFILE_SCOPE_DYNAMIC(scopeName);

    ke::string path = source;
    // With a null buffer realpath allocates the result, which must be released with free. When it
    // fails, the source text is used as given.
    if (char* canonical = realpath(source.c_str(), nullptr))
    {
        path = ke::string(canonical);
        free(canonical);
    }

    // A folder (whatever dots its name has) mounts directly; only a regular file is an archive,
    // read whole. PhysicsFS would open anything else as an archive, and a FIFO blocks the open.
    struct stat info;
    if (stat(source.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        if (!PHYSFS_mount(path.c_str(), mountPoint.c_str(), 0))
            Log(LogLevel::Error, "Failed to mount physfs '%s': %s", path.c_str(), PhysfsErrorText());
        return;
    }
    // From here until Create the block has no users, so every early return below has to delete it.
    memory_archive::Block* block = new memory_archive::Block{ke::vector<unsigned char>(), 0};
    switch (native_file::ReadRegular(source.c_str(), block->bytes))
    {
    case native_file::ReadStatus::Read:
        break;
    case native_file::ReadStatus::Missing:
        Log(LogLevel::Error, "Failed to mount physfs '%s': not found", source.c_str());
        delete block;
        return;
    case native_file::ReadStatus::NotAFile:
        Log(LogLevel::Error, "Failed to mount physfs '%s': it is neither a folder nor a file", source.c_str());
        delete block;
        return;
    case native_file::ReadStatus::Failed:
        Log(LogLevel::Error, "Failed to mount physfs '%s': read error", source.c_str());
        delete block;
        return;
    }
    PHYSFS_Io* io = memory_archive::Create(block);
    // On success PhysicsFS owns the stream and destroys it on unmount. On failure it stays ours,
    // and destroying it drops the count from 1 to 0, which frees the block too.
    if (!PHYSFS_mountIo(io, path.c_str(), mountPoint.c_str(), 0))
    {
        Log(LogLevel::Error, "Failed to mount physfs '%s': %s", source.c_str(), PhysfsErrorText());
        io->destroy(io);
    }
}

// ---------------------------------------------------------------------------
// Records

void AssetDatabase::Asset::Add(const ke::string_view& id, tinystl::shared_ptr<Object> obj)
{
    // An existing entry keeps its metadata and its place in objectIdsList; only the object
    // changes. For a new one the map and the list store the view itself, so the text behind id
    // must outlive the record.
    auto found = objects.find(id);
    if (found != objects.end())
    {
        found->second.obj = obj;
        return;
    }
    SingleObject entry;
    entry.obj = obj;
    entry.metadata.localId = id;
    objects.insert(Pair(id, entry));
    objectIdsList.push_back(id);
}

// Unlike the overload taking an id, this one also overwrites the metadata of an existing entry,
// which resets its flags to the ones passed in.
void AssetDatabase::Asset::Add(const ObjectMetaData& metadata, tinystl::shared_ptr<Object> obj)
{
    auto found = objects.find(metadata.localId);
    if (found != objects.end())
    {
        found->second.obj = obj;
        found->second.metadata = metadata;
        return;
    }
    SingleObject entry;
    entry.obj = obj;
    entry.metadata = metadata;
    objects.insert(Pair(metadata.localId, entry));
    objectIdsList.push_back(metadata.localId);
}

// Matches by pointer and removes only the first entry found. The map and objectIdsList have to
// lose the id together.
void AssetDatabase::Asset::Remove(const tinystl::shared_ptr<Object>& obj)
{
    for (auto it = objects.begin(); it != objects.end(); ++it)
    {
        if (it->second.obj.get() != obj.get())
            continue;
        // Copied before the erase, since the key inside the map node is gone afterwards.
        const ke::string_view id = it->first;
        objects.erase(it);
        for (auto listed = objectIdsList.begin(); listed != objectIdsList.end(); ++listed)
        {
            if (*listed == id)
            {
                objectIdsList.erase(listed);
                break;
            }
        }
        return;
    }
}

// The main object is the one whose id was added first; replacing an object under its id does not
// change which id that is.
tinystl::shared_ptr<Object> AssetDatabase::Asset::GetMain()
{
    if (objectIdsList.empty())
        return tinystl::shared_ptr<Object>();
    SingleObject* main = GetSingleObjectPtr(objectIdsList[0]);
    return main ? main->obj : tinystl::shared_ptr<Object>();
}

// The pointer leads into the map, so do not keep it across calls that add or remove objects.
AssetDatabase::Asset::SingleObject* AssetDatabase::Asset::GetSingleObjectPtr(const ke::string_view& id)
{
    if (id.empty())
        return objects.empty() ? nullptr : &objects.begin()->second;
    auto found = objects.find(id);
    return found != objects.end() ? &found->second : nullptr;
}

// A null object matches no type, so typed lookups pass over empty entries.
static bool IsOfType(const tinystl::shared_ptr<Object>& object, const ReflectedTypeBase* type)
{
    return object && ReflectedTypeBase::IsAssignable(type, object->GetType());
}

// An id has to match exactly, and with a type given the object must also be assignable to it.
// Without an id the ids are tried in the order they were added: if the first is a texture and the
// second a mesh, asking for a mesh returns the second.
tinystl::shared_ptr<Object> AssetDatabase::Asset::Get(const ReflectedTypeBase* type, const ke::string_view& id)
{
    if (!id.empty())
    {
        auto found = objects.find(id);
        if (found == objects.end())
            return tinystl::shared_ptr<Object>();
        if (type && !IsOfType(found->second.obj, type))
            return tinystl::shared_ptr<Object>();
        return found->second.obj;
    }
    for (const ke::string_view& listed : objectIdsList)
    {
        auto found = objects.find(listed);
        if (found == objects.end())
            continue;
        if (!type || IsOfType(found->second.obj, type))
            return found->second.obj;
    }
    return tinystl::shared_ptr<Object>();
}

// ---------------------------------------------------------------------------
// Registry

AssetDatabase::Asset* AssetDatabase::FindAsset(const ke::string_view& assetPath)
{
    auto found = assets.find(assetPath);
    return found != assets.end() ? found->second : nullptr;
}

// The new record belongs to the assets map until Unload or DestroyAllRecords deletes it. The key
// is interned because the caller's text may be short-lived.
AssetDatabase::Asset* AssetDatabase::FindOrCreateAsset(const ke::string_view& assetPath)
{
    if (Asset* existing = FindAsset(assetPath))
        return existing;
    Asset* created = new Asset();
    assets.insert(Pair(StringsStorage::GetView(assetPath), created));
    return created;
}

// Looks only at what is registered already and never starts a load.
tinystl::shared_ptr<Object> AssetDatabase::GetLoaded(const PathDescriptor& path, const ReflectedTypeBase* type)
{
    Asset* asset = FindAsset(path.assetPath);
    return asset ? asset->Get(type, path.assetId) : tinystl::shared_ptr<Object>();
}

// Registers obj in both directions and replaces whatever held the same id. A null object is
// ignored and creates no record.
void AssetDatabase::AddObjectToAsset(const PathDescriptor& uid, const tinystl::shared_ptr<Object>& obj)
{
    if (!obj)
        return;
    Asset* asset = FindOrCreateAsset(uid.assetPath);
    // A replaced object no longer answers to this path.
    auto previous = asset->objects.find(uid.assetId);
    if (previous != asset->objects.end() && previous->second.obj && previous->second.obj != obj)
    {
        auto reverse = objectPaths.find(previous->second.obj);
        // The old object's reverse entry is erased only if it still names this address; if it was
        // registered elsewhere since, that newer address stays.
        if (reverse != objectPaths.end() && reverse->second == uid.assetFullPath)
            objectPaths.erase(reverse);
    }
    // Fresh metadata, so registering under an existing id also sets unloaded back to true and
    // errored to false.
    ObjectMetaData metadata;
    metadata.localId = uid.assetId;
    asset->Add(metadata, obj);
    // An object has one address: adding it under a second path makes the later one its answer from
    // GetAssetUID.
    objectPaths[obj] = uid.assetFullPath;
    cachedAllAssetsInfoDirty = true;
}

// The value of an id that reads as a 32-bit integer ("-3", "12abc" reads 12).
static bool ReadIntegerId(const ke::string_view& id, long long& value)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < id.size() && id[pos] == '-')
    {
        negative = true;
        ++pos;
    }
    if (pos >= id.size() || id[pos] < '0' || id[pos] > '9')
        return false;
    long long magnitude = 0;
    for (; pos < id.size() && id[pos] >= '0' && id[pos] <= '9'; ++pos)
    {
        magnitude = magnitude * 10 + (id[pos] - '0');
        // Checking after each digit keeps the sum far from overflow. 2147483648 may pass here
        // because "-2147483648" needs it; without the minus sign the final range test refuses it.
        if (magnitude > 2147483648LL)
            return false;
    }
    value = negative ? -magnitude : magnitude;
    return value >= -2147483648LL && value <= 2147483647LL;
}

// Picks the local id itself and returns it: the object's type name if free, otherwise a number
// above the integer ids in use. assetPath should be normalised already, because the record is
// looked up with the text as given.
ke::string_view AssetDatabase::AddObjectToAsset(const ke::string_view& assetPath, const tinystl::shared_ptr<Object>& obj)
{
    Asset* asset = FindAsset(assetPath);
    if (!asset)
    {
        asset = FindOrCreateAsset(assetPath);
        Log(LogLevel::Log, "Creating new asset '%.*s'", int(assetPath.size()), assetPath.data());
    }
    if (!asset->originalTree)
        asset->originalTree = tinystl::make_shared<kyaml::Tree>();

    ke::string_view id = obj ? StringsStorage::GetView(ke::string_view(obj->GetType()->GetName())) : ke::string_view();
    if (asset->objects.find(id) != asset->objects.end())
    {
        // With ids "Mesh", "4", "-3" and "12abc" taken, a second Mesh gets "13". If no id reads as
        // a non-negative integer, the first number is "0".
        long long next = 0;
        for (const auto& entry : asset->objects)
        {
            long long value = 0;
            if (ReadIntegerId(entry.first, value) && value + 1 > next)
                next = value + 1;
        }
        char text[24];
        snprintf(text, sizeof(text), "%d", int(next));
        id = StringsStorage::GetView(ke::string_view(text));
    }
    AddObjectToAsset(PathDescriptor(assetPath, id), obj);
    return id;
}

// The path is interned first because runtimeAssets keeps the view. The file counts as already
// tried, although nothing was read for it.
ke::string_view AssetDatabase::AddRuntimeObject(const ke::string_view& assetPath, const tinystl::shared_ptr<Object>& obj)
{
    const ke::string_view path = StringsStorage::GetView(assetPath);
    const ke::string_view id = AddObjectToAsset(path, obj);
    FindOrCreateAsset(path)->triedToLoad = true;
    runtimeAssets.insert(path);
    cachedAllAssetsInfoDirty = true;
    return id;
}

ke::string_view AssetDatabase::RemoveObjectFromAsset(const tinystl::shared_ptr<Object>& obj)
{
    // The address must be read before objectPaths forgets the object. Its text is interned, so the
    // returned id stays valid; an unregistered object gives an empty one.
    const PathDescriptor uid(GetAssetUID(obj));
    if (!uid.assetId.empty())
    {
        if (Asset* asset = FindAsset(uid.assetPath))
            asset->Remove(obj);
    }
    objectPaths.erase(obj);
    return uid.assetId;
}

ke::string_view AssetDatabase::GetAssetUID(tinystl::shared_ptr<Object> obj) const
{
    auto found = objectPaths.find(obj);
    return found != objectPaths.end() ? found->second : ke::string_view();
}

ke::string_view AssetDatabase::GetAssetFilePath(tinystl::shared_ptr<Object> obj)
{
    const ke::string_view uid = GetAssetUID(obj);
    return uid.empty() ? uid : PathDescriptor(uid).assetPath;
}

// Walks every object of every file, so it is slow with many assets. Returning the registry's own
// pointer shares the existing ownership; a new shared_ptr made from raw would count separately and
// delete the object twice.
tinystl::shared_ptr<Object> AssetDatabase::FindSharedPtrFromRaw(const Object* raw)
{
    for (const auto& record : assets)
    {
        for (const auto& entry : record.second->objects)
        {
            if (entry.second.obj.get() == raw)
                return entry.second.obj;
        }
    }
    return tinystl::shared_ptr<Object>();
}

// Drops the file's record and its objects' reverse entries. An object survives as long as someone
// else holds a shared pointer to it.
void AssetDatabase::Unload(const ke::string_view& assetFileName)
{
    auto found = assets.find(assetFileName);
    if (found == assets.end())
        return;
    Asset* asset = found->second;
    // Taken before the erase, which invalidates found; the key is interned text and stays
    // readable.
    const ke::string_view key = found->first;
    for (const auto& entry : asset->objects)
        objectPaths.erase(entry.second.obj);
    assets.erase(found);
    runtimeAssets.erase(key);
    delete asset;
}

// Leaves objectPaths alone, whose keys still hold the objects; UnloadAll clears that map as well.
void AssetDatabase::DestroyAllRecords()
{
    for (auto& record : assets)
        delete record.second;
    assets.clear();
}

void AssetDatabase::UnloadAll()
{
    // Listeners run while the registry is still complete, so they can look up and release what
    // they hold.
    onBeforeUnloaded.Invoke(this);
    DestroyAllRecords();
    runtimeAssets.clear();
    fileModificationDates.clear();
    objectPaths.clear();
    // Sent last, so that what listeners load again lands in the emptied registry and is not
    // cleared with the old content.
    if (!isTerminating)
        onLoadPersistentAssetsRequest.Invoke(this);
}
