#pragma once
// A script module as an asset: "scripts/.../<name>.lua" with its converted bytecode in the cache
// entry "bytecode". Importing the file registers the module under its bare file name and runs it
// (LuaSystem::RegisterAndRun); the LuaScript object carries the name and the reflected type of
// the module's editor fields.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Resources/AssetImporter.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"

class LuaScript : public Object
{
    KE_REFLECTED_OBJECT()

    ke::string name;
    tinystl::shared_ptr<ReflectedTypeBase> luaEditorType;

    // "scripts/a/b.lua" -> "b"; empty when the file name is only ".lua".
    static ke::string ModuleNameFromAssetFileName(const ke::string_view& assetFileName);
};

class LuaScriptImporter : public AssetImporter
{
public:
    ke::vector<ke::string> GetListOfAcceptableFileExtentions() const override;
    void GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos, const AssetDatabase_BinaryImporterHandle& handle) override;
    bool ImportAll(AssetDatabase_BinaryImporterHandle& handle) override;
};
