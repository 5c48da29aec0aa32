#pragma once
// Dear ImGui contexts for tests that draw without a renderer.

#include <imgui.h>

// A new current context of the given display size, no ini file, its font atlas built, so that
// frames can begin.
inline ImGuiContext* CreateUnrenderedImGuiContext(float width, float height)
{
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int atlasWidth = 0;
    int atlasHeight = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
    return context;
}
