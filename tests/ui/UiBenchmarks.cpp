// The game UI draw of 100 elements and one world canvas beside Dear ImGui and the layer's ImGui
// renderer drawing the same texts and images directly, measured in the same run.
#include "UiTestSupport.h"

#include "KEngine/Render/Camera.h"
#include "KEngine/Transform.h"
#include "KEngine/UI/UIDebugTextSystem.h"

#include "TestSupport.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <kgfx/ImguiRenderer.h>
#include <kgfx/kgfx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    // The median of `runs` timed calls; the layer's frame runs between them, untimed.
    double MedianSeconds(int runs, const std::function<void()>& op)
    {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
        {
            const Clock::time_point start = Clock::now();
            op();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            kgfx::frame();
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    constexpr int elementCount = 100;

    // Element i: a 30 x 20 rectangle on a 10-column grid; even ones are texts, odd ones images.
    void ElementRect(int i, float& left, float& top)
    {
        left = float(i % 10) * 35.0f;
        top = float(i / 10) * 25.0f;
    }

    tinystl::shared_ptr<Scene> MakeBenchmarkScene()
    {
        tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
        tinystl::shared_ptr<GameObject> camera = MakeUiObject("camera");
        camera->AddComponent(tinystl::make_shared<Transform>());
        camera->AddComponent(tinystl::make_shared<Camera>());
        scene->AddGameObject(camera);

        tinystl::shared_ptr<GameObject> canvas = MakeUiObject("canvas");
        canvas->AddComponent(tinystl::make_shared<UICanvas>());
        for (int i = 0; i < elementCount; ++i)
        {
            tinystl::shared_ptr<GameObject> element = MakeUiObject(("element " + std::to_string(i)).c_str(), canvas);
            float left = 0.0f, top = 0.0f;
            ElementRect(i, left, top);
            // Anchored at the top-left corner of a 400 x 300 view.
            AddUiTransform(element, {0, 1}, {0, 1}, {left, -top - 20.0f}, {-left - 30.0f, top});
            if (i % 2 == 0)
            {
                tinystl::shared_ptr<UIText> text = tinystl::make_shared<UIText>();
                text->text = "Score 1234";
                element->AddComponent(text);
            }
            else
                element->AddComponent(tinystl::make_shared<UIImage>());
        }
        scene->AddGameObject(canvas);

        tinystl::shared_ptr<GameObject> world = MakeUiObject("world");
        world->AddComponent(tinystl::make_shared<Transform>());
        world->AddComponent(tinystl::make_shared<UICanvas3DPivot>());
        world->AddComponent(tinystl::make_shared<UICanvas>());
        tinystl::shared_ptr<GameObject> label = MakeUiObject("label", world);
        AddUiTransform(label, {0, 0}, {1, 1});
        tinystl::shared_ptr<UIText> text = tinystl::make_shared<UIText>();
        text->text = "Zombie";
        label->AddComponent(text);
        scene->AddGameObject(world);
        return scene;
    }

    // The same texts and images drawn with Dear ImGui directly, in one full-screen window.
    void DrawDirectly(ImGuiContext* context, kgfx::TextureHandle texture)
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(400.0f, 300.0f);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        imguiSetViewId(20);
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("direct", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        for (int i = 0; i < elementCount; ++i)
        {
            float left = 0.0f, top = 0.0f;
            ElementRect(i, left, top);
            const ImVec2 min(left, top);
            const ImVec2 max(left + 30.0f, top + 20.0f);
            if (i % 2 == 0)
            {
                const ImRect clip(min, max);
                const char* text = "Score 1234";
                ImGui::RenderTextClipped(min, max, text, text + 10, nullptr, ImVec2(0.0f, 1.0f), &clip);
            }
            else
            {
                ImGui::SetCursorPos(min);
                ImGui::Image(imguiTextureId(texture), ImVec2(30.0f, 20.0f));
            }
        }
        ImGui::End();
        imguiEndFrame(true, nullptr);
        ImGui::SetCurrentContext(previous);
    }
}

TEST_CASE("Game UI draw", "[!benchmark]")
{
    UiEngine ui(MakeBenchmarkScene(), 400, 300);
    UIDebugTextSystemImpl& debugText = static_cast<UIDebugTextSystemImpl&>(*UIDebugTextSystem::Get());
    const kgfx::TextureHandle texture =
        kgfx::createTexture2D(1, 1, false, 1, kgfx::TextureFormat::RGBA8, KGFX_TEXTURE_NONE, nullptr);
    for (int i = 1; i < elementCount; i += 2)
    {
        tinystl::shared_ptr<UIImage> image = ui.Get<UIImage>(("element " + std::to_string(i)).c_str());
        REQUIRE(image);
        image->sprite.texture = tinystl::make_shared<Texture>();
        image->sprite.texture->handle = texture;
    }
    debugText.strings.clear();
    debugText.stringsRender.clear();

    // Sets the 400 x 300 game view the timed draws lay out in (and shows the new windows).
    ui.Draw();
    ui.Draw();
    const int runs = ke::test::SkipBenchmarks() ? 3 : 200;
    UISystemImpl& system = ui.Ui();
    const double uiDraw = MedianSeconds(runs, [&] { system.DrawTo(20, 21); });
    // What was timed drew every element: four vertices per image, more per text.
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(system.imguiContext);
        const ImGuiWindow* window = ImGui::FindWindowByName(UISystemImpl::fullScreenWindowName);
        ImGui::SetCurrentContext(previous);
        REQUIRE(window != nullptr);
        CHECK(window->DrawList->VtxBuffer.Size > elementCount * 4);
    }
    ImGuiContext* direct = ImGui::CreateContext(ImGui::GetIO().Fonts);
    const double directDraw = MedianSeconds(runs, [&] { DrawDirectly(direct, texture); });
    ImGui::DestroyContext(direct);
    printf("  %-44s %8.4f ms   %-36s %8.4f ms   ratio %.2f\n", "UISystem::DrawTo, 100 elements + world canvas",
           uiDraw * 1e3, "Dear ImGui + renderer, same 100 items", directDraw * 1e3, uiDraw / directDraw);
    // The element images hold the test's texture only for the run.
    for (int i = 1; i < elementCount; i += 2)
        ui.Get<UIImage>(("element " + std::to_string(i)).c_str())->sprite.texture->handle = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::destroy(texture);
}
