/*
 * Turns a script asset into a running module of the script machine and a LuaScript object that
 * carries its name and editor fields. The registrators announce the type and its importer during
 * static initialization. ImportAll derives the module name, which is also the key in the host's
 * compiledCode, checks the converted bytecode against the source, stores it and runs it. That
 * order matters: the run is given only the name, so the code has to be stored first, and the
 * fields are read from the module afterwards.
 */
#include "KEngine/Lua/LuaScript.h"

#include <lua.hpp>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/GenericObject.h"
#include "KEngine/Lua/LuaBytecode.h"
#include "KEngine/Lua/LuaReflect.h"
#include "KEngine/Lua/LuaSystem.h"
#include "KEngine/Profiler.h"

ReflectedTypeBase* LuaScript::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<LuaScript>(staticType, "LuaScript", [](ReflectedTypeBase*) {});
}

static TypeRegistrator luaScriptRegistrator(LuaScript::TypeOf());
static BinaryAssetImporterRegistrator<LuaScriptImporter> luaScriptImporterRegistrator(LuaScript::TypeOf());

// Drops the directories and the last four characters, taken to be ".lua": "ui/menu.lua" gives
// "menu". The extension itself is not checked. Names of four characters or fewer give an empty
// result, which ImportAll refuses. Files of the same name in different directories share one
// module name.
ke::string LuaScript::ModuleNameFromAssetFileName(const ke::string_view& assetFileName)
{
    size_t start = 0;
    for (size_t i = 0; i < assetFileName.size(); ++i)
        if (assetFileName[i] == '/')
            start = i + 1;
    const size_t length = assetFileName.size() - start;
    if (length < 4)
        return ke::string();
    return ke::string(assetFileName.data() + start, length - 4);
}

ke::vector<ke::string> LuaScriptImporter::GetListOfAcceptableFileExtentions() const
{
    ke::vector<ke::string> extensions;
    extensions.push_back(ke::string("lua"));
    return extensions;
}

void LuaScriptImporter::GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos, const AssetDatabase_BinaryImporterHandle& handle)
{
    (void)handle;
    outObjectInfos.push_back(ObjectInfo(LuaScript::TypeOf(), ke::string("script")));
}

bool LuaScriptImporter::ImportAll(AssetDatabase_BinaryImporterHandle& handle)
{
    KPROFILE_SCOPE_DYNAMIC((ke::string("Import LuaScript '") + ke::string(handle.GetAssetFilePath().data(), handle.GetAssetFilePath().size()) + ke::string("'")).c_str());
    const ke::string name = LuaScript::ModuleNameFromAssetFileName(handle.GetAssetFilePath());
    if (name.empty())
    {
        handle.LogError("Trying to register module with empty name");
        return false;
    }
    LuaSystem* host = LuaSystem::Get();
    if (!host || !host->L)
    {
        handle.LogError("There is no script machine to register the module in");
        return false;
    }
    // A taken name is logged but does not stop the import; the stored code is replaced further
    // down.
    if (host->compiledCode.find(name) != host->compiledCode.end())
    {
        const ke::string message = ke::string("Module with name '") + name + ke::string("' already registered");
        handle.LogError(ke::string_view(message.c_str(), message.size()));
    }

    ke::vector<unsigned char> entry;
    ke::vector<unsigned char> source;
    if (!handle.ReadFromLibraryFile("bytecode", entry))
    {
        // An earlier import may have left code under this name; it is removed so that a failed
        // import does not leave the old version registered.
        host->compiledCode.erase(name);
        handle.LogError("Failed to read bytecode from library");
        return false;
    }
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    ke::string reason;
    // `reason` doubles as the result: the import goes on only if it is empty.
    if (!handle.ReadAssetAsBinary(source))
        reason = "its source cannot be read";
    else if (LuaBytecode::Validate(entry, source.data(), source.size(), payload, payloadSize, reason))
        reason.clear();
    if (!reason.empty())
    {
        host->compiledCode.erase(name);
        const ke::string message = ke::string("Refused the converted bytecode: ") + reason;
        handle.LogError(ke::string_view(message.c_str(), message.size()));
        return false;
    }
    host->compiledCode[name].code = ke::vector<uint8_t>(payload, payload + payloadSize);

    host->RegisterAndRun(name);

    tinystl::shared_ptr<LuaScript> script = handle.AddAssetNewToLoaded<LuaScript>("script");
    script->name = name;
    host->RunProtected("Failed to read the editor fields of a module", [&](lua_State* state) {
        host->PushModule(state, name.c_str());
        script->luaEditorType = LuaReflect::GenerateReflectedTypeForLuaObject(state, -1, name.c_str());
        lua_pop(state, 1);
    });
    // If reading the fields did not finish, a type with only a name stands in, so a successful
    // import does not leave luaEditorType null.
    if (!script->luaEditorType)
        script->luaEditorType = LuaReflect::GenerateReflectedTypeForLuaObject(nullptr, 0, name.c_str());
    return true;
}
