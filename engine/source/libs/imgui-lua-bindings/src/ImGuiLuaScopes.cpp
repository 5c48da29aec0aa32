/*
 * Keeps a stack of what scripts have open in Dear ImGui, so that unbalanced calls become script
 * errors or are undone when the script call ends. Opening calls add a record and pushes are
 * counted in the top one. The Check functions only test and raise, while CloseScope and RemovePush
 * change the records without testing, so a check has to come first. BeginScriptCall marks a depth,
 * and EndScriptCall unwinds to it and returns the names of what was left open.
 */
#include "ImGuiLuaScopes.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <lua.hpp>
#include <vector>
#include "imgui_lua_bindings.h"

namespace ImGuiLua
{
    namespace
    {
        struct OpenScopeRecord
        {
            Scope scope;
            ImGuiContext* context;
            int frame;
            // Per kind, the number of entries in order; AddPush and RemovePush change both
            // together.
            int pushes[size_t(Push::Count)] = {};
            // Pushes in the order made, for closing them in reverse.
            std::vector<Push> order;
        };

        // Innermost scope last. Shared by nested script calls, which are kept apart by their Call
        // records.
        std::vector<OpenScopeRecord> g_scopes;

        int CurrentFrame() { return GImGui ? GImGui->FrameCount : -1; }

        // Dear ImGui may be called for a record only while its own context is current and still
        // inside the frame that opened it. In a later frame its stacks no longer hold what the
        // record describes.
        bool IsLive(const OpenScopeRecord& record)
        {
            return record.context == GImGui && GImGui && GImGui->WithinFrameScope && record.frame == CurrentFrame();
        }

        void PopOne(Push push)
        {
            switch (push)
            {
            case Push::StyleColor: ImGui::PopStyleColor(); break;
            case Push::StyleVar: ImGui::PopStyleVar(); break;
            case Push::Id: ImGui::PopID(); break;
            case Push::ItemWidth: ImGui::PopItemWidth(); break;
            case Push::TextWrapPos: ImGui::PopTextWrapPos(); break;
            case Push::ButtonRepeat: ImGui::PopButtonRepeat(); break;
            case Push::ClipRect: ImGui::PopClipRect(); break;
            case Push::Font: ImGui::PopFont(); break;
            // Acts on the draw list of the current window, so it has to run before that window is
            // closed.
            case Push::DrawListClipRect: ImGui::GetWindowDrawList()->PopClipRect(); break;
            case Push::DrawListTexture: ImGui::GetWindowDrawList()->PopTextureID(); break;
            case Push::Count: break;
            }
        }

        // Expects the pushes made inside the scope to be popped already, as EndScriptCall does.
        void Close(Scope scope)
        {
            switch (scope)
            {
            case Scope::Window: ImGui::End(); break;
            case Scope::Child: ImGui::EndChild(); break;
            case Scope::ChildFrame: ImGui::EndChildFrame(); break;
            case Scope::Group: ImGui::EndGroup(); break;
            case Scope::MenuBar: ImGui::EndMenuBar(); break;
            case Scope::MainMenuBar: ImGui::EndMainMenuBar(); break;
            case Scope::Menu: ImGui::EndMenu(); break;
            case Scope::Tooltip: ImGui::EndTooltip(); break;
            case Scope::Popup: ImGui::EndPopup(); break;
            case Scope::ListBox: ImGui::EndListBox(); break;
            case Scope::Tree: ImGui::TreePop(); break;
            case Scope::Disabled: ImGui::EndDisabled(); break;
            case Scope::DragDropTarget: ImGui::EndDragDropTarget(); break;
            // Scripts cannot open these; listed for the names of their closers.
            case Scope::Combo:
            case Scope::Table:
            case Scope::TabBar:
            case Scope::TabItem:
            case Scope::DragDropSource:
            case Scope::Call:
            case Scope::Count: break;
            }
        }

        void AppendName(std::string& names, const char* name)
        {
            if (!names.empty())
                names += ", ";
            names += name;
        }
    }

    const char* ScopeOpenerName(Scope scope)
    {
        // Indexed by the enum value, so the order must follow Scope. The assertion notices a
        // missing name but not two swapped ones.
        static const char* const names[] = {"(script call)", "Begin", "BeginChild", "BeginChildFrame", "BeginGroup", "BeginMenuBar",
                                            "BeginMainMenuBar", "BeginMenu", "BeginTooltip", "BeginPopup", "BeginListBox", "TreeNode",
                                            "BeginDisabled", "BeginDragDropTarget", "BeginCombo", "BeginTable", "BeginTabBar",
                                            "BeginTabItem", "BeginDragDropSource"};
        static_assert(sizeof(names) / sizeof(names[0]) == size_t(Scope::Count), "a name per scope");
        return names[size_t(scope)];
    }

    const char* PushName(Push push)
    {
        static const char* const names[] = {"PushStyleColor", "PushStyleVar", "PushID", "PushItemWidth", "PushTextWrapPos",
                                            "PushButtonRepeat", "PushClipRect", "PushFont", "DrawList_PushClipRect",
                                            "DrawList_PushTextureID"};
        static_assert(sizeof(names) / sizeof(names[0]) == size_t(Push::Count), "a name per push");
        return names[size_t(push)];
    }

    void OpenScope(Scope scope)
    {
        OpenScopeRecord record{scope, GImGui, CurrentFrame()};
        g_scopes.push_back(record);
    }

    // luaL_error does not return, so the code after each test can rely on it. The record stays in
    // place until CloseScope.
    void CheckClose(lua_State* L, Scope scope, const char* closer)
    {
        if (g_scopes.empty() || g_scopes.back().scope != scope || !IsLive(g_scopes.back()))
            luaL_error(L, "imgui.%s: no %s of this script call is the innermost open scope", closer, ScopeOpenerName(scope));
        const OpenScopeRecord& top = g_scopes.back();
        if (!top.order.empty())
            luaL_error(L, "imgui.%s: a %s inside it is still open", closer, PushName(top.order.back()));
    }

    void CloseScope() { g_scopes.pop_back(); }

    void AddPush(Push push, int count)
    {
        // Gives a push made with no scope open a record to be counted in, so back() below is
        // valid.
        if (g_scopes.empty())
            OpenScope(Scope::Call);
        OpenScopeRecord& top = g_scopes.back();
        top.pushes[size_t(push)] += count;
        // One entry per push: a count of 3 adds three, which EndScriptCall can then undo one by
        // one.
        top.order.insert(top.order.end(), size_t(count), push);
    }

    void CheckPop(lua_State* L, Push push, int count, const char* popper)
    {
        if (count < 1)
            luaL_error(L, "imgui.%s: the count must be at least 1", popper);
        // Only the innermost record counts: an ID pushed before Begin cannot be popped inside that
        // window.
        if (g_scopes.empty() || !IsLive(g_scopes.back()) || g_scopes.back().pushes[size_t(push)] < count)
            luaL_error(L, "imgui.%s: more pops than %s calls in this scope", popper, PushName(push));
    }

    void RemovePush(Push push, int count)
    {
        OpenScopeRecord& top = g_scopes.back();
        top.pushes[size_t(push)] -= count;
        // Takes the latest pushes of the kind and leaves the others in order: removing one Id from
        // {Id, StyleColor, Id} gives {Id, StyleColor}. Walking backwards keeps the remaining
        // indices valid after an erase.
        for (size_t i = top.order.size(); i-- > 0 && count > 0;)
        {
            if (top.order[i] == push)
            {
                top.order.erase(top.order.begin() + long(i));
                --count;
            }
        }
    }

    // The Call record shields the caller's scopes: a script cannot close or pop anything beneath
    // it, since the checks look only at the top.
    ScriptCall BeginScriptCall()
    {
        ScriptCall call;
        // Taken before the Call record is added, so that EndScriptCall removes that record too.
        call.depth = g_scopes.size();
        OpenScope(Scope::Call);
        return call;
    }

    // Unwinds from the innermost scope outwards. A script that calls Begin, PushID and
    // PushStyleColor and then returns yields "PushStyleColor, PushID, Begin"; a balanced one
    // yields an empty string.
    std::string EndScriptCall(const ScriptCall& call)
    {
        std::string leftOpen;
        while (g_scopes.size() > call.depth)
        {
            OpenScopeRecord& top = g_scopes.back();
            // Records that are not live are still named and dropped, but nothing is called for
            // them.
            const bool live = IsLive(top);
            // Pushes go before their scope, latest first, because Dear ImGui expects them to be
            // popped inside the window or group that holds them.
            for (size_t i = top.order.size(); i-- > 0;)
            {
                AppendName(leftOpen, PushName(top.order[i]));
                if (live)
                    PopOne(top.order[i]);
            }
            // A Call record has no Dear ImGui counterpart, so it is neither named nor closed.
            if (top.scope != Scope::Call)
            {
                AppendName(leftOpen, ScopeOpenerName(top.scope));
                if (live)
                    Close(top.scope);
            }
            g_scopes.pop_back();
        }
        return leftOpen;
    }
}
