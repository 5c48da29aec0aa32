/*
 * Keeps a list of registered variables per kind and lets DbgVarsSystem work on the globals through
 * the pointers in those records. Records add themselves when constructed, Init then applies
 * defaults and the saved file, Update hands trigger presses to the game, and Draw edits the values
 * and saves changes. The `godMode` key is read from the configuration on each check, so the
 * configuration has to be loaded before Init.
 */
#include "KEngine/DbgVars.h"

#include "KEngine/Config.h"
#include "KEngine/Logging.h"
#include "native_file/NativeFiles.h"

#include <imgui.h>
#include <kyaml/Emit.h>
#include <kyaml/NodeRef.h>

#include <string>

static SystemRegistrator<DbgVarsSystem> dbgVarsSystemRegistrator("DbgVarsSystem");

namespace
{
    constexpr const char* dbgVarsFile = "dbgvars.yaml";

    bool GodMode()
    {
        return CfgGet<bool>("godMode", false);
    }
}

// Registration sits in the derived constructors because the static type of `this` selects the
// list; bool and trigger records share the base DbgVar<bool>. The list stores the bare address and
// nothing removes it, so a record must outlive all use of the system.
DbgVarBool::DbgVarBool(bool* val, ke::string varName, ke::string path, bool defaultValue)
    : DbgVar<bool>(val, varName, path, defaultValue)
{
    DbgVarsSystem::AddDbgVar(this);
}

DbgVarFloat::DbgVarFloat(float* val, ke::string varName, ke::string path, float defaultValue, float min, float max)
    : DbgVar<float>(val, varName, path, defaultValue), min(min), max(max)
{
    DbgVarsSystem::AddDbgVar(this);
}

DbgVarTrigger::DbgVarTrigger(bool* val, ke::string varName, ke::string path)
    : DbgVar<bool>(val, varName, path, false)
{
    DbgVarsSystem::AddDbgVar(this);
}

// A function-local static is built on first call, which lets records in other source files
// register during static initialisation, where the order between files is unspecified.
ke::vector<DbgVarBool*>& GetBoolVars()
{
    static ke::vector<DbgVarBool*> vars;
    return vars;
}

ke::vector<DbgVarFloat*>& GetFloatVars()
{
    static ke::vector<DbgVarFloat*> vars;
    return vars;
}

ke::vector<DbgVarTrigger*>& GetTriggerVars()
{
    static ke::vector<DbgVarTrigger*> vars;
    return vars;
}

void DbgVarsSystem::AddDbgVar(DbgVarBool* var)
{
    GetBoolVars().push_back(var);
}

void DbgVarsSystem::AddDbgVar(DbgVarFloat* var)
{
    GetFloatVars().push_back(var);
}

void DbgVarsSystem::AddDbgVar(DbgVarTrigger* var)
{
    GetTriggerVars().push_back(var);
}

bool DbgVarsSystem::Init()
{
    // Defaults go in before Load, so variables that the file does not mention end up with them.
    for (DbgVarBool* var : GetBoolVars())
    {
        *var->val = var->defaultValue;
    }
    for (DbgVarTrigger* var : GetTriggerVars())
    {
        *var->val = var->defaultValue;
        var->toggleNextFrame = false;
    }
    useDbgVars = !CfgGet<bool>("disableDbgVars", false);
    keepFile = false;
    if (GodMode() && useDbgVars)
    {
        Load();
    }
    return true;
}

void DbgVarsSystem::Update()
{
    if (!GodMode())
    {
        return;
    }
    for (DbgVarTrigger* var : GetTriggerVars())
    {
        *var->val = var->toggleNextFrame;
        var->toggleNextFrame = false;
    }
}

void DbgVarsSystem::Term()
{
    if (GodMode() && useDbgVars)
    {
        Save();
    }
}

void DbgVarsSystem::Draw()
{
    bool changed = false;
    ImGui::SetNextWindowSize(ImVec2(500.0f, 500.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("dbg vars");
    for (DbgVarFloat* var : GetFloatVars())
    {
        // The operator |= evaluates its right side even when changed is already true, so each
        // widget is still drawn. The path is both label and ImGui id and should be unique within
        // the window.
        changed |= ImGui::SliderFloat(var->path.c_str(), var->val, var->min, var->max, "%.3f");
    }
    for (DbgVarBool* var : GetBoolVars())
    {
        changed |= ImGui::Checkbox(var->path.c_str(), var->val);
    }
    for (DbgVarTrigger* var : GetTriggerVars())
    {
        if (ImGui::Button(var->path.c_str()))
        {
            var->toggleNextFrame = true;
        }
    }
    ImGui::End();
    // Changes made outside the window count too.
    for (DbgVarBool* var : GetBoolVars())
    {
        // prevVal holds the value last seen here, so a flip made by code leads to one save rather
        // than one per frame.
        if (*var->val != var->prevVal)
        {
            changed = true;
            var->prevVal = *var->val;
        }
    }
    if (changed && useDbgVars)
    {
        Save();
    }
}

void DbgVarsSystem::Load()
{
    kyaml::Tree tree;
    const YamlFileStatus status = RymlParseFile(tree, ke::string(dbgVarsFile));
    keepFile = status == YamlFileStatus::Malformed;
    // Past this point the root is a map, as RymlParseFile guarantees for Parsed.
    if (status != YamlFileStatus::Parsed)
    {
        return;
    }
    kyaml::NodeRef root = tree.Root();
    for (DbgVarBool* var : GetBoolVars())
    {
        kyaml::NodeRef node = root.Find(std::string_view(var->varName.c_str(), var->varName.size()));
        if (node.Valid())
        {
            node.Read(*var->val);
        }
    }
}

void DbgVarsSystem::Save() const
{
    if (keepFile)
    {
        Log(LogLevel::Error, "Not writing '%s': it failed to read and is kept as it is", dbgVarsFile);
        return;
    }
    // The tree is built from the registered variables alone, so keys in the old file that match
    // none of them disappear.
    kyaml::Tree tree;
    kyaml::NodeRef root = tree.Root();
    root.SetType(kyaml::MAP);
    for (DbgVarBool* var : GetBoolVars())
    {
        root.AppendChild(std::string_view(var->varName.c_str(), var->varName.size())) << *var->val;
    }
    std::string text = kyaml::Emit(tree);
    if (native_file::Replace(dbgVarsFile, text.data(), text.size()) != native_file::ReplaceStatus::Done)
    {
        Log(LogLevel::Error, "Failed to write '%s'", dbgVarsFile);
    }
}
