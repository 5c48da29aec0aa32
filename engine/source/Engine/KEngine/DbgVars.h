#pragma once
// Debug variables: globals named dbg_<name> that a developer flips at run time. Each registers
// itself at program start with a record beside it (dbgVar_dbg_<name>). DbgVarsSystem resets the
// bool and trigger variables to their defaults, persists the bool ones in "dbgvars.yaml" when
// `godMode` allows it, and drives the one-update trigger variables.

#include "KEngine/EditorWindow.h"
#include "KEngine/System.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

template <typename T>
struct DbgVar
{
    DbgVar(T* val, ke::string varName, ke::string path, T defaultValue)
        : val(val), prevVal(*val), varName(varName), path(path), defaultValue(defaultValue)
    {
    }

    T* val;
    T prevVal;
    ke::string varName;
    ke::string path;
    T defaultValue;
};

struct DbgVarBool : DbgVar<bool>
{
    DbgVarBool(bool* val, ke::string varName, ke::string path, bool defaultValue);
};

struct DbgVarFloat : DbgVar<float>
{
    DbgVarFloat(float* val, ke::string varName, ke::string path, float defaultValue, float min, float max);

    float min;
    float max;
};

struct DbgVarTrigger : DbgVar<bool>
{
    // A trigger is false by default and true for exactly one update after it is pressed.
    DbgVarTrigger(bool* val, ke::string varName, ke::string path);

    bool toggleNextFrame = false;
};

ke::vector<DbgVarBool*>& GetBoolVars();
ke::vector<DbgVarFloat*>& GetFloatVars();
ke::vector<DbgVarTrigger*>& GetTriggerVars();

class DbgVarsSystem : public System<DbgVarsSystem>, public IEditorWindow
{
public:
    // Work before any DbgVarsSystem exists.
    static void AddDbgVar(DbgVarBool* var);
    static void AddDbgVar(DbgVarFloat* var);
    static void AddDbgVar(DbgVarTrigger* var);

    bool Init() override;
    void Update() override;
    void Term() override;
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{1}; }

    // Reads the bool variables present in "dbgvars.yaml"; a missing file changes nothing. A file
    // that cannot be read or parsed is logged and from then on kept as it is.
    void Load();
    // Writes every bool variable, in registration order, unless the file is kept.
    void Save() const;

    // The "dbg vars" window: a slider, checkbox or button per variable; a change saves the file
    // unless `disableDbgVars` is set.
    void Draw() override;
    const char* GetName() const override { return "Debug Vars"; }
    bool ShownByDefault() const override { return false; }
    bool AllowedToDrawInFullScreen() const override { return true; }
    Hotkey GetDefaultHotkey() const override { return Hotkey{SDL_SCANCODE_F2, false, false}; }

private:
    bool useDbgVars = true;
    bool keepFile = false;  // the file exists but failed to read
};
