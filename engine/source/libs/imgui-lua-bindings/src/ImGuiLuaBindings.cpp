/*
 * Publishes Dear ImGui to Lua scripts as the global table imgui. LoadImguiBindings fills that
 * table from the imguilib list and adds nested tables of constants. A typical entry reads its
 * arguments through Args, checks them, calls ImGui and pushes the results. Openers and pushes are
 * recorded with OpenScope and AddPush, and closers and pops must pass Close or Pop before ImGui is
 * called, so a script cannot close what it did not open. Apart from three context-free lookups,
 * the wrappers raise a script error outside a running frame. The wrappers share ImGui's current
 * context, the scope records and one texture validator.
 */
#include "imgui_lua_bindings.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <lua.hpp>
#include <cfloat>
#include <cstdio>
#include <string>
#include "ImGuiLuaArgs.h"
#include "ImGuiLuaConstants.h"
#include "ImGuiLuaScopes.h"

namespace
{
    using namespace ImGuiLua;

    // Holds the pointer last passed to LoadImguiBindings, null included. The wrappers work on the
    // state Lua hands them as a parameter, not on this one.
    lua_State* lState = nullptr;
    // Null until SetTextureValidator installs one; meanwhile IsLiveTexture accepts the font atlas
    // texture alone. A single validator serves every Lua state that loads these bindings.
    TextureValidator g_textureValidator = nullptr;

    // Segment counts and arc spans are bounded: Dear ImGui reserves vertices for them up front.
    constexpr int kMaxSegments = 512;
    // 8π is about 25.13 radians, four full turns. DrawList_PathArcTo compares the distance between
    // its two angles with this, not the angles themselves.
    constexpr float kMaxArcSpan = 8.0f * IM_PI;
    // PathArcToFast counts in twelfths of a turn, so four turns are 4 × 12 = 48 steps. The wrapper
    // applies it to the start and the end separately, each within -48..48.
    constexpr int kMaxArcSpanOf12 = 48;

    // ---- Checks ------------------------------------------------------------------------------

    void RequireFrame(lua_State* L)
    {
        // The null test has to come first because the flag is read through the context pointer.
        // ImGui holds the flag true from NewFrame to EndFrame; outside that span a call that works
        // on the current window has none to use. luaL_error does not return, so callers need no
        // result to test.
        if (!GImGui || !GImGui->WithinFrameScope)
            luaL_error(L, "imgui: no Dear ImGui frame is running");
    }

    // Raises a script error unless low <= value < highExclusive. The upper bound is excluded so
    // that a count can be passed as it stands: with 3 columns, 2 passes and 3 fails. Callers where
    // -1 means the current column pass -1 as low. The text in what becomes part of the message.
    void CheckRange(lua_State* L, int value, int low, int highExclusive, const char* what)
    {
        if (value < low || value >= highExclusive)
            luaL_error(L, "imgui: %s %d is out of range", what, value);
    }

    // ImGui takes one condition at a time, although the values are single bits. Zero is let
    // through and leaves the choice to ImGui's default.
    void CheckCond(lua_State* L, int cond)
    {
        // cond & (cond - 1) clears the lowest set bit, so anything left means several bits were
        // combined: 4 & 3 is 0 and passes, 6 & 5 is 4 and is refused. The sign test catches
        // negative values, and the comparison with ImGuiCond_Appearing, the highest condition,
        // catches single bits beyond it.
        if (cond != 0 && (cond < 0 || cond > ImGuiCond_Appearing || (cond & (cond - 1)) != 0))
            luaL_error(L, "imgui: %d is not one ImGuiCond value", cond);
    }

    // ImGui indexes fixed arrays by button, so an index outside 0 to ImGuiMouseButton_COUNT - 1
    // must be stopped here.
    void CheckMouseButton(lua_State* L, int button) { CheckRange(L, button, 0, ImGuiMouseButton_COUNT, "mouse button"); }

    // Tells the style variables that hold an ImVec2 from those that hold one float. An index
    // missing from the list counts as a float, so a new two-component variable in ImGui has to be
    // added here or PushStyleVar_2 will refuse it.
    bool IsVec2StyleVar(int index)
    {
        switch (index)
        {
        case ImGuiStyleVar_WindowPadding:
        case ImGuiStyleVar_WindowMinSize:
        case ImGuiStyleVar_WindowTitleAlign:
        case ImGuiStyleVar_FramePadding:
        case ImGuiStyleVar_ItemSpacing:
        case ImGuiStyleVar_ItemInnerSpacing:
        case ImGuiStyleVar_CellPadding:
        case ImGuiStyleVar_ButtonTextAlign:
        case ImGuiStyleVar_SelectableTextAlign: return true;
        default: return false;
        }
    }

    // The range check comes before the kind check, so an index outside the enum is reported as out
    // of range and not as a kind mismatch.
    void CheckStyleVar(lua_State* L, int index, bool isVec2)
    {
        CheckRange(L, index, 0, ImGuiStyleVar_COUNT, "style variable");
        // isVec2 describes the wrapper that was called, and the error is raised when the variable
        // is of the other kind, so the message names the opposite of isVec2. PushStyleVar with
        // FramePadding arrives here with isVec2 false and reports that the variable takes two
        // numbers.
        if (IsVec2StyleVar(index) != isVec2)
            luaL_error(L, "imgui: style variable %d takes %s", index, isVec2 ? "one number" : "two numbers");
    }

    // Checks an index against the legacy column set of the current window; -1 stands for the
    // current column. With no set open it returns without an error, which leaves the getters to
    // ImGui's own answer for that case. The two setters test for an open set before they call it.
    void CheckColumnIndex(lua_State* L, int index, bool forOffset)
    {
        ImGuiOldColumns* columns = GImGui->CurrentWindow->DC.CurrentColumns;
        if (!columns)
            return;
        // ImGui stores one entry more than there are columns, for the right edge of the last one.
        // With 3 columns Size is 4: offsets may name 0 to 3, because the closing edge has an
        // offset too, while widths may name 0 to 2.
        const int count = columns->Columns.Size - (forOffset ? 0 : 1);
        CheckRange(L, index, -1, count, "column");
    }

    // Returns the open table or raises an error that names the calling function, so callers can
    // use the result without a null test. No BeginTable is registered in imguilib, so the table
    // was not opened through these bindings.
    ImGuiTable* RequireTable(lua_State* L, const char* function)
    {
        if (!GImGui->CurrentTable)
            luaL_error(L, "imgui.%s: no table is open", function);
        return GImGui->CurrentTable;
    }

    // Flags that only Dear ImGui itself may set.
    ImGuiWindowFlags PublicWindowFlags(int flags)
    {
        // The bits are dropped silently instead of raising an error. They make Begin treat the
        // window as a child, tooltip, popup or menu that ImGui expects its own calls to have set
        // up first.
        return flags & ~(ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal |
                         ImGuiWindowFlags_ChildMenu);
    }

    // Shared by InputFloat and InputInt. Unwanted bits are dropped without an error, so the
    // remaining flags still take effect.
    ImGuiInputTextFlags PublicInputFlags(int flags)
    {
        // Callback flags need a callback that scripts cannot give.
        const int callbacks = ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory |
                              ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackCharFilter |
                              ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit;
        // The second mask keeps bits 0 to 19, a value of 1048575. A script passing 1048577, which
        // is bit 20 plus bit 0, ends up with 1.
        return flags & ~callbacks & ((1 << 20) - 1);
    }

    // ImGui places its private selectable flags from bit 20 upwards, so keeping bits 0 to 19
    // leaves a script with the public ones.
    ImGuiSelectableFlags PublicSelectableFlags(int flags) { return flags & ((1 << 20) - 1); }

    // Clamps to 0..512. Zero asks circles, arcs and curves for automatic tessellation, and
    // negative counts are folded into it: -5 gives 0, 40 stays 40, 600 gives 512.
    int Segments(int count) { return count < 0 ? 0 : (count > kMaxSegments ? kMaxSegments : count); }

    // Decides whether a number that came from a script may reach the renderer as a texture.
    // Callers must ask before passing on the id, since ImGui stores it in the draw data without
    // looking at it.
    bool IsLiveTexture(void* id)
    {
        // An installed validator decides alone: the font atlas gets no special treatment then, so
        // the validator must accept it if scripts are to draw with it.
        if (g_textureValidator)
            return g_textureValidator(id);
        return GImGui && id == GImGui->IO.Fonts->TexID;
    }

    // ---- Results -----------------------------------------------------------------------------

    int PushVec2(lua_State* L, const ImVec2& v)
    {
        // x goes first, so a script receives the pair as local x, y = .... The returned 2 tells
        // Lua how many values on top of the stack are results.
        lua_pushnumber(L, v.x);
        lua_pushnumber(L, v.y);
        return 2;
    }

    int PushBool(lua_State* L, bool value)
    {
        lua_pushboolean(L, value);
        return 1;
    }

    // Also carries 32-bit ids and packed colours. In a standard Lua build lua_Number is a double,
    // which holds every unsigned 32-bit value exactly, so an id survives the trip to the script
    // and back.
    int PushNumber(lua_State* L, lua_Number value)
    {
        lua_pushnumber(L, value);
        return 1;
    }

    // Dear ImGui asserts on windows without a name.
    const char* WindowName(lua_State* L, Args& a, const char* function)
    {
        const char* name = a.String();
        // Tests the first byte and not the length, because ImGui reads the name as a C string: a
        // script string that begins with a zero byte is empty to it as well.
        if (!name[0])
            luaL_error(L, "imgui.%s: the window name is empty", function);
        return name;
    }

    // ---- Scope helpers -----------------------------------------------------------------------

    void Close(lua_State* L, Scope scope, const char* closer)
    {
        // The check must precede CloseScope and the caller's ImGui call. If it raises an error,
        // both the record and ImGui's own window and ID stacks are still as they were.
        CheckClose(L, scope, closer);
        CloseScope();
    }

    void Pop(lua_State* L, Push push, int count, const char* popper)
    {
        // Same order as Close: check, then drop the records, and the caller pops ImGui's stack
        // last. The count passed here must equal the number the caller then pops, or the record
        // and ImGui drift apart.
        CheckPop(L, push, count, popper);
        RemovePush(push, count);
    }

    // ---- Shared wrapper shapes ---------------------------------------------------------------

    int CloseWith(lua_State* L, Scope scope, const char* closer, void (*close)())
    {
        // For closers whose ImGui function takes no argument and returns nothing. The frame test
        // comes first because the scope record has meaning only while a frame runs.
        RequireFrame(L);
        Close(L, scope, closer);
        close();
        return 0;
    }

    // A pushing call of one argument, read by `read`.
    template <class T, T (Args::*read)()>
    int PushWith(lua_State* L, Push kind, void (*push)(T))
    {
        RequireFrame(L);
        Args a(L);
        // The argument is read before push is entered, so a wrong type raises an error with
        // nothing pushed. Passing the reader as a template argument lets one body serve bool,
        // float and int pushes.
        push((a.*read)());
        // Recorded after the push has happened, so a record stands for an entry that is really on
        // ImGui's stack.
        AddPush(kind);
        return 0;
    }

    int PopWith(lua_State* L, Push push, const char* popper, void (*pop)())
    {
        RequireFrame(L);
        // One entry per call: the ImGui pops used with this helper take no count. PopStyleColor
        // and PopStyleVar do take one and have their own wrappers.
        Pop(L, push, 1, popper);
        pop();
        return 0;
    }

    // An opening call whose scope exists only when it returns true.
    int OpenIf(lua_State* L, Scope scope, bool (*open)())
    {
        RequireFrame(L);
        // ImGui expects the matching closer only after a true result. Recording a scope on false
        // would let a script call the closer for something ImGui did not open.
        const bool opened = open();
        if (opened)
            OpenScope(scope);
        return PushBool(L, opened);
    }

    // Serves the setters of the form (x, y, cond). The vector takes positions 1 and 2 and the
    // condition position 3; without it cond is 0.
    int SetVec2WithCond(lua_State* L, void (*set)(const ImVec2&, ImGuiCond))
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 value = a.Vec2();
        const int cond = a.OptInt(0);
        // CheckCond runs after the last read and before set, so neither a bad number nor a bad
        // condition leaves a half-applied change.
        CheckCond(L, cond);
        set(value, cond);
        return 0;
    }

    // The variant that addresses a window by name: the name is position 1, which moves the vector
    // to 2 and 3 and the condition to 4. ImGui does nothing when no window has that name.
    int SetNamedVec2WithCond(lua_State* L, void (*set)(const char*, const ImVec2&, ImGuiCond))
    {
        RequireFrame(L);
        Args a(L);
        const char* name = a.String();
        const ImVec2 value = a.Vec2();
        const int cond = a.OptInt(0);
        CheckCond(L, cond);
        set(name, value, cond);
        return 0;
    }

    // The flag is read by truthiness, as Lua does it: nil and false give false, while 0 and the
    // empty string give true.
    int SetBoolWithCond(lua_State* L, void (*set)(bool, ImGuiCond))
    {
        RequireFrame(L);
        Args a(L);
        const bool value = a.Bool();
        const int cond = a.OptInt(0);
        CheckCond(L, cond);
        set(value, cond);
        return 0;
    }
}

// The wrappers, one per registered name. Each reads all of its arguments before it calls Dear
// ImGui, so a script error leaves Dear ImGui untouched.
namespace
{
namespace wrap
{
    // ---- Frame, demo and information windows -------------------------------------------------

    int ShowWindow(lua_State* L, void (*show)(bool*))
    {
        RequireFrame(L);
        Args a(L);
        if (!a.Has())
        {
            // Without an argument ImGui gets no open flag, so the window has no close button and
            // there is no state to hand back.
            show(nullptr);
            return 0;
        }
        // ImGui clears this local when the user presses the close button. The script receives it
        // as the result and has to pass it in again next frame, since nothing is kept here between
        // calls.
        bool open = a.Bool();
        show(&open);
        return PushBool(L, open);
    }

    int ShowDemoWindow(lua_State* L) { return ShowWindow(L, ImGui::ShowDemoWindow); }
    int ShowMetricsWindow(lua_State* L) { return ShowWindow(L, ImGui::ShowMetricsWindow); }
    int ShowStackToolWindow(lua_State* L) { return ShowWindow(L, ImGui::ShowStackToolWindow); }
    int ShowAboutWindow(lua_State* L) { return ShowWindow(L, ImGui::ShowAboutWindow); }

    int ShowUserGuide(lua_State* L)
    {
        RequireFrame(L);
        ImGui::ShowUserGuide();
        return 0;
    }

    // Needs no context, so scripts may ask for the version outside a frame too.
    int GetVersion(lua_State* L)
    {
        lua_pushstring(L, ImGui::GetVersion());
        return 1;
    }

    // ---- Windows -----------------------------------------------------------------------------

    int Begin(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* name = WindowName(L, a, "Begin");
        // The number of arguments chooses the form. With the name alone there is no close button
        // and one result; with anything after it, even nil, the open flag is read and two results
        // come back. Flags are position 3, so a script that wants flags has to pass the open flag
        // as well.
        if (a.Count() == 1)
        {
            const bool shown = ImGui::Begin(name);
            // Recorded whatever Begin returned. ImGui wants an End for every Begin, also when the
            // window is collapsed or clipped and the result is false.
            OpenScope(Scope::Window);
            return PushBool(L, shown);
        }
        bool open = a.Bool();
        const ImGuiWindowFlags flags = PublicWindowFlags(a.OptInt(0));
        // open is passed by address and may come back false if the close button was pressed. That
        // is why it is pushed as a second result, after shown.
        const bool shown = ImGui::Begin(name, &open, flags);
        OpenScope(Scope::Window);
        lua_pushboolean(L, shown);
        lua_pushboolean(L, open);
        return 2;
    }

    int End(lua_State* L) { return CloseWith(L, Scope::Window, "End", ImGui::End); }

    // The settings BeginChild and BeginChild_4 have in common; the two differ in the kind of id
    // that comes before them.
    struct ChildArgs
    {
        ImVec2 size;
        bool border;
        ImGuiWindowFlags flags;
    };

    // Expects the caller to have read the id already, so that the next position is the width.
    // Reading each field in its own statement fixes the order in which Args moves forward.
    ChildArgs ReadChildArgs(Args& a)
    {
        ChildArgs child;
        // A size needs both numbers. With an id and one number the size keeps its default and that
        // number is read as the border flag; zero for a side lets the child fill the remaining
        // room.
        child.size = a.OptVec2(ImVec2(0, 0));
        child.border = a.OptBool(false);
        child.flags = PublicWindowFlags(a.OptInt(0));
        return child;
    }

    int BeginChild(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* id = a.String();
        const ChildArgs child = ReadChildArgs(a);
        const bool shown = ImGui::BeginChild(id, child.size, child.border, child.flags);
        OpenScope(Scope::Child);
        return PushBool(L, shown);
    }

    // Takes the id as a number where BeginChild takes a string, for ids that a script computed
    // with GetID.
    int BeginChild_4(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImGuiID id = a.UInt();
        const ChildArgs child = ReadChildArgs(a);
        const bool shown = ImGui::BeginChild(id, child.size, child.border, child.flags);
        // As with Begin, the scope is recorded for a false result as well, because ImGui requires
        // EndChild either way.
        OpenScope(Scope::Child);
        return PushBool(L, shown);
    }

    int EndChild(lua_State* L) { return CloseWith(L, Scope::Child, "EndChild", ImGui::EndChild); }

    int IsWindowAppearing(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsWindowAppearing()); }
    int IsWindowCollapsed(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsWindowCollapsed()); }
    int GetWindowPos(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetWindowPos()); }
    int GetWindowSize(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetWindowSize()); }
    int GetWindowWidth(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetWindowWidth()); }
    int GetWindowHeight(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetWindowHeight()); }

    // Has its own body because of the pivot that follows the condition: x and y, then cond, then
    // the pivot's two numbers. A script that wants a pivot must pass a condition, for which 0 will
    // do.
    int SetNextWindowPos(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 pos = a.Vec2();
        const int cond = a.OptInt(0);
        // The pivot is a fraction of the window's size: (0, 0) puts its top left corner at the
        // position and (0.5, 0.5) its centre.
        const ImVec2 pivot = a.OptVec2(ImVec2(0, 0));
        CheckCond(L, cond);
        ImGui::SetNextWindowPos(pos, cond, pivot);
        return 0;
    }

    int SetNextWindowSize(lua_State* L) { return SetVec2WithCond(L, ImGui::SetNextWindowSize); }

    int SetNextWindowContentSize(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        ImGui::SetNextWindowContentSize(a.Vec2());
        return 0;
    }

    int SetNextWindowCollapsed(lua_State* L) { return SetBoolWithCond(L, ImGui::SetNextWindowCollapsed); }

    int SetNextWindowFocus(lua_State* L) { RequireFrame(L); ImGui::SetNextWindowFocus(); return 0; }

    int SetNextWindowBgAlpha(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        ImGui::SetNextWindowBgAlpha(a.Float());
        return 0;
    }

    // ImGui overloads this function for the current window and for a named one. The cast picks the
    // overload, which a bare function name could not do together with the helper's parameter type
    // as plainly.
    int SetWindowPos(lua_State* L) { return SetVec2WithCond(L, static_cast<void (*)(const ImVec2&, ImGuiCond)>(ImGui::SetWindowPos)); }

    int SetWindowSize(lua_State* L) { return SetVec2WithCond(L, static_cast<void (*)(const ImVec2&, ImGuiCond)>(ImGui::SetWindowSize)); }

    int SetWindowCollapsed(lua_State* L) { return SetBoolWithCond(L, static_cast<void (*)(bool, ImGuiCond)>(ImGui::SetWindowCollapsed)); }

    int SetWindowFocus(lua_State* L) { RequireFrame(L); ImGui::SetWindowFocus(); return 0; }

    int SetWindowFontScale(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const float scale = a.Float();
        // Written as a negated condition so that NaN is refused too: every comparison with NaN is
        // false, so the inner test fails and the error is raised. Zero is excluded and 100 is
        // allowed.
        if (!(scale > 0.0f && scale <= 100.0f))
            return luaL_error(L, "imgui.SetWindowFontScale: the scale must lie in (0, 100]");
        ImGui::SetWindowFontScale(scale);
        return 0;
    }

    // The named counterpart of SetWindowPos. Scripts have no overloading, so this one is
    // registered under its own name.
    int SetWindowPos_3(lua_State* L) { return SetNamedVec2WithCond(L, static_cast<void (*)(const char*, const ImVec2&, ImGuiCond)>(ImGui::SetWindowPos)); }

    int SetWindowSize_3(lua_State* L) { return SetNamedVec2WithCond(L, static_cast<void (*)(const char*, const ImVec2&, ImGuiCond)>(ImGui::SetWindowSize)); }

    int SetWindowCollapsed_3(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* name = a.String();
        // Bool does not raise for a missing argument: with the name alone the window is expanded,
        // as if false had been passed.
        const bool collapsed = a.Bool();
        const int cond = a.OptInt(0);
        CheckCond(L, cond);
        ImGui::SetWindowCollapsed(name, collapsed, cond);
        return 0;
    }

    int SetWindowFocus_1(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // A name is required here. nil raises an error instead of reaching ImGui, where a null
        // name would mean removing the focus from all windows.
        ImGui::SetWindowFocus(a.String());
        return 0;
    }

    // ---- Content region and scrolling --------------------------------------------------------

    int GetContentRegionAvail(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetContentRegionAvail()); }
    int GetContentRegionMax(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetContentRegionMax()); }
    int GetWindowContentRegionMin(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetWindowContentRegionMin()); }
    int GetWindowContentRegionMax(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetWindowContentRegionMax()); }
    int GetScrollX(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetScrollX()); }
    int GetScrollY(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetScrollY()); }
    int GetScrollMaxX(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetScrollMaxX()); }
    int GetScrollMaxY(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetScrollMaxY()); }

    // Shared by setters of one required number. The read happens while the argument is evaluated,
    // so a missing number raises an error before ImGui is entered.
    int CallWithFloat(lua_State* L, void (*function)(float))
    {
        RequireFrame(L);
        Args a(L);
        function(a.Float());
        return 0;
    }

    // Like CallWithFloat, but an absent argument becomes fallback. A value that is present and not
    // a number reads 0, not the fallback.
    int CallWithOptFloat(lua_State* L, void (*function)(float), float fallback)
    {
        RequireFrame(L);
        Args a(L);
        function(a.OptFloat(fallback));
        return 0;
    }

    int SetScrollX(lua_State* L) { return CallWithFloat(L, ImGui::SetScrollX); }
    int SetScrollY(lua_State* L) { return CallWithFloat(L, ImGui::SetScrollY); }
    // The ratio says where in the visible area the current position should end up: 0 is the near
    // edge, 0.5 the centre and 1 the far edge.
    int SetScrollHereX(lua_State* L) { return CallWithOptFloat(L, ImGui::SetScrollHereX, 0.5f); }
    int SetScrollHereY(lua_State* L) { return CallWithOptFloat(L, ImGui::SetScrollHereY, 0.5f); }

    int SetScrollFromPosX(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // x is read in its own statement because C++ does not fix the order in which call
        // arguments are evaluated; with both reads inside one call the two positions could be
        // swapped.
        const float x = a.Float();
        ImGui::SetScrollFromPosX(x, a.OptFloat(0.5f));
        return 0;
    }

    int SetScrollFromPosY(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const float y = a.Float();
        ImGui::SetScrollFromPosY(y, a.OptFloat(0.5f));
        return 0;
    }

    // ---- Parameter stacks --------------------------------------------------------------------

    int PopFont(lua_State* L)
    {
        RequireFrame(L);
        // PushFont has no binding: there is never a font of a script to pop.
        Pop(L, Push::Font, 1, "PopFont");
        ImGui::PopFont();
        return 0;
    }

    // Takes the colour as one packed 32-bit number; PushStyleColor_2 takes four floats. Both
    // record the same kind, so PopStyleColor can remove either.
    int PushStyleColor(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int index = a.Int();
        // Out-of-range numbers saturate instead of wrapping: -1 becomes 0, which is fully
        // transparent, and anything above 4294967295 becomes 4294967295.
        const ImU32 colour = a.UInt();
        CheckRange(L, index, 0, ImGuiCol_COUNT, "colour index");
        ImGui::PushStyleColor(index, colour);
        AddPush(Push::StyleColor);
        return 0;
    }

    int PushStyleColor_2(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int index = a.Int();
        const ImVec4 colour = a.Vec4();
        // The index is checked after the colour has been read. An error from either one leaves the
        // colour stack alone, since the push comes last.
        CheckRange(L, index, 0, ImGuiCol_COUNT, "colour index");
        ImGui::PushStyleColor(index, colour);
        AddPush(Push::StyleColor);
        return 0;
    }

    int PopStyleColor(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // The same count goes to the record and to ImGui. Saturation bounds it to an int, and Pop
        // has to accept it before ImGui pops anything.
        const int count = a.OptInt(1);
        Pop(L, Push::StyleColor, count, "PopStyleColor");
        ImGui::PopStyleColor(count);
        return 0;
    }

    int PushStyleVar(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int index = a.Int();
        const float value = a.Float();
        CheckStyleVar(L, index, false);
        ImGui::PushStyleVar(index, value);
        AddPush(Push::StyleVar);
        return 0;
    }

    int PushStyleVar_2(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int index = a.Int();
        const ImVec2 value = a.Vec2();
        // Passing true refuses the single-float variables, so a script has to choose the wrapper
        // that matches the variable.
        CheckStyleVar(L, index, true);
        ImGui::PushStyleVar(index, value);
        AddPush(Push::StyleVar);
        return 0;
    }

    int PopStyleVar(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // One PopStyleVar can undo pushes from PushStyleVar and PushStyleVar_2 together:
        // PopStyleVar(2) after one of each removes both.
        const int count = a.OptInt(1);
        Pop(L, Push::StyleVar, count, "PopStyleVar");
        ImGui::PopStyleVar(count);
        return 0;
    }

    // Bool reads an absent argument as false, so a bare PushButtonRepeat() pushes a disabled state
    // that still needs its pop.
    int PushButtonRepeat(lua_State* L) { return PushWith<bool, &Args::Bool>(L, Push::ButtonRepeat, ImGui::PushButtonRepeat); }

    int PopButtonRepeat(lua_State* L) { return PopWith(L, Push::ButtonRepeat, "PopButtonRepeat", ImGui::PopButtonRepeat); }

    int PushItemWidth(lua_State* L) { return PushWith<float, &Args::Float>(L, Push::ItemWidth, ImGui::PushItemWidth); }

    int PopItemWidth(lua_State* L) { return PopWith(L, Push::ItemWidth, "PopItemWidth", ImGui::PopItemWidth); }

    int SetNextItemWidth(lua_State* L) { return CallWithFloat(L, ImGui::SetNextItemWidth); }
    int CalcItemWidth(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::CalcItemWidth()); }

    int PushTextWrapPos(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // PushWith handles required arguments only, hence the separate body. Zero, the default,
        // wraps at the right end of the window or column; a negative position switches wrapping
        // off.
        ImGui::PushTextWrapPos(a.OptFloat(0.0f));
        AddPush(Push::TextWrapPos);
        return 0;
    }

    int PopTextWrapPos(lua_State* L) { return PopWith(L, Push::TextWrapPos, "PopTextWrapPos", ImGui::PopTextWrapPos); }

    // ---- Style and colour queries ------------------------------------------------------------

    int GetFontSize(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetFontSize()); }
    int GetFontTexUvWhitePixel(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetFontTexUvWhitePixel()); }

    // Returns the style colour packed into 32 bits. The optional alpha multiplies the style's own
    // global alpha and is not a replacement for the colour's alpha.
    int GetColorU32(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int index = a.Int();
        const float alpha = a.OptFloat(1.0f);
        CheckRange(L, index, 0, ImGuiCol_COUNT, "colour index");
        return PushNumber(L, ImGui::GetColorU32(index, alpha));
    }

    int GetColorU32_1(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // The ImVec4 argument selects the overload that packs an explicit colour. All four
        // components are required, and the style's global alpha is applied.
        return PushNumber(L, ImGui::GetColorU32(a.Vec4()));
    }

    int GetColorU32_1_1(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // The unsigned type is what selects the overload for a colour that is already packed. With
        // a signed int the call would mean a style colour index instead.
        return PushNumber(L, ImGui::GetColorU32(ImU32(a.UInt())));
    }

    // ---- Layout and cursor -------------------------------------------------------------------

    int Separator(lua_State* L) { RequireFrame(L); ImGui::Separator(); return 0; }

    int SameLine(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // The offset is read first for the sake of argument order. 0 continues after the previous
        // item and the spacing default of -1 stands for the style's item spacing.
        const float offset = a.OptFloat(0.0f);
        ImGui::SameLine(offset, a.OptFloat(-1.0f));
        return 0;
    }

    int NewLine(lua_State* L) { RequireFrame(L); ImGui::NewLine(); return 0; }
    int Spacing(lua_State* L) { RequireFrame(L); ImGui::Spacing(); return 0; }

    int Dummy(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        ImGui::Dummy(a.Vec2());
        return 0;
    }

    // Zero makes ImGui use the style's indent spacing. Unindent shares that default, so a bare
    // Indent() and Unindent() cancel out.
    int Indent(lua_State* L) { return CallWithOptFloat(L, ImGui::Indent, 0.0f); }
    int Unindent(lua_State* L) { return CallWithOptFloat(L, ImGui::Unindent, 0.0f); }

    int BeginGroup(lua_State* L)
    {
        RequireFrame(L);
        ImGui::BeginGroup();
        // BeginGroup returns nothing and cannot fail, so the scope is recorded without a
        // condition.
        OpenScope(Scope::Group);
        return 0;
    }

    int EndGroup(lua_State* L) { return CloseWith(L, Scope::Group, "EndGroup", ImGui::EndGroup); }

    int GetCursorPos(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetCursorPos()); }
    int GetCursorPosX(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetCursorPosX()); }
    int GetCursorPosY(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetCursorPosY()); }

    int SetCursorPos(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        ImGui::SetCursorPos(a.Vec2());
        return 0;
    }

    int SetCursorPosX(lua_State* L) { return CallWithFloat(L, ImGui::SetCursorPosX); }
    int SetCursorPosY(lua_State* L) { return CallWithFloat(L, ImGui::SetCursorPosY); }
    int GetCursorStartPos(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetCursorStartPos()); }
    int GetCursorScreenPos(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetCursorScreenPos()); }

    int SetCursorScreenPos(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        ImGui::SetCursorScreenPos(a.Vec2());
        return 0;
    }

    int AlignTextToFramePadding(lua_State* L) { RequireFrame(L); ImGui::AlignTextToFramePadding(); return 0; }
    int GetTextLineHeight(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetTextLineHeight()); }
    int GetTextLineHeightWithSpacing(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetTextLineHeightWithSpacing()); }
    int GetFrameHeight(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetFrameHeight()); }
    int GetFrameHeightWithSpacing(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetFrameHeightWithSpacing()); }

    // ---- ID stack ----------------------------------------------------------------------------
    // The end strings of PushID_2 and GetID_2 are separate script strings and cannot mark a
    // position in the first: they are ignored, and the first string is used whole.

    int PushID(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        size_t length = 0;
        const char* id = a.String(&length);
        // Passing the end pointer hashes the whole script string, embedded zero bytes included.
        // The overload without an end would stop at the first zero, so "a\0b" and "a\0c" would get
        // the same id.
        ImGui::PushID(id, id + length);
        AddPush(Push::Id);
        return 0;
    }

    int PushID_2(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        size_t length = 0;
        const char* id = a.String(&length);
        // Still read although its value is dropped: a script that leaves out the second string, or
        // passes a table there, gets an error naming position 2.
        a.String();
        ImGui::PushID(id, id + length);
        AddPush(Push::Id);
        return 0;
    }

    // The cast picks the integer overload of PushID. Its entries are recorded as Push::Id like
    // those of the string forms, so PopID serves all three.
    int PushID_1(lua_State* L) { return PushWith<int, &Args::Int>(L, Push::Id, static_cast<void (*)(int)>(ImGui::PushID)); }

    int PopID(lua_State* L) { return PopWith(L, Push::Id, "PopID", ImGui::PopID); }

    int GetID(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        size_t length = 0;
        const char* id = a.String(&length);
        // Hashes with the same end pointer as PushID, which is needed for the two to agree on a
        // string that contains zero bytes. The result also depends on the ids already pushed.
        return PushNumber(L, ImGui::GetID(id, id + length));
    }

    int GetID_2(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        size_t length = 0;
        const char* id = a.String(&length);
        a.String();
        return PushNumber(L, ImGui::GetID(id, id + length));
    }

    // ---- Widgets -----------------------------------------------------------------------------

    int TextUnformatted(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        size_t length = 0;
        const char* text = a.String(&length);
        // The text is not a format string, so a percent sign is shown as it is. The explicit end
        // lets text with embedded zero bytes through in full.
        ImGui::TextUnformatted(text, text + length);
        return 0;
    }

    int Button(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        // The label was read in a statement of its own so that it takes position 1 before the size
        // looks at 2 and 3.
        return PushBool(L, ImGui::Button(label, a.OptVec2(ImVec2(0, 0))));
    }

    int SmallButton(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        return PushBool(L, ImGui::SmallButton(a.String()));
    }

    int Checkbox(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        // Scripts have no pointers, so the value goes in as an argument and comes back as the
        // second result. The first result tells whether it changed in this call.
        bool value = a.Bool();
        lua_pushboolean(L, ImGui::Checkbox(label, &value));
        lua_pushboolean(L, value);
        return 2;
    }

    int CheckboxFlags(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        int flags = a.Int();
        const int bits = a.Int();
        // ImGui sets or clears all of bits in flags when the box is clicked. Both results are
        // returned in one order throughout: changed first, then the new value.
        lua_pushboolean(L, ImGui::CheckboxFlags(label, &flags, bits));
        lua_pushnumber(L, flags);
        return 2;
    }

    // The unsigned form is needed for the top bit. 2147483648 stays as it is through UInt, while
    // Int in CheckboxFlags would saturate it to 2147483647 and so turn one bit into the 31 bits
    // below it.
    int CheckboxFlags_3(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        unsigned int flags = a.UInt();
        const unsigned int bits = a.UInt();
        lua_pushboolean(L, ImGui::CheckboxFlags(label, &flags, bits));
        lua_pushnumber(L, flags);
        return 2;
    }

    int RadioButton(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        // This form only draws the state it is given and reports a click; the script decides which
        // button is active.
        return PushBool(L, ImGui::RadioButton(label, a.Bool()));
    }

    int RadioButton_3(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        int value = a.Int();
        const int buttonValue = a.Int();
        // On a click ImGui stores buttonValue in value. A group of buttons therefore passes the
        // same value to each call and takes over the second result.
        lua_pushboolean(L, ImGui::RadioButton(label, &value, buttonValue));
        lua_pushnumber(L, value);
        return 2;
    }

    // The size and the overlay are both optional and are told apart by how many arguments remain.
    // ProgressBar(0.5, "half") has one left, too few for a size, so "half" becomes the overlay;
    // with two left, both are read as the size.
    int ProgressBar(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const float fraction = a.Float();
        // A negative width is measured back from the right edge. The smallest positive float,
        // negated, thus means full width with no visible gap; a height of 0 uses the default.
        const ImVec2 size = a.OptVec2(ImVec2(-FLT_MIN, 0));
        // Null when absent or nil, and ImGui then writes the percentage itself.
        const char* overlay = a.OptString();
        ImGui::ProgressBar(fraction, size, overlay);
        return 0;
    }

    int Bullet(lua_State* L) { RequireFrame(L); ImGui::Bullet(); return 0; }

    int Image(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // The id is read as a number and turned into a pointer without any check of its own.
        // Nothing may use it before IsLiveTexture has accepted it.
        void* texture = a.TextureId();
        const ImVec2 size = a.Vec2();
        // The optional vectors fill from left to right, so a tint can be given only after both
        // texture corners. The defaults show the whole texture, untinted and without a border.
        const ImVec2 uv0 = a.OptVec2(ImVec2(0, 0));
        const ImVec2 uv1 = a.OptVec2(ImVec2(1, 1));
        const ImVec4 tint = a.OptVec4(ImVec4(1, 1, 1, 1));
        const ImVec4 border = a.OptVec4(ImVec4(0, 0, 0, 0));
        // A texture that is gone is skipped without an error, so a script that outlives its
        // texture keeps running. No item is submitted in that case and the layout does not move
        // on.
        if (IsLiveTexture(texture))
            ImGui::Image(texture, size, uv0, uv1, tint, border);
        return 0;
    }

    int ImageButton(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* id = a.String();
        void* texture = a.TextureId();
        const ImVec2 size = a.Vec2();
        const ImVec2 uv0 = a.OptVec2(ImVec2(0, 0));
        const ImVec2 uv1 = a.OptVec2(ImVec2(1, 1));
        // Background comes before tint here, whereas Image takes the tint first and then the
        // border.
        const ImVec4 background = a.OptVec4(ImVec4(0, 0, 0, 0));
        const ImVec4 tint = a.OptVec4(ImVec4(1, 1, 1, 1));
        // Leaves before PushID, so the ID stack needs no clean-up on this path; to the script it
        // looks like a button that was not pressed.
        if (!IsLiveTexture(texture))
            return PushBool(L, false);
        // This Dear ImGui's ImageButton takes its id from the texture: the string id keeps
        // buttons of one texture apart.
        ImGui::PushID(id);
        // The -1 keeps the style's frame padding. The PushID and PopID around this line belong
        // together within one call, so they are not recorded with AddPush and the script must not
        // pop them.
        const bool pressed = ImGui::ImageButton(texture, size, uv0, uv1, -1, background, tint);
        ImGui::PopID();
        return PushBool(L, pressed);
    }

    // Closers whose openers have no binding: nothing a script opened can match them.
    int EndCombo(lua_State* L) { RequireFrame(L); Close(L, Scope::Combo, "EndCombo"); return 0; }

    // Takes the items as one string with zero bytes between them and returns whether the choice
    // changed, followed by the zero-based index.
    int Combo(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        int current = a.Int();
        // The length is essential: the items are separated by zero bytes, so the string cannot be
        // measured by looking for the first zero.
        size_t length = 0;
        const char* items = a.String(&length);
        // The last argument that can raise is read before the std::string below is built. A Lua
        // error may leave by longjmp, which would skip that string's destructor.
        const int heightInItems = a.OptInt(-1);
        // Dear ImGui reads up to a double zero: the script string ends with one only.
        std::string terminated(items, length);
        // With "Red\0Green" the copy holds 9 characters and this adds a zero as the tenth; c_str()
        // supplies one more behind it. That gives the two zeros in a row at which ImGui stops. A
        // list that already ends in a zero gets one extra, which does no harm.
        terminated.push_back('\0');
        lua_pushboolean(L, ImGui::Combo(label, &current, terminated.c_str(), heightInItems));
        lua_pushnumber(L, current);
        return 2;
    }

    // The format is required and stands at position 5, so a script must pass both steps even if
    // they are 0. Results are whether the value changed and the value itself.
    int InputFloat(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        float value = a.Float();
        // A step of 0 hides the plus and minus buttons.
        const float step = a.OptFloat(0.0f);
        const float fastStep = a.OptFloat(0.0f);
        size_t length = 0;
        const char* format = a.String(&length);
        const ImGuiInputTextFlags flags = PublicInputFlags(a.OptInt(0));
        // ImGui hands the format to a printf-style function together with one float. A second
        // conversion, or one of another type, would read arguments that were not passed, so the
        // check has to come before the call.
        if (!IsSingleFloatFormat(format, length))
            return luaL_error(L, "imgui.InputFloat: the format must hold exactly one float conversion");
        lua_pushboolean(L, ImGui::InputFloat(label, &value, step, fastStep, format, flags));
        lua_pushnumber(L, value);
        return 2;
    }

    int InputInt(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        int value = a.Int();
        // The buttons change the value by 1, or by 100 while Ctrl is held, unless the script says
        // otherwise.
        const int step = a.OptInt(1);
        const int fastStep = a.OptInt(100);
        const ImGuiInputTextFlags flags = PublicInputFlags(a.OptInt(0));
        lua_pushboolean(L, ImGui::InputInt(label, &value, step, fastStep, flags));
        lua_pushnumber(L, value);
        return 2;
    }

    int TreeNode(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // A closed node returns false and pushes nothing, so TreePop is due only after true. That
        // is why the scope is recorded under this condition.
        const bool open = ImGui::TreeNode(a.String());
        if (open)
            OpenScope(Scope::Tree);
        return PushBool(L, open);
    }

    // Indents and pushes an id without drawing a node. Without a string the null pointer goes to
    // the overload for pointers; the cast is needed there, since a bare nullptr fits the string
    // overload equally well.
    int TreePush(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* id = a.OptString();
        if (id)
            ImGui::TreePush(id);
        else
            ImGui::TreePush(static_cast<const void*>(nullptr));
        // Unlike TreeNode there is no result to test, so the scope opens on every call. It is the
        // same kind as for an open node, and TreePop closes both.
        OpenScope(Scope::Tree);
        return 0;
    }

    int TreePop(lua_State* L) { return CloseWith(L, Scope::Tree, "TreePop", ImGui::TreePop); }

    int GetTreeNodeToLabelSpacing(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetTreeNodeToLabelSpacing()); }

    int SetNextItemOpen(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const bool open = a.Bool();
        // The condition decides whether the state is forced every time or applied only on certain
        // occasions, such as the node's first use.
        const int cond = a.OptInt(0);
        CheckCond(L, cond);
        ImGui::SetNextItemOpen(open, cond);
        return 0;
    }

    int Selectable(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        const bool selected = a.OptBool(false);
        const ImGuiSelectableFlags flags = PublicSelectableFlags(a.OptInt(0));
        const ImVec2 size = a.OptVec2(ImVec2(0, 0));
        // Returns the click alone. The script keeps the selection, and selected only affects how
        // the row is drawn.
        return PushBool(L, ImGui::Selectable(label, selected, flags, size));
    }

    int Selectable_4(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        bool selected = a.Bool();
        const ImGuiSelectableFlags flags = PublicSelectableFlags(a.OptInt(0));
        const ImVec2 size = a.OptVec2(ImVec2(0, 0));
        // The address selects the overload that toggles the flag on a click, and the changed flag
        // comes back as the second result.
        lua_pushboolean(L, ImGui::Selectable(label, &selected, flags, size));
        lua_pushboolean(L, selected);
        return 2;
    }

    int BeginListBox(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        const bool open = ImGui::BeginListBox(label, a.OptVec2(ImVec2(0, 0)));
        // ImGui expects EndListBox only after true, so a box that is clipped away records nothing.
        if (open)
            OpenScope(Scope::ListBox);
        return PushBool(L, open);
    }

    int EndListBox(lua_State* L) { return CloseWith(L, Scope::ListBox, "EndListBox", ImGui::EndListBox); }

    // Value's overloads of one argument after the prefix, read by `read`.
    template <class T, T (Args::*read)()>
    int ValueOf(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // The prefix is read ahead of the call so that it takes position 1 before read takes
        // position 2. The type T then selects ImGui's overload, and with it how the value is
        // printed.
        const char* prefix = a.String();
        ImGui::Value(prefix, (a.*read)());
        return 0;
    }

    int Value(lua_State* L) { return ValueOf<bool, &Args::Bool>(L); }
    int Value_2(lua_State* L) { return ValueOf<int, &Args::Int>(L); }
    int Value_2_2(lua_State* L) { return ValueOf<unsigned int, &Args::UInt>(L); }

    int Value_3(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* prefix = a.String();
        const float value = a.Float();
        size_t length = 0;
        // The format stays null when it is left out or nil, and ImGui then prints three decimals.
        // A null format must also skip the check below, which needs characters to look at.
        const char* format = a.OptString(&length);
        if (format && !IsSingleFloatFormat(format, length))
            return luaL_error(L, "imgui.Value: the format must hold exactly one float conversion");
        ImGui::Value(prefix, value, format);
        return 0;
    }

    // ---- Menus, tooltips and popups ----------------------------------------------------------

    int BeginMenuBar(lua_State* L) { return OpenIf(L, Scope::MenuBar, ImGui::BeginMenuBar); }

    int EndMenuBar(lua_State* L) { return CloseWith(L, Scope::MenuBar, "EndMenuBar", ImGui::EndMenuBar); }

    int BeginMainMenuBar(lua_State* L) { return OpenIf(L, Scope::MainMenuBar, ImGui::BeginMainMenuBar); }

    int EndMainMenuBar(lua_State* L) { return CloseWith(L, Scope::MainMenuBar, "EndMainMenuBar", ImGui::EndMainMenuBar); }

    // Not built on OpenIf, since it takes a label and an enabled flag. The rule is the same:
    // EndMenu belongs to a true result.
    int BeginMenu(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        const bool open = ImGui::BeginMenu(label, a.OptBool(true));
        if (open)
            OpenScope(Scope::Menu);
        return PushBool(L, open);
    }

    int EndMenu(lua_State* L) { return CloseWith(L, Scope::Menu, "EndMenu", ImGui::EndMenu); }

    int MenuItem(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        // nil is accepted for the shortcut and shows none, so a script can reach the later
        // arguments. The text is display only; ImGui does not handle the key.
        const char* shortcut = a.OptString();
        const bool selected = a.OptBool(false);
        const bool enabled = a.OptBool(true);
        return PushBool(L, ImGui::MenuItem(label, shortcut, selected, enabled));
    }

    int MenuItem_4(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        // Required here, unlike in MenuItem, so nil raises an error; a script without a shortcut
        // passes an empty string.
        const char* shortcut = a.String();
        bool selected = a.Bool();
        const bool enabled = a.OptBool(true);
        lua_pushboolean(L, ImGui::MenuItem(label, shortcut, &selected, enabled));
        lua_pushboolean(L, selected);
        return 2;
    }

    int BeginTooltip(lua_State* L)
    {
        RequireFrame(L);
        ImGui::BeginTooltip();
        // EndTooltip is owed after each call, because BeginTooltip reports nothing a script could
        // test.
        OpenScope(Scope::Tooltip);
        return 0;
    }

    int EndTooltip(lua_State* L) { return CloseWith(L, Scope::Tooltip, "EndTooltip", ImGui::EndTooltip); }

    int BeginPopup(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* id = a.String();
        // The popup has to have been opened for this id; otherwise the result is false, no scope
        // is recorded, and EndPopup would be refused.
        const bool open = ImGui::BeginPopup(id, PublicWindowFlags(a.OptInt(0)));
        if (open)
            OpenScope(Scope::Popup);
        return PushBool(L, open);
    }

    int BeginPopupModal(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* name = WindowName(L, a, "BeginPopupModal");
        // Same two forms as Begin: the name alone gives one result, and an open flag gives a close
        // button and two results.
        if (a.Count() == 1)
        {
            const bool shown = ImGui::BeginPopupModal(name);
            if (shown)
                OpenScope(Scope::Popup);
            return PushBool(L, shown);
        }
        // Passing false closes a modal that is showing: ImGui ends the popup itself and returns
        // false.
        bool open = a.Bool();
        const ImGuiWindowFlags flags = PublicWindowFlags(a.OptInt(0));
        const bool shown = ImGui::BeginPopupModal(name, &open, flags);
        // Unlike Begin, the scope depends on the result, as ImGui has already ended a modal for
        // which it returns false. Recording it anyway would let a script call EndPopup a second
        // time.
        if (shown)
            OpenScope(Scope::Popup);
        // open is meaningful even when shown is false, so both are pushed in that case too.
        lua_pushboolean(L, shown);
        lua_pushboolean(L, open);
        return 2;
    }

    int EndPopup(lua_State* L) { return CloseWith(L, Scope::Popup, "EndPopup", ImGui::EndPopup); }

    int CloseCurrentPopup(lua_State* L) { RequireFrame(L); ImGui::CloseCurrentPopup(); return 0; }

    // ---- Tables and legacy columns -----------------------------------------------------------

    int EndTable(lua_State* L) { RequireFrame(L); Close(L, Scope::Table, "EndTable"); return 0; }

    int TableNextColumn(lua_State* L)
    {
        RequireFrame(L);
        RequireTable(L, "TableNextColumn");
        // False means the column is hidden or scrolled out of view, so a script can skip filling
        // it. The row still advances.
        return PushBool(L, ImGui::TableNextColumn());
    }

    int TableSetColumnIndex(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int column = a.Int();
        // RequireTable runs while the arguments are evaluated, so a missing table is reported
        // before the index is looked at. With 4 columns the accepted indices are 0 to 3; -1 has no
        // meaning here.
        CheckRange(L, column, 0, RequireTable(L, "TableSetColumnIndex")->ColumnsCount, "column");
        return PushBool(L, ImGui::TableSetColumnIndex(column));
    }

    int TableSetupScrollFreeze(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int columns = a.Int();
        const int rows = a.Int();
        RequireTable(L, "TableSetupScrollFreeze");
        // The upper bound is excluded, so at most IMGUI_TABLE_MAX_COLUMNS - 1 columns can be
        // frozen, and in the next line at most 127 rows.
        CheckRange(L, columns, 0, IMGUI_TABLE_MAX_COLUMNS, "frozen column count");
        CheckRange(L, rows, 0, 128, "frozen row count");
        ImGui::TableSetupScrollFreeze(columns, rows);
        return 0;
    }

    int TableHeadersRow(lua_State* L)
    {
        RequireFrame(L);
        RequireTable(L, "TableHeadersRow");
        ImGui::TableHeadersRow();
        return 0;
    }

    int TableHeader(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const char* label = a.String();
        RequireTable(L, "TableHeader");
        ImGui::TableHeader(label);
        return 0;
    }

    int TableGetColumnName(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // -1 asks for the name of the current column, which is why the range below starts at -1.
        const int column = a.OptInt(-1);
        CheckRange(L, column, -1, RequireTable(L, "TableGetColumnName")->ColumnsCount, "column");
        // Lua copies the string, so the result stays valid after the table has ended. A null
        // pointer would arrive in the script as nil.
        lua_pushstring(L, ImGui::TableGetColumnName(column));
        return 1;
    }

    int TableSetColumnEnabled(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int column = a.Int();
        const bool enabled = a.Bool();
        // Accepts -1 for the current column, in contrast to TableSetColumnIndex.
        CheckRange(L, column, -1, RequireTable(L, "TableSetColumnEnabled")->ColumnsCount, "column");
        ImGui::TableSetColumnEnabled(column, enabled);
        return 0;
    }

    int Columns(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int count = a.OptInt(1);
        const char* id = a.OptString();
        const bool border = a.OptBool(true);
        // Between 1 and 64 columns. A count of 1 returns to a single column, so a bare Columns()
        // ends the current set.
        CheckRange(L, count, 1, 65, "column count");
        ImGui::Columns(count, id, border);
        return 0;
    }

    int NextColumn(lua_State* L) { RequireFrame(L); ImGui::NextColumn(); return 0; }

    int GetColumnWidth(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int column = a.OptInt(-1);
        // false selects the width rule, under which the closing edge is not a column. With no
        // columns open any index passes, and ImGui answers with the available width.
        CheckColumnIndex(L, column, false);
        return PushNumber(L, ImGui::GetColumnWidth(column));
    }

    int SetColumnWidth(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int column = a.Int();
        const float width = a.Float();
        // ImGui asserts when there is no column set, and CheckColumnIndex lets that case through,
        // so it has to be refused here first.
        if (!GImGui->CurrentWindow->DC.CurrentColumns)
            return luaL_error(L, "imgui.SetColumnWidth: no columns are open");
        CheckColumnIndex(L, column, false);
        ImGui::SetColumnWidth(column, width);
        return 0;
    }

    int GetColumnOffset(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int column = a.OptInt(-1);
        // true allows one index more than for widths. With 3 columns GetColumnOffset(3) gives the
        // right edge of the last one.
        CheckColumnIndex(L, column, true);
        return PushNumber(L, ImGui::GetColumnOffset(column));
    }

    int SetColumnOffset(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int column = a.Int();
        const float offset = a.Float();
        if (!GImGui->CurrentWindow->DC.CurrentColumns)
            return luaL_error(L, "imgui.SetColumnOffset: no columns are open");
        // Runs after the test for an open set, so here the index really is checked against that
        // set.
        CheckColumnIndex(L, column, true);
        ImGui::SetColumnOffset(column, offset);
        return 0;
    }

    // ---- Tab bars ----------------------------------------------------------------------------

    int EndTabBar(lua_State* L) { RequireFrame(L); Close(L, Scope::TabBar, "EndTabBar"); return 0; }
    // Checks and closes the record but calls no ImGui closer, since no opener is registered.
    // Whoever adds BeginTabItem has to turn this into a CloseWith, or ImGui's own tab item would
    // stay open. The same holds for the other closers written this way.
    int EndTabItem(lua_State* L) { RequireFrame(L); Close(L, Scope::TabItem, "EndTabItem"); return 0; }

    int SetTabItemClosed(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        ImGui::SetTabItemClosed(a.String());
        return 0;
    }

    // ---- Logging -----------------------------------------------------------------------------

    int LogToTTY(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // The depth says how many tree levels are opened automatically while logging; -1 leaves
        // that to ImGui's default.
        ImGui::LogToTTY(a.OptInt(-1));
        return 0;
    }

    int LogToFile(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int depth = a.OptInt(-1);
        size_t length = 0;
        // Null when absent or nil, in which case ImGui uses the file name from its own settings
        // and the path check and the probe are both skipped.
        const char* file = a.OptString(&length);
        if (file)
        {
            // Rejects the path before anything is opened, since the probe below would already
            // create the file.
            if (!IsScriptFilePath(file, length))
                return luaL_error(L, "imgui.LogToFile: '%s' is not a file under temp/", file);
            // Dear ImGui treats a file it cannot open as a fatal error.
            if (!GImGui->LogEnabled)
            {
                // Opening for append creates a missing file but leaves the content of an existing
                // one alone; mode "wb" would empty it. The probe is skipped while a log is
                // running, because ImGui ignores the call then and opens nothing.
                FILE* probe = std::fopen(file, "ab");
                if (!probe)
                    return luaL_error(L, "imgui.LogToFile: cannot open '%s'", file);
                // Closed again at once, as ImGui opens the file itself and the probe would
                // otherwise leak its handle.
                std::fclose(probe);
            }
        }
        ImGui::LogToFile(depth, file);
        return 0;
    }

    int LogToClipboard(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        ImGui::LogToClipboard(a.OptInt(-1));
        return 0;
    }

    int LogFinish(lua_State* L) { RequireFrame(L); ImGui::LogFinish(); return 0; }
    int LogButtons(lua_State* L) { RequireFrame(L); ImGui::LogButtons(); return 0; }

    // ---- Drag and drop, disabling, clipping and focus ----------------------------------------

    int EndDragDropSource(lua_State* L) { RequireFrame(L); Close(L, Scope::DragDropSource, "EndDragDropSource"); return 0; }

    // True only while a payload is being dragged over the last item, so in most frames no scope is
    // opened and EndDragDropTarget is not due.
    int BeginDragDropTarget(lua_State* L) { return OpenIf(L, Scope::DragDropTarget, ImGui::BeginDragDropTarget); }

    int EndDragDropTarget(lua_State* L) { return CloseWith(L, Scope::DragDropTarget, "EndDragDropTarget", ImGui::EndDragDropTarget); }

    int BeginDisabled(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // A call with false changes nothing visible but still counts as a level in ImGui, so the
        // scope is recorded for either value and EndDisabled is needed.
        ImGui::BeginDisabled(a.OptBool(true));
        OpenScope(Scope::Disabled);
        return 0;
    }

    int EndDisabled(lua_State* L) { return CloseWith(L, Scope::Disabled, "EndDisabled", ImGui::EndDisabled); }

    int PushClipRect(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 min = a.Vec2();
        const ImVec2 max = a.Vec2();
        // The third argument tells whether to intersect with the current clip rectangle. It is
        // read without a check, so leaving it out means false.
        ImGui::PushClipRect(min, max, a.Bool());
        AddPush(Push::ClipRect);
        return 0;
    }

    int PopClipRect(lua_State* L) { return PopWith(L, Push::ClipRect, "PopClipRect", ImGui::PopClipRect); }

    int SetItemDefaultFocus(lua_State* L) { RequireFrame(L); ImGui::SetItemDefaultFocus(); return 0; }

    int SetKeyboardFocusHere(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int offset = a.OptInt(0);
        // -1 addresses the item before this call, 0 the next one, and larger numbers later parts
        // of a widget with several components. ImGui asserts on anything below -1.
        if (offset < -1)
            return luaL_error(L, "imgui.SetKeyboardFocusHere: the offset must be at least -1");
        ImGui::SetKeyboardFocusHere(offset);
        return 0;
    }

    // ---- Item and rectangle queries ----------------------------------------------------------

    int IsItemActive(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsItemActive()); }
    int IsItemFocused(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsItemFocused()); }

    int IsItemClicked(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // Button 0 is the left one. The default needs no check, but a value from the script does,
        // and both take the same path.
        const int button = a.OptInt(0);
        CheckMouseButton(L, button);
        return PushBool(L, ImGui::IsItemClicked(button));
    }

    int IsItemVisible(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsItemVisible()); }
    int IsItemEdited(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsItemEdited()); }
    int IsItemActivated(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsItemActivated()); }
    int IsItemDeactivated(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsItemDeactivated()); }
    int IsItemDeactivatedAfterEdit(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsItemDeactivatedAfterEdit()); }
    int IsItemToggledOpen(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsItemToggledOpen()); }
    int IsAnyItemHovered(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsAnyItemHovered()); }
    int IsAnyItemActive(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsAnyItemActive()); }
    int IsAnyItemFocused(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsAnyItemFocused()); }
    int GetItemID(lua_State* L) { RequireFrame(L); return PushNumber(L, ImGui::GetItemID()); }
    int GetItemRectMin(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetItemRectMin()); }
    int GetItemRectMax(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetItemRectMax()); }
    int GetItemRectSize(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetItemRectSize()); }

    int IsRectVisible(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        return PushBool(L, ImGui::IsRectVisible(a.Vec2()));
    }

    int IsRectVisible_2(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // Two rectangles' corners are read in order, min before max; reading both inside the call
        // would leave their order open.
        const ImVec2 min = a.Vec2();
        return PushBool(L, ImGui::IsRectVisible(min, a.Vec2()));
    }

    // ---- Miscellaneous -----------------------------------------------------------------------

    int GetStyleColorName(lua_State* L)
    {
        // No frame is required: the name depends on the index alone. The range check matters all
        // the more, as it is the only one.
        Args a(L);
        const int index = a.Int();
        CheckRange(L, index, 0, ImGuiCol_COUNT, "colour index");
        lua_pushstring(L, ImGui::GetStyleColorName(index));
        return 1;
    }

    int BeginChildFrame(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImGuiID id = a.UInt();
        const ImVec2 size = a.Vec2();
        const bool shown = ImGui::BeginChildFrame(id, size, PublicWindowFlags(a.OptInt(0)));
        // A kind of its own, so a child frame has to be closed by EndChildFrame and not by
        // EndChild. It is recorded even for a false result, since the closer is due either way.
        OpenScope(Scope::ChildFrame);
        return PushBool(L, shown);
    }

    int EndChildFrame(lua_State* L) { return CloseWith(L, Scope::ChildFrame, "EndChildFrame", ImGui::EndChildFrame); }

    int CalcTextSize(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        size_t length = 0;
        const char* text = a.String(&length);
        // The read is kept although the value is dropped, because it moves on to position 3.
        // Without it, the nil or string at position 2 would be taken for the flag. A full call
        // looks like CalcTextSize("abc", nil, true, 100).
        a.OptString();  // the text end: the whole text is measured
        // When true, everything from a double hash on is left out of the measurement, as in widget
        // labels.
        const bool hideAfterDoubleHash = a.OptBool(false);
        const float wrapWidth = a.OptFloat(-1.0f);
        return PushVec2(L, ImGui::CalcTextSize(text, text + length, hideAfterDoubleHash, wrapWidth));
    }

    int ColorConvertFloat4ToU32(lua_State* L)
    {
        Args a(L);
        // Plain arithmetic on four required numbers, so it also works outside a frame. Unlike
        // GetColorU32_1 it does not apply the style's alpha.
        return PushNumber(L, ImGui::ColorConvertFloat4ToU32(a.Vec4()));
    }

    // ---- Mouse -------------------------------------------------------------------------------

    int MouseQuery(lua_State* L, bool (*query)(ImGuiMouseButton))
    {
        RequireFrame(L);
        Args a(L);
        // The button is required, in contrast to IsItemClicked, where it defaults to the left one.
        const int button = a.Int();
        CheckMouseButton(L, button);
        return PushBool(L, query(button));
    }

    // These small functions give MouseQuery a pointer with exactly one parameter, whatever further
    // overloads or default arguments ImGui declares for the same names.
    bool IsMouseDownQuery(ImGuiMouseButton button) { return ImGui::IsMouseDown(button); }
    bool IsMouseReleasedQuery(ImGuiMouseButton button) { return ImGui::IsMouseReleased(button); }
    bool IsMouseDoubleClickedQuery(ImGuiMouseButton button) { return ImGui::IsMouseDoubleClicked(button); }

    int IsMouseDown(lua_State* L) { return MouseQuery(L, IsMouseDownQuery); }
    int IsMouseReleased(lua_State* L) { return MouseQuery(L, IsMouseReleasedQuery); }
    int IsMouseDoubleClicked(lua_State* L) { return MouseQuery(L, IsMouseDoubleClickedQuery); }

    // Cannot use MouseQuery because of the extra repeat flag, which makes a held button report
    // further clicks at the key repeat rate.
    int IsMouseClicked(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int button = a.Int();
        const bool repeat = a.OptBool(false);
        CheckMouseButton(L, button);
        return PushBool(L, ImGui::IsMouseClicked(button, repeat));
    }

    int IsMouseHoveringRect(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 min = a.Vec2();
        const ImVec2 max = a.Vec2();
        // By default the rectangle is first cut to the current clip area, so a part that is
        // scrolled out of view does not count as hovered.
        return PushBool(L, ImGui::IsMouseHoveringRect(min, max, a.OptBool(true)));
    }

    int IsAnyMouseDown(lua_State* L) { RequireFrame(L); return PushBool(L, ImGui::IsAnyMouseDown()); }
    int GetMousePos(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetMousePos()); }
    int GetMousePosOnOpeningCurrentPopup(lua_State* L) { RequireFrame(L); return PushVec2(L, ImGui::GetMousePosOnOpeningCurrentPopup()); }

    int IsMouseDragging(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int button = a.Int();
        // A negative threshold stands for the drag threshold in ImGui's settings, so the default
        // of -1 follows the user's configuration.
        const float threshold = a.OptFloat(-1.0f);
        CheckMouseButton(L, button);
        return PushBool(L, ImGui::IsMouseDragging(button, threshold));
    }

    int GetMouseDragDelta(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int button = a.OptInt(0);
        const float threshold = a.OptFloat(-1.0f);
        CheckMouseButton(L, button);
        // Gives 0, 0 until the mouse has moved beyond the threshold since the button went down.
        return PushVec2(L, ImGui::GetMouseDragDelta(button, threshold));
    }

    int ResetMouseDragDelta(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int button = a.OptInt(0);
        CheckMouseButton(L, button);
        ImGui::ResetMouseDragDelta(button);
        return 0;
    }

    int SetMouseCursor(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const int cursor = a.Int();
        // ImGuiMouseCursor_None is -1 and hides the cursor, so the range starts there and not at
        // 0.
        CheckRange(L, cursor, ImGuiMouseCursor_None, ImGuiMouseCursor_COUNT, "mouse cursor");
        ImGui::SetMouseCursor(cursor);
        return 0;
    }

    // ---- Clipboard and settings --------------------------------------------------------------

    int GetClipboardText(lua_State* L)
    {
        RequireFrame(L);
        // Lua makes its own copy, so the script's string does not depend on ImGui's clipboard
        // buffer. A null pointer would be passed on as nil.
        lua_pushstring(L, ImGui::GetClipboardText());
        return 1;
    }

    int SetClipboardText(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // Passed as a C string, so the copied text ends at the first zero byte.
        ImGui::SetClipboardText(a.String());
        return 0;
    }

    // Reads position 1 through an Args of its own and returns the path once IsScriptFilePath has
    // accepted it. The pointer belongs to the Lua string and stays valid while that argument is on
    // the stack, which covers the caller's use.
    const char* SettingsFile(lua_State* L, const char* function)
    {
        Args a(L);
        size_t length = 0;
        const char* file = a.String(&length);
        // Takes the length as well as the pointer, so the check sees the whole script string and
        // not just the part before a zero byte.
        if (!IsScriptFilePath(file, length))
            luaL_error(L, "imgui.%s: '%s' is not a file under temp/", function, file);
        return file;
    }

    int LoadIniSettingsFromDisk(lua_State* L)
    {
        RequireFrame(L);
        // The path is checked while the argument is evaluated, so a refused one raises an error
        // before any setting is touched.
        ImGui::LoadIniSettingsFromDisk(SettingsFile(L, "LoadIniSettingsFromDisk"));
        return 0;
    }

    int SaveIniSettingsToDisk(lua_State* L)
    {
        RequireFrame(L);
        // This writes to disk, which makes the check in SettingsFile the step that decides where a
        // script can create or replace a file.
        ImGui::SaveIniSettingsToDisk(SettingsFile(L, "SaveIniSettingsToDisk"));
        return 0;
    }

    // ---- Current window draw list ------------------------------------------------------------

    ImDrawList* DrawList() { return ImGui::GetWindowDrawList(); }

    int DrawList_PushClipRect(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 min = a.Vec2();
        const ImVec2 max = a.Vec2();
        DrawList()->PushClipRect(min, max, a.OptBool(false));
        // A different kind from Push::ClipRect on purpose: ImGui::PushClipRect also changes the
        // window's own clip rectangle, which this draw list call does not. Popping one with the
        // other's function would leave the two out of step.
        AddPush(Push::DrawListClipRect);
        return 0;
    }

    int DrawList_PushClipRectFullScreen(lua_State* L)
    {
        RequireFrame(L);
        DrawList()->PushClipRectFullScreen();
        // Shares its kind with DrawList_PushClipRect, so DrawList_PopClipRect ends either of them.
        AddPush(Push::DrawListClipRect);
        return 0;
    }

    int DrawList_PopClipRect(lua_State* L)
    {
        RequireFrame(L);
        // Pop is called directly because the draw list's pop is a member function and does not fit
        // the plain function pointer PopWith takes.
        Pop(L, Push::DrawListClipRect, 1, "DrawList_PopClipRect");
        DrawList()->PopClipRect();
        return 0;
    }

    int DrawList_PushTextureID(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        void* texture = a.TextureId();
        // An error here, where the image calls just skip: leaving the push out quietly would make
        // the script's later DrawList_PopTextureID fail or remove an earlier entry.
        if (!IsLiveTexture(texture))
            return luaL_error(L, "imgui.DrawList_PushTextureID: the texture id names no live texture");
        DrawList()->PushTextureID(texture);
        AddPush(Push::DrawListTexture);
        return 0;
    }

    int DrawList_PopTextureID(lua_State* L)
    {
        RequireFrame(L);
        Pop(L, Push::DrawListTexture, 1, "DrawList_PopTextureID");
        DrawList()->PopTextureID();
        return 0;
    }

    int DrawList_AddLine(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 p1 = a.Vec2();
        const ImVec2 p2 = a.Vec2();
        const ImU32 colour = a.UInt();
        // The colour was read in its own statement to hold position 5; the thickness at 6 may be
        // left out.
        DrawList()->AddLine(p1, p2, colour, a.OptFloat(1.0f));
        return 0;
    }

    int DrawList_AddRectFilledMultiColor(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 min = a.Vec2();
        const ImVec2 max = a.Vec2();
        // The colours run clockwise from the upper left corner, at positions 5 to 8. Separate
        // statements keep that order, which a single call with four reads would not guarantee.
        const ImU32 upperLeft = a.UInt();
        const ImU32 upperRight = a.UInt();
        const ImU32 bottomRight = a.UInt();
        const ImU32 bottomLeft = a.UInt();
        DrawList()->AddRectFilledMultiColor(min, max, upperLeft, upperRight, bottomRight, bottomLeft);
        return 0;
    }

    int DrawList_AddQuad(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 p1 = a.Vec2();
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        const ImVec2 p4 = a.Vec2();
        // The four corners use positions 1 to 8, so the colour is the ninth argument and the
        // thickness the tenth.
        const ImU32 colour = a.UInt();
        DrawList()->AddQuad(p1, p2, p3, p4, colour, a.OptFloat(1.0f));
        return 0;
    }

    int DrawList_AddQuadFilled(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 p1 = a.Vec2();
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        const ImVec2 p4 = a.Vec2();
        // Nothing may follow the colour here, and the last read can stay inside the call because
        // the corners have already been taken.
        DrawList()->AddQuadFilled(p1, p2, p3, p4, a.UInt());
        return 0;
    }

    int DrawList_AddTriangle(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 p1 = a.Vec2();
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        const ImU32 colour = a.UInt();
        DrawList()->AddTriangle(p1, p2, p3, colour, a.OptFloat(1.0f));
        return 0;
    }

    int DrawList_AddTriangleFilled(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 p1 = a.Vec2();
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        DrawList()->AddTriangleFilled(p1, p2, p3, a.UInt());
        return 0;
    }

    int DrawList_AddCircle(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 centre = a.Vec2();
        const float radius = a.Float();
        const ImU32 colour = a.UInt();
        // Left out or 0, ImGui picks a count to suit the radius. It has to be passed if a
        // thickness is wanted, since that comes after it.
        const int segments = Segments(a.OptInt(0));
        DrawList()->AddCircle(centre, radius, colour, segments, a.OptFloat(1.0f));
        return 0;
    }

    int DrawList_AddCircleFilled(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 centre = a.Vec2();
        const float radius = a.Float();
        const ImU32 colour = a.UInt();
        // The filled form has no thickness, so the segment count is its last argument.
        DrawList()->AddCircleFilled(centre, radius, colour, Segments(a.OptInt(0)));
        return 0;
    }

    int DrawList_AddNgon(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 centre = a.Vec2();
        const float radius = a.Float();
        const ImU32 colour = a.UInt();
        // Required, unlike for circles: a polygon has no automatic count, and ImGui draws nothing
        // for fewer than 3 sides. A negative count becomes 0 and so draws nothing as well.
        const int segments = Segments(a.Int());
        DrawList()->AddNgon(centre, radius, colour, segments, a.OptFloat(1.0f));
        return 0;
    }

    int DrawList_AddNgonFilled(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 centre = a.Vec2();
        const float radius = a.Float();
        const ImU32 colour = a.UInt();
        // Large counts are cut to 512, so a request for 100000 sides draws a shape of 512 sides
        // and raises no error.
        DrawList()->AddNgonFilled(centre, radius, colour, Segments(a.Int()));
        return 0;
    }

    int DrawList_AddText(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 pos = a.Vec2();
        const ImU32 colour = a.UInt();
        size_t length = 0;
        const char* text = a.String(&length);
        a.OptString();  // the text end: the whole text is drawn
        // The explicit end draws text with embedded zero bytes in full, and it also saves ImGui
        // from measuring the string.
        DrawList()->AddText(pos, colour, text, text + length);
        return 0;
    }

    int DrawList_AddBezierCubic(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 p1 = a.Vec2();
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        const ImVec2 p4 = a.Vec2();
        const ImU32 colour = a.UInt();
        // The thickness is required at position 10, whereas the line and outline calls default to
        // 1. The segment count after it is optional, and 0 subdivides by curvature.
        const float thickness = a.Float();
        DrawList()->AddBezierCubic(p1, p2, p3, p4, colour, thickness, Segments(a.OptInt(0)));
        return 0;
    }

    int DrawList_AddBezierQuadratic(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 p1 = a.Vec2();
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        const ImU32 colour = a.UInt();
        const float thickness = a.Float();
        DrawList()->AddBezierQuadratic(p1, p2, p3, colour, thickness, Segments(a.OptInt(0)));
        return 0;
    }

    int DrawList_AddImage(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        void* texture = a.TextureId();
        const ImVec2 min = a.Vec2();
        const ImVec2 max = a.Vec2();
        // Optional pairs in front of a required colour work because a pair needs two free
        // positions. With 6 arguments just one is left after the rectangle, so both corners keep
        // their defaults and position 6 is the colour. With 8 the colour is the eighth, and with
        // 10 both corners are given and it is the tenth.
        const ImVec2 uvMin = a.OptVec2(ImVec2(0, 0));
        const ImVec2 uvMax = a.OptVec2(ImVec2(1, 1));
        // Read even if the texture turns out to be gone, so a wrong argument is reported
        // regardless of the texture's state.
        const ImU32 colour = a.UInt();
        if (IsLiveTexture(texture))
            DrawList()->AddImage(texture, min, max, uvMin, uvMax, colour);
        return 0;
    }

    int DrawList_AddImageQuad(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        void* texture = a.TextureId();
        const ImVec2 p1 = a.Vec2();
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        const ImVec2 p4 = a.Vec2();
        // The defaults walk round the texture from the top left corner in the order of p1 to p4.
        // As in DrawList_AddImage the colour follows whatever pairs are present: position 10
        // without any, 18 with all four.
        const ImVec2 uv1 = a.OptVec2(ImVec2(0, 0));
        const ImVec2 uv2 = a.OptVec2(ImVec2(1, 0));
        const ImVec2 uv3 = a.OptVec2(ImVec2(1, 1));
        const ImVec2 uv4 = a.OptVec2(ImVec2(0, 1));
        const ImU32 colour = a.UInt();
        if (IsLiveTexture(texture))
            DrawList()->AddImageQuad(texture, p1, p2, p3, p4, uv1, uv2, uv3, uv4, colour);
        return 0;
    }

    int DrawList_PathArcTo(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 centre = a.Vec2();
        const float radius = a.Float();
        const float minAngle = a.Float();
        const float maxAngle = a.Float();
        const int segments = Segments(a.OptInt(0));
        // The negated comparison also refuses NaN, which results from a NaN angle or from infinity
        // minus infinity. From 0 to 25 radians passes, from 0 to 26 does not. The angles may come
        // in either order because the difference is taken as an absolute value.
        if (!(std::fabs(maxAngle - minAngle) <= kMaxArcSpan))
            return luaL_error(L, "imgui.DrawList_PathArcTo: the arc spans more than four turns");
        DrawList()->PathArcTo(centre, radius, minAngle, maxAngle, segments);
        return 0;
    }

    int DrawList_PathArcToFast(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 centre = a.Vec2();
        const float radius = a.Float();
        const int min = a.Int();
        const int max = a.Int();
        // The excluded upper bound is 49, so 48 itself is still allowed. For scale, 0 to 12 is one
        // full circle and 0 to 3 a quarter.
        CheckRange(L, min, -kMaxArcSpanOf12, kMaxArcSpanOf12 + 1, "arc start");
        CheckRange(L, max, -kMaxArcSpanOf12, kMaxArcSpanOf12 + 1, "arc end");
        DrawList()->PathArcToFast(centre, radius, min, max);
        return 0;
    }

    void RequirePath(lua_State* L, const char* function)
    {
        // The curve calls start from the last point of the path and would read past an empty list.
        // A script has to lay down a point first, for example with DrawList_PathArcTo.
        if (DrawList()->_Path.Size == 0)
            luaL_error(L, "imgui.%s: the path has no point to continue from", function);
    }

    int DrawList_PathBezierCubicCurveTo(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        const ImVec2 p4 = a.Vec2();
        const int segments = Segments(a.OptInt(0));
        // Checked after the arguments have been read, so a wrong argument is reported ahead of an
        // empty path.
        RequirePath(L, "DrawList_PathBezierCubicCurveTo");
        DrawList()->PathBezierCubicCurveTo(p2, p3, p4, segments);
        return 0;
    }

    int DrawList_PathBezierQuadraticCurveTo(lua_State* L)
    {
        RequireFrame(L);
        Args a(L);
        // Two points are enough, a control point and the end; the start is the path's last point.
        const ImVec2 p2 = a.Vec2();
        const ImVec2 p3 = a.Vec2();
        const int segments = Segments(a.OptInt(0));
        RequirePath(L, "DrawList_PathBezierQuadraticCurveTo");
        DrawList()->PathBezierQuadraticCurveTo(p2, p3, segments);
        return 0;
    }

    int DrawList_AddDrawCmd(lua_State* L) { RequireFrame(L); DrawList()->AddDrawCmd(); return 0; }
}
}

namespace
{
// Builds the script name and the function from one word, so the two cannot differ:
// IMGUI_LUA_ENTRY(GetID_2) becomes {"GetID_2", wrap::GetID_2}. The wrap namespace keeps names such
// as Begin apart from ImGui's own.
#define IMGUI_LUA_ENTRY(name) {#name, wrap::name}

    // Registration order of Dear ImGui's interface. Left out: the names this Dear ImGui lacks, and
    // calls that would break the engine's frame from a script (EndFrame, the draw list's vertex
    // reservations and its underscore internals).
    const luaL_Reg imguilib[] = {
        IMGUI_LUA_ENTRY(ShowDemoWindow),
        IMGUI_LUA_ENTRY(ShowMetricsWindow),
        IMGUI_LUA_ENTRY(ShowStackToolWindow),
        IMGUI_LUA_ENTRY(ShowAboutWindow),
        IMGUI_LUA_ENTRY(ShowUserGuide),
        IMGUI_LUA_ENTRY(GetVersion),
        IMGUI_LUA_ENTRY(Begin),
        IMGUI_LUA_ENTRY(End),
        IMGUI_LUA_ENTRY(BeginChild),
        IMGUI_LUA_ENTRY(BeginChild_4),
        IMGUI_LUA_ENTRY(EndChild),
        IMGUI_LUA_ENTRY(IsWindowAppearing),
        IMGUI_LUA_ENTRY(IsWindowCollapsed),
        IMGUI_LUA_ENTRY(GetWindowPos),
        IMGUI_LUA_ENTRY(GetWindowSize),
        IMGUI_LUA_ENTRY(GetWindowWidth),
        IMGUI_LUA_ENTRY(GetWindowHeight),
        IMGUI_LUA_ENTRY(SetNextWindowPos),
        IMGUI_LUA_ENTRY(SetNextWindowSize),
        IMGUI_LUA_ENTRY(SetNextWindowContentSize),
        IMGUI_LUA_ENTRY(SetNextWindowCollapsed),
        IMGUI_LUA_ENTRY(SetNextWindowFocus),
        IMGUI_LUA_ENTRY(SetNextWindowBgAlpha),
        IMGUI_LUA_ENTRY(SetWindowPos),
        IMGUI_LUA_ENTRY(SetWindowSize),
        IMGUI_LUA_ENTRY(SetWindowCollapsed),
        IMGUI_LUA_ENTRY(SetWindowFocus),
        IMGUI_LUA_ENTRY(SetWindowFontScale),
        IMGUI_LUA_ENTRY(SetWindowPos_3),
        IMGUI_LUA_ENTRY(SetWindowSize_3),
        IMGUI_LUA_ENTRY(SetWindowCollapsed_3),
        IMGUI_LUA_ENTRY(SetWindowFocus_1),
        IMGUI_LUA_ENTRY(GetContentRegionAvail),
        IMGUI_LUA_ENTRY(GetContentRegionMax),
        IMGUI_LUA_ENTRY(GetWindowContentRegionMin),
        IMGUI_LUA_ENTRY(GetWindowContentRegionMax),
        IMGUI_LUA_ENTRY(GetScrollX),
        IMGUI_LUA_ENTRY(GetScrollY),
        IMGUI_LUA_ENTRY(SetScrollX),
        IMGUI_LUA_ENTRY(SetScrollY),
        IMGUI_LUA_ENTRY(GetScrollMaxX),
        IMGUI_LUA_ENTRY(GetScrollMaxY),
        IMGUI_LUA_ENTRY(SetScrollHereX),
        IMGUI_LUA_ENTRY(SetScrollHereY),
        IMGUI_LUA_ENTRY(SetScrollFromPosX),
        IMGUI_LUA_ENTRY(SetScrollFromPosY),
        IMGUI_LUA_ENTRY(PopFont),
        IMGUI_LUA_ENTRY(PushStyleColor),
        IMGUI_LUA_ENTRY(PushStyleColor_2),
        IMGUI_LUA_ENTRY(PopStyleColor),
        IMGUI_LUA_ENTRY(PushStyleVar),
        IMGUI_LUA_ENTRY(PushStyleVar_2),
        IMGUI_LUA_ENTRY(PopStyleVar),
        IMGUI_LUA_ENTRY(PushButtonRepeat),
        IMGUI_LUA_ENTRY(PopButtonRepeat),
        IMGUI_LUA_ENTRY(PushItemWidth),
        IMGUI_LUA_ENTRY(PopItemWidth),
        IMGUI_LUA_ENTRY(SetNextItemWidth),
        IMGUI_LUA_ENTRY(CalcItemWidth),
        IMGUI_LUA_ENTRY(PushTextWrapPos),
        IMGUI_LUA_ENTRY(PopTextWrapPos),
        IMGUI_LUA_ENTRY(GetFontSize),
        IMGUI_LUA_ENTRY(GetFontTexUvWhitePixel),
        IMGUI_LUA_ENTRY(GetColorU32),
        IMGUI_LUA_ENTRY(GetColorU32_1),
        IMGUI_LUA_ENTRY(GetColorU32_1_1),
        IMGUI_LUA_ENTRY(Separator),
        IMGUI_LUA_ENTRY(SameLine),
        IMGUI_LUA_ENTRY(NewLine),
        IMGUI_LUA_ENTRY(Spacing),
        IMGUI_LUA_ENTRY(Dummy),
        IMGUI_LUA_ENTRY(Indent),
        IMGUI_LUA_ENTRY(Unindent),
        IMGUI_LUA_ENTRY(BeginGroup),
        IMGUI_LUA_ENTRY(EndGroup),
        IMGUI_LUA_ENTRY(GetCursorPos),
        IMGUI_LUA_ENTRY(GetCursorPosX),
        IMGUI_LUA_ENTRY(GetCursorPosY),
        IMGUI_LUA_ENTRY(SetCursorPos),
        IMGUI_LUA_ENTRY(SetCursorPosX),
        IMGUI_LUA_ENTRY(SetCursorPosY),
        IMGUI_LUA_ENTRY(GetCursorStartPos),
        IMGUI_LUA_ENTRY(GetCursorScreenPos),
        IMGUI_LUA_ENTRY(SetCursorScreenPos),
        IMGUI_LUA_ENTRY(AlignTextToFramePadding),
        IMGUI_LUA_ENTRY(GetTextLineHeight),
        IMGUI_LUA_ENTRY(GetTextLineHeightWithSpacing),
        IMGUI_LUA_ENTRY(GetFrameHeight),
        IMGUI_LUA_ENTRY(GetFrameHeightWithSpacing),
        IMGUI_LUA_ENTRY(PushID),
        IMGUI_LUA_ENTRY(PushID_2),
        IMGUI_LUA_ENTRY(PushID_1),
        IMGUI_LUA_ENTRY(PopID),
        IMGUI_LUA_ENTRY(GetID),
        IMGUI_LUA_ENTRY(GetID_2),
        IMGUI_LUA_ENTRY(TextUnformatted),
        IMGUI_LUA_ENTRY(Button),
        IMGUI_LUA_ENTRY(SmallButton),
        IMGUI_LUA_ENTRY(Checkbox),
        IMGUI_LUA_ENTRY(CheckboxFlags),
        IMGUI_LUA_ENTRY(CheckboxFlags_3),
        IMGUI_LUA_ENTRY(RadioButton),
        IMGUI_LUA_ENTRY(RadioButton_3),
        IMGUI_LUA_ENTRY(ProgressBar),
        IMGUI_LUA_ENTRY(Bullet),
        IMGUI_LUA_ENTRY(Image),
        IMGUI_LUA_ENTRY(ImageButton),
        IMGUI_LUA_ENTRY(EndCombo),
        IMGUI_LUA_ENTRY(Combo),
        IMGUI_LUA_ENTRY(InputFloat),
        IMGUI_LUA_ENTRY(InputInt),
        IMGUI_LUA_ENTRY(TreeNode),
        IMGUI_LUA_ENTRY(TreePush),
        IMGUI_LUA_ENTRY(TreePop),
        IMGUI_LUA_ENTRY(GetTreeNodeToLabelSpacing),
        IMGUI_LUA_ENTRY(SetNextItemOpen),
        IMGUI_LUA_ENTRY(Selectable),
        IMGUI_LUA_ENTRY(Selectable_4),
        IMGUI_LUA_ENTRY(BeginListBox),
        IMGUI_LUA_ENTRY(EndListBox),
        IMGUI_LUA_ENTRY(Value),
        IMGUI_LUA_ENTRY(Value_2),
        IMGUI_LUA_ENTRY(Value_2_2),
        IMGUI_LUA_ENTRY(Value_3),
        IMGUI_LUA_ENTRY(BeginMenuBar),
        IMGUI_LUA_ENTRY(EndMenuBar),
        IMGUI_LUA_ENTRY(BeginMainMenuBar),
        IMGUI_LUA_ENTRY(EndMainMenuBar),
        IMGUI_LUA_ENTRY(BeginMenu),
        IMGUI_LUA_ENTRY(EndMenu),
        IMGUI_LUA_ENTRY(MenuItem),
        IMGUI_LUA_ENTRY(MenuItem_4),
        IMGUI_LUA_ENTRY(BeginTooltip),
        IMGUI_LUA_ENTRY(EndTooltip),
        IMGUI_LUA_ENTRY(BeginPopup),
        IMGUI_LUA_ENTRY(BeginPopupModal),
        IMGUI_LUA_ENTRY(EndPopup),
        IMGUI_LUA_ENTRY(CloseCurrentPopup),
        IMGUI_LUA_ENTRY(EndTable),
        IMGUI_LUA_ENTRY(TableNextColumn),
        IMGUI_LUA_ENTRY(TableSetColumnIndex),
        IMGUI_LUA_ENTRY(TableSetupScrollFreeze),
        IMGUI_LUA_ENTRY(TableHeadersRow),
        IMGUI_LUA_ENTRY(TableHeader),
        IMGUI_LUA_ENTRY(TableGetColumnName),
        IMGUI_LUA_ENTRY(TableSetColumnEnabled),
        IMGUI_LUA_ENTRY(Columns),
        IMGUI_LUA_ENTRY(NextColumn),
        IMGUI_LUA_ENTRY(GetColumnWidth),
        IMGUI_LUA_ENTRY(SetColumnWidth),
        IMGUI_LUA_ENTRY(GetColumnOffset),
        IMGUI_LUA_ENTRY(SetColumnOffset),
        IMGUI_LUA_ENTRY(EndTabBar),
        IMGUI_LUA_ENTRY(EndTabItem),
        IMGUI_LUA_ENTRY(SetTabItemClosed),
        IMGUI_LUA_ENTRY(LogToTTY),
        IMGUI_LUA_ENTRY(LogToFile),
        IMGUI_LUA_ENTRY(LogToClipboard),
        IMGUI_LUA_ENTRY(LogFinish),
        IMGUI_LUA_ENTRY(LogButtons),
        IMGUI_LUA_ENTRY(EndDragDropSource),
        IMGUI_LUA_ENTRY(BeginDragDropTarget),
        IMGUI_LUA_ENTRY(EndDragDropTarget),
        IMGUI_LUA_ENTRY(BeginDisabled),
        IMGUI_LUA_ENTRY(EndDisabled),
        IMGUI_LUA_ENTRY(PushClipRect),
        IMGUI_LUA_ENTRY(PopClipRect),
        IMGUI_LUA_ENTRY(SetItemDefaultFocus),
        IMGUI_LUA_ENTRY(SetKeyboardFocusHere),
        IMGUI_LUA_ENTRY(IsItemActive),
        IMGUI_LUA_ENTRY(IsItemFocused),
        IMGUI_LUA_ENTRY(IsItemClicked),
        IMGUI_LUA_ENTRY(IsItemVisible),
        IMGUI_LUA_ENTRY(IsItemEdited),
        IMGUI_LUA_ENTRY(IsItemActivated),
        IMGUI_LUA_ENTRY(IsItemDeactivated),
        IMGUI_LUA_ENTRY(IsItemDeactivatedAfterEdit),
        IMGUI_LUA_ENTRY(IsItemToggledOpen),
        IMGUI_LUA_ENTRY(IsAnyItemHovered),
        IMGUI_LUA_ENTRY(IsAnyItemActive),
        IMGUI_LUA_ENTRY(IsAnyItemFocused),
        IMGUI_LUA_ENTRY(GetItemID),
        IMGUI_LUA_ENTRY(GetItemRectMin),
        IMGUI_LUA_ENTRY(GetItemRectMax),
        IMGUI_LUA_ENTRY(GetItemRectSize),
        IMGUI_LUA_ENTRY(IsRectVisible),
        IMGUI_LUA_ENTRY(IsRectVisible_2),
        IMGUI_LUA_ENTRY(GetStyleColorName),
        IMGUI_LUA_ENTRY(BeginChildFrame),
        IMGUI_LUA_ENTRY(EndChildFrame),
        IMGUI_LUA_ENTRY(CalcTextSize),
        IMGUI_LUA_ENTRY(ColorConvertFloat4ToU32),
        IMGUI_LUA_ENTRY(IsMouseDown),
        IMGUI_LUA_ENTRY(IsMouseClicked),
        IMGUI_LUA_ENTRY(IsMouseReleased),
        IMGUI_LUA_ENTRY(IsMouseDoubleClicked),
        IMGUI_LUA_ENTRY(IsMouseHoveringRect),
        IMGUI_LUA_ENTRY(IsAnyMouseDown),
        IMGUI_LUA_ENTRY(GetMousePos),
        IMGUI_LUA_ENTRY(GetMousePosOnOpeningCurrentPopup),
        IMGUI_LUA_ENTRY(IsMouseDragging),
        IMGUI_LUA_ENTRY(GetMouseDragDelta),
        IMGUI_LUA_ENTRY(ResetMouseDragDelta),
        IMGUI_LUA_ENTRY(SetMouseCursor),
        IMGUI_LUA_ENTRY(GetClipboardText),
        IMGUI_LUA_ENTRY(SetClipboardText),
        IMGUI_LUA_ENTRY(LoadIniSettingsFromDisk),
        IMGUI_LUA_ENTRY(SaveIniSettingsToDisk),
        IMGUI_LUA_ENTRY(DrawList_PushClipRect),
        IMGUI_LUA_ENTRY(DrawList_PushClipRectFullScreen),
        IMGUI_LUA_ENTRY(DrawList_PopClipRect),
        IMGUI_LUA_ENTRY(DrawList_PushTextureID),
        IMGUI_LUA_ENTRY(DrawList_PopTextureID),
        IMGUI_LUA_ENTRY(DrawList_AddLine),
        IMGUI_LUA_ENTRY(DrawList_AddRectFilledMultiColor),
        IMGUI_LUA_ENTRY(DrawList_AddQuad),
        IMGUI_LUA_ENTRY(DrawList_AddQuadFilled),
        IMGUI_LUA_ENTRY(DrawList_AddTriangle),
        IMGUI_LUA_ENTRY(DrawList_AddTriangleFilled),
        IMGUI_LUA_ENTRY(DrawList_AddCircle),
        IMGUI_LUA_ENTRY(DrawList_AddCircleFilled),
        IMGUI_LUA_ENTRY(DrawList_AddNgon),
        IMGUI_LUA_ENTRY(DrawList_AddNgonFilled),
        IMGUI_LUA_ENTRY(DrawList_AddText),
        IMGUI_LUA_ENTRY(DrawList_AddBezierCubic),
        IMGUI_LUA_ENTRY(DrawList_AddBezierQuadratic),
        IMGUI_LUA_ENTRY(DrawList_AddImage),
        IMGUI_LUA_ENTRY(DrawList_AddImageQuad),
        IMGUI_LUA_ENTRY(DrawList_PathArcTo),
        IMGUI_LUA_ENTRY(DrawList_PathArcToFast),
        IMGUI_LUA_ENTRY(DrawList_PathBezierCubicCurveTo),
        IMGUI_LUA_ENTRY(DrawList_PathBezierQuadraticCurveTo),
        IMGUI_LUA_ENTRY(DrawList_AddDrawCmd),
        IMGUI_LUA_ENTRY(Button),
        {nullptr, nullptr},
    };

#undef IMGUI_LUA_ENTRY
}

namespace ImGuiLua
{
    // Takes effect from the next texture check and replaces any earlier validator. Passing null
    // returns to accepting the font atlas alone.
    void SetTextureValidator(TextureValidator validator) { g_textureValidator = validator; }
}

// Creates the global imgui for one Lua state and leaves the stack as it found it. Calling it again
// on the same state builds a fresh table and replaces the old one, including anything scripts had
// added to it.
void LoadImguiBindings(lua_State* L)
{
    lState = L;
    // Stops before the first Lua call, as none of them can work without a state. The caller gets
    // no result, so the message on stderr is the sign that nothing was registered.
    if (!lState)
    {
        std::fprintf(stderr, "You didn't assign the global lState, either assign that or refactor LoadImguiBindings and RunString\n");
        return;
    }
    lua_newtable(L);
    // With a null library name luaL_register adds the functions to the table on top of the stack,
    // here the new one, and creates no global. It reads the list up to the pair of nulls, so that
    // entry must stay last.
    luaL_register(L, nullptr, imguilib);

    // The key waits below its value while the value is built: the stack now holds imgui and
    // "constant", and the next line adds the table that will be stored under that key.
    lua_pushstring(L, "constant");
    lua_newtable(L);
    for (const ConstantTable& table : ConstantTables())
    {
        lua_pushstring(L, table.name);
        // Room for all named entries is reserved at once, with no array part, which avoids
        // rehashing while the inner loop fills the table.
        lua_createtable(L, 0, int(table.entries.size()));
        for (const Constant& constant : table.entries)
        {
            lua_pushstring(L, constant.name);
            lua_pushnumber(L, lua_Number(constant.value));
            // -3 is the table for this group: the value is at -1 and the key at -2. rawset pops
            // both, so the stack is level again for the next constant.
            lua_rawset(L, -3);
        }
        // The filled group is now the value at -1 and its name the key at -2, so this stores it in
        // the table of constants.
        lua_rawset(L, -3);
    }
    // Stores all the groups in imgui under "constant". Scripts then read a value as
    // imgui.constant, then the group's name, then the constant's name.
    lua_rawset(L, -3);
    // Done last, so scripts see the table only once it is complete; it also pops the table and
    // balances lua_newtable at the top.
    lua_setglobal(L, "imgui");
}

