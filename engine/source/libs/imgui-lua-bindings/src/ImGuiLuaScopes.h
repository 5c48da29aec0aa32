#pragma once
// The scopes that scripts hold open in Dear ImGui. Opening calls (Begin, BeginGroup, TreeNode...)
// start a scope; pushing calls (PushID, PushStyleColor...) count into the innermost scope. A
// closing call must match the innermost scope with nothing pushed in it left; a pop needs as many
// pushes of its kind in the innermost scope. Scopes remember the frame they were opened in: one
// left from another frame or context is dropped without calling Dear ImGui.

#include <cstddef>

struct lua_State;

namespace ImGuiLua
{
    enum class Scope
    {
        Call,  // the boundary of one script call
        Window,
        Child,
        ChildFrame,
        Group,
        MenuBar,
        MainMenuBar,
        Menu,
        Tooltip,
        Popup,
        ListBox,
        Tree,
        Disabled,
        DragDropTarget,
        Combo,
        Table,
        TabBar,
        TabItem,
        DragDropSource,
        Count
    };

    enum class Push
    {
        StyleColor,
        StyleVar,
        Id,
        ItemWidth,
        TextWrapPos,
        ButtonRepeat,
        ClipRect,
        Font,
        DrawListClipRect,
        DrawListTexture,
        Count
    };

    const char* ScopeOpenerName(Scope scope);
    const char* PushName(Push push);

    void OpenScope(Scope scope);
    // Raises a script error unless the innermost scope is `scope` with nothing pushed in it.
    void CheckClose(lua_State* L, Scope scope, const char* closer);
    void CloseScope();
    void AddPush(Push push, int count = 1);
    // Raises a script error unless the innermost scope holds `count` pushes of the kind.
    void CheckPop(lua_State* L, Push push, int count, const char* popper);
    void RemovePush(Push push, int count = 1);
}
