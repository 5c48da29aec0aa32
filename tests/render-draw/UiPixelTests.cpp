// The game UI on OpenGL (llvmpipe under SDL's offscreen driver): the screen canvas is drawn over
// the game view, a world-space canvas is depth-tested against the scene.
#include "RenderDrawTestSupport.h"

#include "KEngine/GameObject.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Transform.h"
#include "KEngine/UI/UIComponents.h"

using draw_test::DrawFrame;
using draw_test::Image;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    tinystl::shared_ptr<GameObject> MakeObject(const char* tag, const tinystl::shared_ptr<GameObject>& parent = {})
    {
        tinystl::shared_ptr<GameObject> object = tinystl::make_shared<GameObject>();
        object->tag = tag;
        if (parent)
            object->SetParent(parent);
        return object;
    }

    // A white image tinted `tint` filling the rectangle of the transform.
    void AddImage(const tinystl::shared_ptr<GameObject>& object, const Color& tint, ke::Vector2 pivotMin, ke::Vector2 pivotMax,
                  ke::Vector2 offsetMin, ke::Vector2 offsetMax)
    {
        tinystl::shared_ptr<UITransform> transform = tinystl::make_shared<UITransform>();
        transform->pivotMin = pivotMin;
        transform->pivotMax = pivotMax;
        transform->offsetMin = offsetMin;
        transform->offsetMax = offsetMax;
        object->AddComponent(transform);
        tinystl::shared_ptr<UIImage> image = tinystl::make_shared<UIImage>();
        REQUIRE(Render::Get()->defaultAssets);
        image->sprite.texture = Render::Get()->defaultAssets->whiteTexture;
        REQUIRE(image->sprite.texture);
        image->tint = tint;
        object->AddComponent(image);
    }

    float MeanChannel(const Image& image, int channel, int x0, int y0, int x1, int y1)
    {
        double sum = 0.0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += image.rgba[size_t((y * image.width + x) * 4 + channel)];
        return float(sum / double((x1 - x0) * (y1 - y0)));
    }
}

TEST_CASE("On OpenGL the HUD is drawn over the game view and a world canvas is hidden behind a wall", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    // The camera looks along +Z at a wall that covers the left half of the view (x < 0), two
    // units in front of the world canvas.
    const std::string scene = SceneText()
                                  .Box("[-2.5, 0, 0]", "[5, 10, 0.2]", "wall")
                                  .Camera("[0, 0, -6]", "[0, 0, 0]")
                                  .Build();
    draw_test::WriteTree(draw_test::GlSettings(160, 90), scene);
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    const tinystl::shared_ptr<Scene> current = SceneManager::GetCurrentScene();
    REQUIRE(current);

    // A green world canvas of 8 x 4 metres centred on the view, behind the wall's plane.
    tinystl::shared_ptr<GameObject> world = MakeObject("world");
    tinystl::shared_ptr<Transform> worldTransform = tinystl::make_shared<Transform>();
    worldTransform->SetPosition(ke::Vector3(0.0f, 0.0f, 2.0f));
    world->AddComponent(worldTransform);
    tinystl::shared_ptr<UICanvas3DPivot> pivot = tinystl::make_shared<UICanvas3DPivot>();
    pivot->size = ke::Vector2(8.0f, 4.0f);
    pivot->pixelsPerMeter = 10;
    world->AddComponent(pivot);
    world->AddComponent(tinystl::make_shared<UICanvas>());
    AddImage(MakeObject("world panel", world), Color(0.0f, 1.0f, 0.0f, 1.0f), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    current->AddGameObject(world);

    // A red HUD box of 30 x 20 pixels in the top-right corner and a text at the bottom left.
    tinystl::shared_ptr<GameObject> hud = MakeObject("hud");
    hud->AddComponent(tinystl::make_shared<UICanvas>());
    AddImage(MakeObject("hud box", hud), Color(1.0f, 0.0f, 0.0f, 1.0f), {1, 1}, {1, 1}, {-30, -20}, {0, 0});
    tinystl::shared_ptr<GameObject> label = MakeObject("hud text", hud);
    tinystl::shared_ptr<UITransform> labelTransform = tinystl::make_shared<UITransform>();
    labelTransform->pivotMax = ke::Vector2(0.5f, 0.3f);
    label->AddComponent(labelTransform);
    tinystl::shared_ptr<UIText> text = tinystl::make_shared<UIText>();
    text->text = "HUD 123";
    text->size = 18.0f;
    label->AddComponent(text);
    current->AddGameObject(hud);

    const Image frame = DrawFrame(running, 3);
    const float hudRed = MeanChannel(frame, 0, 134, 3, 157, 17);
    const float hudGreen = MeanChannel(frame, 1, 134, 3, 157, 17);
    const float visibleGreen = MeanChannel(frame, 1, 100, 35, 120, 55);
    const float hiddenGreen = MeanChannel(frame, 1, 40, 35, 60, 55);
    int textPixels = 0;
    for (int y = 63; y < 90; ++y)
        for (int x = 0; x < 80; ++x)
            textPixels += frame.Luma(x, y) > 150.0f ? 1 : 0;
    INFO("HUD box red " << hudRed << " green " << hudGreen << ", world canvas green " << visibleGreen << " visible, "
                        << hiddenGreen << " behind the wall, text pixels " << textPixels);
    CHECK(hudRed > 200.0f);
    CHECK(hudGreen < 60.0f);
    CHECK(visibleGreen > 200.0f);
    CHECK(hiddenGreen < 100.0f);
    CHECK(textPixels > 10);
}
