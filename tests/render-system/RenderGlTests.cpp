#include "RenderSystemTestSupport.h"

#include <imgui.h>
#include <stb_image.h>
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"

using render_test::RunningEngine;

namespace
{
    // Adds red to the blitted image, so every pixel the final blit covers turns red over black.
    const char* const addRedFragmentSource = R"(#version 330 core
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_texColor;
uniform vec4 u_tint;
void main() { o_color = vec4(texture(s_texColor, v_texcoord0).rgb + vec3(1.0, 0.0, 0.0), 1.0) * u_tint; }
)";
}

TEST_CASE("On OpenGL the final blit fills the back buffer, the debug UI lands over it, and the window geometry is stored at exit")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    render_test::WriteAssetTree("RenderSettings$0:\n  backend: 8\n", "forcedInitialScreenWidth: 96\nforcedInitialScreenHeight: 64\n");
    {
        RunningEngine running({});
        REQUIRE(running.started);
        REQUIRE(kgfx::getRendererType() == kgfx::RendererType::OpenGL);
        Render* render = Render::Get();
        CHECK(render->windowSize == ke::Vector2Int(96, 64));
        render->defaultAssets->simpleBlitMat = render_test::MakeBlitMaterial("glBlit", addRedFragmentSource);
        running.Tick(3);
        CHECK(render->gameViewMax == render->windowSize);
        // The final blit takes the frame's last view.
        CHECK(std::string(kgfx::getViewName(kgfx::ViewId(render->currentFreeViewId - 1))) == "Blit glBlit");

        // A frame without the debug UI: the back buffer holds the final blit, with the game UI's
        // on-screen debug text ("NO CAMERA") in its top-left corner.
        render->BeginFrame();
        render->DrawMain();
        kgfx::requestScreenShot(kgfx::invalidHandle<kgfx::FrameBufferHandle>(), "frame");
        render->SubmitFrame();

        // A frame by hand, as the tick runs it, with a debug window in the top-left corner.
        render->BeginDebugUiFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(40.0f, 30.0f));
        ImGui::Begin("probe");
        ImGui::End();
        render->BeginFrame();
        render->DrawMain();
        render->EndDebugUiFrame();
        kgfx::requestScreenShot(kgfx::invalidHandle<kgfx::FrameBufferHandle>(), "ui");
        render->SubmitFrame();
    }

    int width = 0, height = 0, channels = 0;
    uint8_t* pixels = stbi_load("frame.png", &width, &height, &channels, 4);
    REQUIRE(pixels != nullptr);
    REQUIRE(width == 96);
    REQUIRE(height == 64);
    const int probes[][2] = {{0, 63}, {95, 63}, {48, 50}};
    for (const auto& probe : probes)
    {
        const uint8_t* pixel = pixels + (probe[1] * width + probe[0]) * 4;
        INFO("pixel " << probe[0] << ", " << probe[1]);
        CHECK((pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0));
    }
    stbi_image_free(pixels);

    // The debug UI is drawn over the game image.
    pixels = stbi_load("ui.png", &width, &height, &channels, 4);
    REQUIRE(pixels != nullptr);
    const uint8_t* underWindow = pixels + (5 * width + 5) * 4;
    const uint8_t* beside = pixels + (62 * width + 80) * 4;
    CHECK_FALSE((underWindow[0] == 255 && underWindow[1] == 0 && underWindow[2] == 0));
    CHECK((beside[0] == 255 && beside[1] == 0 && beside[2] == 0));
    stbi_image_free(pixels);

    std::string userSettings;
    REQUIRE(ScratchDir::ReadFile("settings.yaml", userSettings));
    CHECK(userSettings.find("screenWidth: 96") != std::string::npos);
    CHECK(userSettings.find("screenHeight: 64") != std::string::npos);
    CHECK(userSettings.find("screenPosX:") != std::string::npos);
}
