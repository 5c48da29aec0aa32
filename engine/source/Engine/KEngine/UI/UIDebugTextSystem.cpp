/*
 * Collects debug lines in two lists of different lifetime and draws both in one overlay window,
 * the fixed-step lines above the render-phase ones. AddText picks the list by the engine's current
 * phase, Update and RenderUpdate each empty one list, and DrawOverlay reads both without changing
 * them.
 */
#include "KEngine/UI/UIDebugTextSystem.h"

#include <imgui.h>
#include <imgui_internal.h>
#include "KEngine/Engine.h"

static SystemRegistrator<UIDebugTextSystem, UIDebugTextSystemImpl> debugTextRegistrator("UIDebugTextSystem");

namespace
{
    constexpr float overlayBackgroundAlpha = 0.2f;

    constexpr ImGuiWindowFlags overlayWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                                    ImGuiWindowFlags_AlwaysAutoResize |
                                                    ImGuiWindowFlags_NoSavedSettings |
                                                    ImGuiWindowFlags_NoFocusOnAppearing |
                                                    ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;

    bool IsInRenderPhase()
    {
        const Engine* engine = Engine::Get();
        return engine != nullptr && engine->IsInRenderUpdate();
    }

    bool IsImGuiFrameOpen()
    {
        // Dear ImGui allows windows only between NewFrame and the end of the frame, so the
        // context's own flag is checked before Begin.
        return ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentContext()->WithinFrameScope;
    }

    void WriteLines(const ke::vector<ke::string>& lines)
    {
        // The line is passed as an argument, not as the format, so a percent sign in it prints as
        // it is.
        for (const ke::string& line : lines)
            ImGui::Text("%s", line.c_str());
    }
}

void UIDebugTextSystemImpl::RenderUpdate()
{
    stringsRender.clear();
    drawnThisFrame = false;
}

void UIDebugTextSystemImpl::Update()
{
    strings.clear();
}

void UIDebugTextSystemImpl::AddText(const ke::string_view& text)
{
    ke::vector<ke::string>& lines = IsInRenderPhase() ? stringsRender : strings;
    lines.push_back(ke::string(text.data(), text.size()));
}

void UIDebugTextSystemImpl::DrawOverlay(ImFont* font)
{
    // Set before the early return, so a call that finds no lines still counts as drawn.
    drawnThisFrame = true;
    if ((strings.empty() && stringsRender.empty()) || !IsImGuiFrameOpen())
        return;
    ImGui::SetNextWindowBgAlpha(overlayBackgroundAlpha);
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::PushFont(font != nullptr ? font : ImGui::GetFont());
    if (ImGui::Begin(windowName, nullptr, overlayWindowFlags))
    {
        WriteLines(strings);
        WriteLines(stringsRender);
    }
    ImGui::PopFont();
    ImGui::End();
}
