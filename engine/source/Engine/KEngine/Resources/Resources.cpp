/*
 * Turns a name relative to the resources folder into an asset tree path and passes it to the asset
 * database, which does the finding and loading. Nothing is kept here between calls. Both loads
 * look up the database first and return an empty result without one.
 */
#include "KEngine/Resources/Resources.h"

#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/StringConversions.h"
#include "KEngine/Logging.h"
#include "KEngine/Object.h"

using namespace ke::string_conversions;

static SystemRegistrator<Resources> resourcesRegistrator("Resources");

static ke::string ResourcePath(const ke::string_view& path)
{
    // Plain joining: "ui/a.asset" becomes "resources/ui/a.asset", and an empty path becomes
    // "resources/".
    ke::string prefixed(Resources::folderName);
    prefixed.append('/');
    Append(prefixed, path);
    return prefixed;
}

tinystl::shared_ptr<Object> Resources::Load(const ke::string_view& assetFullOrFilePath, ReflectedTypeBase* type)
{
    AssetDatabase* database = AssetDatabase::Get();
    if (!database)
    {
        Log(LogLevel::Error, "Resources: no asset database to load '%.*s'", int(assetFullOrFilePath.size()), assetFullOrFilePath.data());
        return tinystl::shared_ptr<Object>();
    }
    const ke::string path = ResourcePath(assetFullOrFilePath);
    // The view points into `path`, so the string has to be a local that outlives the call.
    return database->Load(ToKeView(path), type);
}

ke::vector<tinystl::shared_ptr<Object>> Resources::LoadAll(const ke::string_view& assetFilePath, ReflectedTypeBase* assignableTo)
{
    AssetDatabase* database = AssetDatabase::Get();
    if (!database)
        return ke::vector<tinystl::shared_ptr<Object>>();
    const ke::string path = ResourcePath(assetFilePath);
    return database->LoadAll(ToKeView(path), assignableTo);
}
