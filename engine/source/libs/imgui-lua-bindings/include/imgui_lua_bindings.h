#pragma once
// The global table "imgui" of a script machine: thin wrappers over Dear ImGui's functions on the
// current context, and "imgui.constant" with Dear ImGui's enumerations by name.
//
// Scripts cannot break Dear ImGui's state: every wrapper needs a current context inside a frame,
// enumeration indices and flags are checked, closing and popping calls must match an opening or
// pushing call made by scripts in the same script call (see ScriptCall), format strings must hold
// exactly one conversion of the widget's type, file names must lie under "temp/", and texture ids
// must name a live texture. What does not hold raises a script error before Dear ImGui is called.

#include <string>

struct lua_State;

namespace ImGuiLua
{
    // Whether a texture id from a script names a live texture of the renderer.
    using TextureValidator = bool (*)(void* textureId);

    // Installs the validator (null: only the font atlas of the current context is accepted).
    void SetTextureValidator(TextureValidator validator);

    // Every scope a script opens (windows, groups, pushed styles, ids...) belongs to the script
    // call that opened it. EndScriptCall closes, innermost first, what the call left open and
    // names what it closed ("" when nothing was left), so a script cannot leave a window or a
    // stack unbalanced. Calls nest.
    struct ScriptCall
    {
        size_t depth = 0;
    };
    ScriptCall BeginScriptCall();
    std::string EndScriptCall(const ScriptCall& call);

    // The rule for file names that scripts choose: a relative path under "temp/", without ".."
    // components, backslashes, empty components or control characters.
    bool IsScriptFilePath(const char* path, size_t length);

    // Whether format holds literal text, "%%" and exactly one float conversion
    // (%[-+ #0]*[0-9]*(.[0-9]+)?[fFeEgGaA]).
    bool IsSingleFloatFormat(const char* format, size_t length);
}

// Installs the global "imgui" into L's globals.
void LoadImguiBindings(lua_State* L);
