// What an importer may do through its handle: read its files, register its objects, log.

#include <physfs.h>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Resources/AssetPathUtils.h"
#include "KEngine/Logging.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/StringsStorage.h"
#include "kyaml/Parse.h"

using namespace asset_keys;
using namespace ke::string_conversions;
using PathDescriptor = AssetDatabase::PathDescriptor;

ke::string_view AssetDatabase_BinaryImporterHandle::GetAssetFileName() const
{
    return AssetDatabase::GetFileName(assetFilePath);
}

ke::string_view AssetDatabase_BinaryImporterHandle::GetFileExtension() const
{
    return AssetDatabase::GetFileExtension(assetFilePath);
}

ke::string AssetDatabase_BinaryImporterHandle::GetAssetPhysFSFilePath() const
{
    return Concat(ToKeView(database->assetsRootFolder), assetFilePath);
}

ke::string AssetDatabase_BinaryImporterHandle::GetLibraryPathFromId(const ke::string_view& id) const
{
    return database->GetLibraryPathFromId(assetFilePath, id);
}

ke::string AssetDatabase_BinaryImporterHandle::GetAssetSystemFilePath() const
{
    return database->AssetFilePathToSystemPath(assetFilePath);
}

// Drops the library root from the front of the path, because LibraryFilePathToSystemPath is handed
// the part below it. The cut goes by length alone, so GetLibraryPathFromId has to return a path
// that begins with libraryRootFolder: with an 8-character root such as "Library/", "Library/ab12"
// becomes "ab12".
ke::string AssetDatabase_BinaryImporterHandle::GetLibrarySystemPathFromId(const ke::string_view& id) const
{
    const ke::string libraryPath = GetLibraryPathFromId(id);
    const size_t root = database->libraryRootFolder.size();
    return database->LibraryFilePathToSystemPath(ke::string_view(libraryPath.c_str() + root, libraryPath.size() - root));
}

ke::string AssetDatabase_BinaryImporterHandle::GetTempPathFromFileName(const ke::string_view& fileName) const
{
    return Concat(ToKeView(database->tempFolder), fileName);
}

ke::string AssetDatabase_BinaryImporterHandle::GetToolPath(const ke::string_view& toolName) const
{
    return database->GetToolPath(toolName);
}

Platform AssetDatabase_BinaryImporterHandle::GetTargetPlatform() const
{
    return database->config.targetPlatform;
}

const AssetDatabaseConfig& AssetDatabase_BinaryImporterHandle::GetDatabaseConfig() const
{
    return database->config;
}

bool AssetDatabase_BinaryImporterHandle::ReadBinary(const ke::string_view& fullPath, ke::vector<unsigned char>& buffer) const
{
    return database->ReadBinary(fullPath, buffer);
}

bool AssetDatabase_BinaryImporterHandle::ReadAssetAsBinary(ke::vector<unsigned char>& buffer) const
{
    return ReadBinary(ToKeView(GetAssetPhysFSFilePath()), buffer);
}

bool AssetDatabase_BinaryImporterHandle::ReadFromLibraryFile(const ke::string_view& id, ke::vector<unsigned char>& buffer) const
{
    return ReadBinary(ToKeView(GetLibraryPathFromId(id)), buffer);
}

SDL_RWops* AssetDatabase_BinaryImporterHandle::ReadAssetAsRWops() const
{
    return ReadRWops(GetAssetPhysFSFilePath());
}

// Gives null for a path that IsAssetPathAllowed turns down as well as for a file that PhysicsFS
// cannot open. The caller owns the returned stream and has to close it.
SDL_RWops* AssetDatabase_BinaryImporterHandle::ReadRWops(const ke::string& fullPath) const
{
    // SanitizeBackslashes edits in place, so it works on a copy. It has to run before the check,
    // so that the path checked is exactly the path opened.
    ke::string path = fullPath;
    SanitizeBackslashes(path);
    if (!IsAssetPathAllowed(ToKeView(path)))
        return nullptr;
    return PHYSFSRWOPS_openRead(path.c_str());
}

namespace
{
    // Missing is kept apart from Unreadable because ReadMeta treats an absent file as normal and
    // silent, but logs one that exists and cannot be read.
    enum class MetaFile
    {
        Missing,
        Regular,
        Unreadable,
    };

    // What is at the mounted path; for an Unreadable one, reason says why.
    MetaFile FindMetaFile(const ke::string& mounted, const char*& reason)
    {
        PHYSFS_Stat info;
        // With PhysicsFS not started there is nothing mounted, so the file counts as missing and
        // no error is logged for it.
        if (!PHYSFS_isInit())
            return MetaFile::Missing;
        if (!PHYSFS_stat(mounted.c_str(), &info))
        {
            // Reading the last error code also resets it, so it is fetched once and kept for both
            // the text and the choice below.
            const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
            reason = PHYSFS_getErrorByCode(code);
            return code == PHYSFS_ERR_NOT_FOUND ? MetaFile::Missing : MetaFile::Unreadable;
        }
        if (info.filetype == PHYSFS_FILETYPE_REGULAR)
            return MetaFile::Regular;
        reason = info.filetype == PHYSFS_FILETYPE_DIRECTORY ? "it is a folder" : "it is not a file";
        return MetaFile::Unreadable;
    }
}

// Finds the entry of metaType in a YAML map and deserializes it into outMeta. False alone does not
// tell an absent record from a broken one: the optional unreadable flag is true only when a file
// was there but could not be read or parsed, and that case is also logged.
bool AssetDatabase_BinaryImporterHandle::ReadMeta(bool isLibrary, void* outMeta, ReflectedTypeBase* metaType,
                                                  const ke::string_view& name, bool* unreadable) const
{
    // A library record is located by its id, an option file by the asset's own path plus the name:
    // "textures/wood.png" with the name "meta" gives "textures/wood.png.meta".
    ke::string path = isLibrary ? GetLibraryPathFromId(name) : ToKeString(assetFilePath);
    if (!isLibrary)
    {
        path.append('.');
        Append(path, name);
    }
    SanitizeBackslashes(path);
    if (unreadable)
        *unreadable = false;
    // Every failure that should be noticed leaves through here, so the log line, the flag and the
    // false result stay together.
    const auto refuse = [&](const char* failure, const char* reason) {
        ke::string message = Concat(ke::string_view(failure), isLibrary ? " meta record '" : " option file '");
        Append(message, ToKeView(path));
        Append(message, "': ");
        Append(message, ke::string_view(reason));
        LogError(ToKeView(message));
        if (unreadable)
            *unreadable = true;
        return false;
    };

    // An option file that the database already holds as a parsed document is reused without
    // touching the disk. Library records are not looked up there and are parsed anew on each call.
    tinystl::shared_ptr<kyaml::Tree> tree = isLibrary ? tinystl::shared_ptr<kyaml::Tree>() : database->GetOriginalSerializedAsset(ToKeView(path));
    if (!tree)
    {
        // The library path is already complete, while an option file's path is relative to the
        // assets folder. The relative form is kept in path because the lookup above uses it as its
        // key.
        const ke::string mounted = isLibrary ? path : Concat(ToKeView(database->assetsRootFolder), ToKeView(path));
        const char* reason = nullptr;
        switch (FindMetaFile(mounted, reason))
        {
        case MetaFile::Missing:
            return false;
        case MetaFile::Unreadable:
            return refuse("Failed to read", reason);
        case MetaFile::Regular:
            break;
        }
        ke::vector<unsigned char> bytes;
        if (!database->ReadBinary(ToKeView(mounted), bytes))
            return refuse("Failed to read", "it cannot be read");
        tree = tinystl::make_shared<kyaml::Tree>();
        if (!kyaml::Parse(*tree, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                          std::string_view(mounted.c_str(), mounted.size())))
            return refuse("Failed to parse", "it is not valid YAML");
    }
    kyaml::NodeRef root = tree->Root();
    // A document that parses but is not a map, such as an empty one, is treated like one without
    // the wanted entry: false, no log, flag left false.
    if (!root.IsMap())
        return false;
    for (kyaml::NodeRef entry : root.Children())
    {
        // Entries are matched by the type half of their key, so one file can hold records of
        // several types. The first match wins and later ones of the same type are ignored.
        if (KeyTypeHalf(entry.Key()) != ke::string_view(metaType->GetName()))
            continue;
        SerializationContext context(entry);
        context.database = database;
        metaType->Deserialize(context, outMeta);
        return true;
    }
    return false;
}

uint64_t AssetDatabase_BinaryImporterHandle::GetLastModificationTime(const ke::string_view& assetFileName) const
{
    return database->GetLastModificationTime(assetFileName);
}

void AssetDatabase_BinaryImporterHandle::GetLastModificationTime(const ke::string_view& assetFileName, uint64_t& assetModificationTime,
                                                                 uint64_t& metaModificationTime) const
{
    assetModificationTime = database->GetLastModificationTime(assetFileName);
    // The option file's time is looked up under the asset's name plus ".meta", so "a.png" is
    // paired with "a.png.meta".
    const ke::string metaPath = Concat(assetFileName, ke::string_view(".meta"));
    metaModificationTime = database->GetLastModificationTime(ToKeView(metaPath));
}

void AssetDatabase_BinaryImporterHandle::GetLastModificationTime(uint64_t& assetModificationTime, uint64_t& metaModificationTime) const
{
    GetLastModificationTime(assetFilePath, assetModificationTime, metaModificationTime);
}

void AssetDatabase_BinaryImporterHandle::AddAssetToLoaded(const ke::string_view& id, const tinystl::shared_ptr<Object>& object) const
{
    database->AddObjectToAsset(PathDescriptor(assetFilePath, id), object);
}

tinystl::shared_ptr<Object> AssetDatabase_BinaryImporterHandle::GetLoadedOfType(const ke::string_view& id, const ReflectedTypeBase* type) const
{
    tinystl::shared_ptr<Object> object = database->GetLoaded(PathDescriptor(assetFilePath, id), type);
    // Checked again on the object itself, so the caller may cast the result to the requested type.
    // An object of another type under this id gives null, just like no object.
    if (!object || !ReflectedTypeBase::IsAssignable(type, object->GetType()))
        return tinystl::shared_ptr<Object>();
    return object;
}

bool AssetDatabase_BinaryImporterHandle::RemoveObjectFromAsset(const tinystl::shared_ptr<Object>& object) const
{
    return !database->RemoveObjectFromAsset(object).empty();
}

// Records that object must be refreshed when the given file changes; AssetDatabase::ReDeserialize
// follows these entries. The key is interned because the table outlives the caller's string, and
// the weak pointer keeps the table from holding the object alive.
void AssetDatabase_BinaryImporterHandle::AddDependsOn(const tinystl::shared_ptr<Object>& object, const ke::string_view& dependOnAssetFilePath) const
{
    database->dependentObjects[StringsStorage::GetView(dependOnAssetFilePath)].push_back(tinystl::weak_ptr<Object>(object));
}

// Reads YAML text over an existing object, as an importer does for settings stored inside its own
// file. A null object is ignored, and text that fails to parse is logged and leaves the object as
// it was.
void AssetDatabase_BinaryImporterHandle::DeserializeFromText(tinystl::shared_ptr<Object> object, const ke::string_view& yamlString) const
{
    if (!object)
        return;
    kyaml::Tree tree;
    const ke::string fileName = ToKeString(assetFilePath);
    if (!kyaml::Parse(tree, ToStdView(yamlString), std::string_view(fileName.c_str(), fileName.size())))
    {
        LogError(ke::string_view("Failed to parse embedded YAML"));
        return;
    }
    AssetDatabase_TextImporterHandle handle;
    handle.database = database;
    // All three paths name the imported file, so a reference written as "$id" means an object of
    // that file. The handle's local-id prefix is not set here, since no derived object is being
    // built.
    handle.assetFilePath = assetFilePath;
    handle.emptyPathAssetFilePathReplacement = assetFilePath;
    handle.alternativeEmptyPath = assetFilePath;
    SerializationContext context(tree.Root());
    context.database = database;
    context.databaseHandle = &handle;
    object->GetType()->Deserialize(context, object.get());
}

// The views need not end in a zero character, so their lengths are passed along with the pointers.
void AssetDatabase_BinaryImporterHandle::Log(const ke::string_view& message) const
{
    ::Log(LogLevel::Log, "%.*s (while importing %.*s)", int(message.size()), message.data(), int(assetFilePath.size()), assetFilePath.data());
}

void AssetDatabase_BinaryImporterHandle::LogError(const ke::string_view& message) const
{
    ::Log(LogLevel::Error, "%.*s (while importing %.*s)", int(message.size()), message.data(), int(assetFilePath.size()), assetFilePath.data());
}
