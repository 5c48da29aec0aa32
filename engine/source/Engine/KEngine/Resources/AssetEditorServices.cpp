// The asset database's services for editing tools: edit times, the listing of every object of
// the asset tree, external tools, importers and the target renderer.

#include <time.h>
#include <algorithm>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Resources/AssetImporter.h"
#include "KEngine/Resources/AssetPathUtils.h"
#include "KEngine/Config.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Serialization.h"
#include "KEngine/StringUtils.h"
#include "KEngine/StringsStorage.h"
#include "kyaml/Parse.h"

using namespace asset_keys;
using namespace ke::string_conversions;
using PathDescriptor = AssetDatabase::PathDescriptor;

// Serves editing tools with data about the whole asset tree. The central piece is a cached object
// listing: CacheAllAssetsInfo fills it from the files under assetsRootFolder and from the runtime
// assets, and FindAllAssetFullPaths rebuilds it when cachedAllAssetsInfoDirty is set, then filters
// it. YAML documents are listed by parsing their keys, and other files through the importer
// registered for their extension. The remaining functions record an edit time, build a tool's path
// and replace the target renderer.
void AssetDatabase::OnFileEdited(const ke::string_view& assetFileName)
{
    // Seconds since the epoch, the same unit as PhysicsFS modification times.
    // GetLastModificationTime looks in this map first, so the stamp overrides the time on disk.
    assetFilePathEditedTimestamps[assetFileName] = uint64_t(time(nullptr));
}

// Appends one entry per top-level key of the YAML document, without creating the objects. A file
// that can't be read or parsed adds nothing, so the rest of the listing goes on.
static void ListDocumentObjects(const AssetDatabase& db, const ke::string& path, ke::vector<AssetDatabase::ObjectInfo>& out)
{
    ke::vector<unsigned char> bytes;
    if (!db.ReadBinary(ToKeView(Concat(ToKeView(db.assetsRootFolder), ToKeView(path))), bytes))
        return;
    kyaml::Tree tree;
    if (!kyaml::Parse(tree, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), std::string_view(path.c_str(), path.size())))
        return;
    // Objects are the entries of a root map; a document with any other root, such as a list, has
    // none to list.
    if (!tree.Root().IsMap())
        return;
    for (kyaml::NodeRef entry : tree.Root().Children())
    {
        const std::string_view key = entry.Key();
        AssetDatabase::ObjectInfo info;
        // The key holds both the type name and the local id. An entry is added whatever the type
        // lookup gives, which is why the search checks for a null type.
        info.type = GetSerialiationInfoStorage().GetTypeByName(KeyTypeHalf(key));
        info.path = PathDescriptor(ToKeView(path), KeyLocalId(key));
        out.push_back(info);
    }
}

// Rebuilds the listing from scratch: files first, in sorted order, then objects of runtime assets.
// It is const because it changes only the cache.
void AssetDatabase::CacheAllAssetsInfo() const
{
    cachedAllAssetsInfoDirty = false;
    cachedAllAssetsInfo.clear();

    ke::vector<ke::string> mounted;
    GetAllFilesInPath(ToKeView(assetsRootFolder), mounted, true, false);
    ke::vector<ke::string> files;
    for (const ke::string& entry : mounted)
        files.push_back(MountedPathToAssetFilePath(ToKeView(entry)));
    // PhysicsFS enumerates in no promised order; sorting without regard to case gives the listing
    // a stable one.
    std::sort(files.begin(), files.end(), [](const ke::string& a, const ke::string& b) { return ke::string_utils::CompareI(a, b) < 0; });

    for (const ke::string& file : files)
    {
        const ke::string_view extension = GetFileExtension(ToKeView(file));
        if (extension == ke::string_view("asset") || extension == ke::string_view("meta"))
        {
            ListDocumentObjects(*this, file, cachedAllAssetsInfo);
            continue;
        }
        // Files of a type without an importer are left out of the listing.
        tinystl::shared_ptr<AssetImporter> importer = GetAssetImporter(extension);
        if (!importer)
            continue;
        ke::vector<AssetImporter::ObjectInfo> records;
        // The handle takes a non-const database, while this method is const, hence the cast.
        importer->GetListOfObjectInfos(records, AssetDatabase_BinaryImporterHandle(const_cast<AssetDatabase*>(this), StringsStorage::GetView(ToKeView(file))));
        for (const AssetImporter::ObjectInfo& record : records)
            cachedAllAssetsInfo.push_back(ObjectInfo{record.type, PathDescriptor(ToKeView(file), ToKeView(record.localId))});
    }

    // Runtime assets are found through their records in assets, not through the file scan. The id
    // list sets the order and the objects map supplies the instance; ids without a live object are
    // skipped because the type is read from it.
    for (const auto& node : runtimeAssets)
    {
        const ke::string_view path = node.first;
        auto record = assets.find(path);
        if (record == assets.end())
            continue;
        for (const ke::string_view& id : record->second->objectIdsList)
        {
            auto entry = record->second->objects.find(id);
            if (entry != record->second->objects.end() && entry->second.obj)
                cachedAllAssetsInfo.push_back(ObjectInfo{entry->second.obj->GetType(), PathDescriptor(path, id)});
        }
    }
}

// Returns one path per matching object, not per file. Both filters are optional: a null type
// accepts every object and an empty text every path.
ke::vector<ke::string> AssetDatabase::FindAllAssetFullPaths(const SearchFilter& searchFilter) const
{
    ke::string needle = searchFilter.fileNameMustContain;
    ke::string_utils::ToLowerInplace(needle);
    if (cachedAllAssetsInfoDirty)
        CacheAllAssetsInfo();
    ke::vector<ke::string> result;
    for (const ObjectInfo& info : cachedAllAssetsInfo)
    {
        // With a type filter, objects of unknown type are rejected before IsAssignable is asked.
        if (searchFilter.type && (!info.type || !ReflectedTypeBase::IsAssignable(searchFilter.type, info.type)))
            continue;
        ke::string lowered = ToKeString(info.path.assetFullPath);
        ke::string_utils::ToLowerInplace(lowered);
        // The text may match anywhere in assetFullPath, folders included. Both sides are lowered,
        // so "Tree" finds "nature/TREE_01.asset".
        if (!needle.empty() && ToStdView(ToKeView(lowered)).find(ToStdView(ToKeView(needle))) == std::string_view::npos)
            continue;
        result.push_back(ToKeString(info.path.assetFullPath));
    }
    return result;
}

// Programs go to the x86_windows subfolder, other files directly to the tools folder. With the
// default folder, "tool" and "tool.exe" both give "engine/tools/x86_windows/tool.exe", while
// "common.sh" gives "engine/tools/common.sh".
ke::string AssetDatabase::GetToolPath(const ke::string_view& toolName) const
{
    ke::string directory;
    if (!CfgTryGet("toolsDir", directory) || directory.empty())
        directory = "engine/tools";
    const ke::string_view extension = GetFileExtension(toolName);
    // The extra 1 removes the dot: "tool.exe" has 8 characters, and 8 - 3 - 1 leaves the 4 of
    // "tool".
    const ke::string_view base = extension.empty() ? toolName : toolName.substr(0, toolName.size() - extension.size() - 1);
    ke::string path = directory;
    path.append('/');
    const bool isProgram = extension.empty() || extension == ke::string_view("exe") || extension == ke::string_view("dll");
    if (!isProgram)
    {
        Append(path, toolName);
        return path;
    }
    path.append("x86_windows/");
    Append(path, base);
    path.append(extension == ke::string_view("dll") ? ".dll" : ".exe");
    return path;
}

tinystl::shared_ptr<AssetImporter> AssetDatabase::GetAssetImporter(const ke::string_view& fileExtention) const
{
    return GetSerialiationInfoStorage().GetBinaryImporter(fileExtention);
}

// Replaces the whole list, so exactly one target renderer remains.
void AssetDatabase::SetMainRendererType(AssetDatabaseConfig::BgfxRendererTypeFwd type)
{
    config.targetRendererTypes.clear();
    config.targetRendererTypes.push_back(type);
}
