// Game UI layout and drawing: rectangles of nested transforms on screen canvases, scaled
// canvases and world-space canvases, canvas order, buttons and their colours, the contexts.
#include "UiTestSupport.h"

#include "KEngine/Dbg.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/Transform.h"
#include "KEngine/UI/UIDebugTextSystem.h"

#include "EngineTestSupport.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <kgfx/NoopCapture.h>
#include <kyaml/NodeRef.h>
#include <kyaml/Parse.h>
#include <kyaml/Tree.h>

#include <vector>

namespace
{
    // A world canvas is drawn only when the scene has a main camera, so tests that need one call
    // this before they create the engine. The test for the missing-camera warning leaves it out on
    // purpose.
    void AddCamera(const tinystl::shared_ptr<Scene>& scene)
    {
        tinystl::shared_ptr<GameObject> camera = MakeUiObject("camera");
        camera->AddComponent(tinystl::make_shared<Transform>());
        camera->AddComponent(tinystl::make_shared<Camera>());
        scene->AddGameObject(camera);
    }

    // With no UICanvas3DPivot beside it the canvas is a screen one. Its scale divides the view: at
    // 2, a 400 x 300 view measures 200 x 150 canvas units.
    tinystl::shared_ptr<GameObject> AddCanvas(const tinystl::shared_ptr<Scene>& scene, const char* tag, float scale = 1.0f)
    {
        tinystl::shared_ptr<GameObject> object = MakeUiObject(tag);
        tinystl::shared_ptr<UICanvas> canvas = tinystl::make_shared<UICanvas>();
        canvas->scale = scale;
        object->AddComponent(canvas);
        scene->AddGameObject(object);
        return object;
    }

    // The size is in metres; at the default 100 pixels per metre, {1, 1} makes a canvas of 100 x
    // 100 pixels. Without a Transform the pivot has no place in the world, and the canvas is
    // expected to count as a screen one.
    tinystl::shared_ptr<GameObject> AddWorldCanvas(const tinystl::shared_ptr<Scene>& scene, const char* tag, ke::Vector2 size,
                                                   bool withTransform = true)
    {
        tinystl::shared_ptr<GameObject> object = MakeUiObject(tag);
        if (withTransform)
            object->AddComponent(tinystl::make_shared<Transform>());
        tinystl::shared_ptr<UICanvas3DPivot> pivot = tinystl::make_shared<UICanvas3DPivot>();
        pivot->size = size;
        object->AddComponent(pivot);
        object->AddComponent(tinystl::make_shared<UICanvas>());
        scene->AddGameObject(object);
        return object;
    }

    // Expected edges in canvas units with y growing downwards, so top is the smaller y.
    struct RectCase
    {
        const char* tag;
        float left, top, right, bottom;
    };

    // Has to run after a draw, which fills in canvasSpaceRect. A missing transform ends the test,
    // while a wrong edge still lets the remaining edges be checked.
    void CheckRect(const UiEngine& ui, const RectCase& c)
    {
        const tinystl::shared_ptr<UITransform> transform = ui.Get<UITransform>(c.tag);
        REQUIRE(transform);
        INFO(c.tag);
        CHECK(transform->canvasSpaceRect.min.x == Approx(c.left));
        CHECK(transform->canvasSpaceRect.min.y == Approx(c.top));
        CHECK(transform->canvasSpaceRect.max.x == Approx(c.right));
        CHECK(transform->canvasSpaceRect.max.y == Approx(c.bottom));
    }

    // ImGui looks windows up in the current context only, so the given context is made current for
    // the search and the previous one is put back. The result is null until a window of that name
    // has been created there, and the context keeps owning it.
    ImGuiWindow* FindWindowIn(ImGuiContext* context, const char* name)
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(context);
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        ImGui::SetCurrentContext(previous);
        return window;
    }
}

// Anchors are fractions of the parent counted from its bottom-left corner. Offsets move the edges
// inwards, so a negative one pushes its edge outwards. The resulting rectangle is flipped to y
// down, which turns a height h above the bottom of a 300 unit canvas into 300 - h.
TEST_CASE("Screen canvases lay out anchored, offset and nested rectangles in canvas units, y down")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    tinystl::shared_ptr<GameObject> canvas = AddCanvas(scene, "canvas");
    // Both vertical anchors lie on the bottom edge; the -50 pushes the top edge up to 50 above it,
    // which is y 250 from the top.
    AddUiTransform(MakeUiObject("bottom strip", canvas), {0, 0}, {1, 0}, {0, 0}, {0, -50});
    // The anchors meet at (200, 150) and the negative offsets spread the edges 50 and 20 to either
    // side: x 150..250, y 130..170.
    AddUiTransform(MakeUiObject("centred", canvas), {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -20}, {-50, -20});
    tinystl::shared_ptr<GameObject> rightHalf = MakeUiObject("right half", canvas);
    AddUiTransform(rightHalf, {0.5f, 0}, {1, 1});
    // The parent spans x 200..400, so 10 inwards gives 210..390. Its upper half, 150..300 above
    // the bottom, shrinks to 160..290, which is y 10..140 from the top.
    AddUiTransform(MakeUiObject("inset top of right half", rightHalf), {0, 0.5f}, {1, 1}, {10, 10}, {10, 10});
    // An object without a transform passes its parent's rectangle on.
    tinystl::shared_ptr<GameObject> plain = MakeUiObject("plain", rightHalf);
    AddUiTransform(MakeUiObject("fills plain", plain), {0, 0}, {1, 1});

    // At scale 2 the centre of the view is (100, 75) in canvas units, hence x 50..150 and y
    // 55..95.
    tinystl::shared_ptr<GameObject> scaled = AddCanvas(scene, "scaled canvas", 2.0f);
    AddUiTransform(MakeUiObject("scaled centred", scaled), {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -20}, {-50, -20});

    // The engine runs on a copy of the scene, so the objects are finished before this line and
    // results are read through the engine by tag.
    UiEngine ui(scene, 400, 300);
    ui.Draw();
    for (const RectCase& c : {RectCase{"bottom strip", 0, 250, 400, 300}, RectCase{"centred", 150, 130, 250, 170},
                              RectCase{"right half", 200, 0, 400, 300},
                              RectCase{"inset top of right half", 210, 10, 390, 140},
                              RectCase{"fills plain", 200, 0, 400, 300},
                              RectCase{"scaled centred", 50, 55, 150, 95}})
        CheckRect(ui, c);
}

TEST_CASE("World canvases size their context by pixelsPerMeter, rounding half away from zero")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    AddCamera(scene);
    struct Case
    {
        float width;
        float contextWidth;
    };
    for (const Case c : {Case{1.234f, 123.0f}, Case{1.235f, 124.0f}, Case{1.0f, 100.0f}})
    {
        // The test body runs again from the top for each section, so a case starts with a fresh
        // scene holding a single world canvas. The names must differ for the sections to be told
        // apart.
        SECTION(std::to_string(c.width))
        {
            tinystl::shared_ptr<GameObject> world = AddWorldCanvas(scene, "world", {c.width, 1.0f});
            AddUiTransform(MakeUiObject("full", world), {0, 0}, {1, 1});
            UiEngine ui(scene, 400, 300);
            ui.Draw();
            // GetIO reads the current context, so the 3D one is made current for the checks. They
            // are CHECK and not REQUIRE, so a wrong value does not skip the restore below.
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(ui.Ui().imguiContext3D);
            CHECK(ImGui::GetIO().DisplaySize.x == c.contextWidth);
            CHECK(ImGui::GetIO().DisplaySize.y == 100.0f);
            CHECK(ImGui::GetIO().DisplayFramebufferScale.x == 100.0f);
            ImGui::SetCurrentContext(previous);
            // The layout uses the unrounded size.
            const tinystl::shared_ptr<UITransform> full = ui.Get<UITransform>("full");
            // For a width of 1.234 this is 123.4, where the context has 123.
            CHECK(full->canvasSpaceRect.max.x == Approx(c.width * 100.0f));
            CHECK(full->canvasSpaceRect.max.y == Approx(100.0f));
        }
    }
}

// Draws a world canvas and a screen canvas in the same frames, then reads the two views back from
// the no-op renderer's capture to check render state and the model matrix.
TEST_CASE("A world canvas puts its pivot pixel on its object and is drawn depth-tested into the 3D view")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    AddCamera(scene);
    tinystl::shared_ptr<GameObject> world = AddWorldCanvas(scene, "world", {1.0f, 1.0f});
    // A position with three different non-zero coordinates shows a swapped or dropped axis in the
    // matrix checks below.
    world->transform()->SetPosition(ke::Vector3(2.0f, 3.0f, 4.0f));
    tinystl::shared_ptr<GameObject> panel = MakeUiObject("panel", world);
    AddUiTransform(panel, {0, 0}, {1, 1});
    panel->AddComponent(tinystl::make_shared<UIImage>());
    // The text sits on a screen canvas, so view 20 has content of its own beside the world canvas
    // in view 21.
    tinystl::shared_ptr<GameObject> hud = MakeUiObject("hud", AddCanvas(scene, "screen"));
    tinystl::shared_ptr<UIText> text = tinystl::make_shared<UIText>();
    text->text = "HUD";
    hud->AddComponent(text);

    UiEngine ui(scene, 400, 300);
    // A texture made in code is no asset; the scene's copy gets it here.
    ui.Get<UIImage>("panel")->sprite.texture = tinystl::make_shared<Texture>();
    ui.Get<UIImage>("panel")->sprite.texture->handle =
        kgfx::createTexture2D(1, 1, false, 1, kgfx::TextureFormat::RGBA8, KGFX_TEXTURE_NONE, nullptr);
    // A new window shows from its second frame on.
    ui.Draw();
    ui.Draw();
    const kgfx::FrameCapture* capture = kgfx::getNoopCapture();
    REQUIRE(capture != nullptr);
    // The ids are those UiEngine::Draw hands to DrawTo: 20 for the screen, 21 for the 3D view.
    const kgfx::CapturedView* view3d = capture->findView(21);
    REQUIRE(view3d != nullptr);
    REQUIRE_FALSE(view3d->draws.empty());
    CHECK(view3d->mode == kgfx::ViewMode::Sequential);
    const kgfx::CapturedDraw& draw = view3d->draws.front();
    // Nearer scene geometry can hide the canvas, but the canvas writes no depth, so elements
    // overlapping in its plane are settled by the order they are drawn in.
    CHECK((draw.state & KGFX_STATE_DEPTH_TEST_MASK) == KGFX_STATE_DEPTH_TEST_LEQUAL);
    CHECK((draw.state & KGFX_STATE_WRITE_Z) == 0);
    // Canvas pixel (50, 50), the pivot, lands on the object; one pixel is 1 cm, y down the object's -Y.
    const ke::Matrix4 model(draw.model);
    // The 1 m canvas is 100 pixels wide and high, so a pivot of 0.5 is pixel 50 on both axes, and
    // the matrix has to take it to (2, 3, 4).
    const ke::Vector3 pivotPixel = model * ke::Vector3(50.0f, 50.0f, 0.0f);
    CHECK(pivotPixel.x == Approx(2.0f));
    CHECK(pivotPixel.y == Approx(3.0f));
    CHECK(pivotPixel.z == Approx(4.0f));
    // Ten pixels further down is 0.1 m lower: 3 - 0.1 = 2.9.
    const ke::Vector3 below = model * ke::Vector3(50.0f, 60.0f, 0.0f);
    CHECK(below.y == Approx(2.9f));

    const kgfx::CapturedView* screen = capture->findView(20);
    REQUIRE(screen != nullptr);
    CHECK(screen->mode == kgfx::ViewMode::Sequential);
}

TEST_CASE("Canvases draw screen ones first in enabling order, a pivot without a transform is a screen canvas")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    AddCamera(scene);
    // Added before the screen canvases yet expected last, so the order of adding alone cannot
    // satisfy the check.
    AddWorldCanvas(scene, "world", {1, 1});
    AddCanvas(scene, "first");
    // Has the pivot component but no Transform, so it takes its turn among the screen canvases,
    // between "first" and "second".
    AddWorldCanvas(scene, "pivot only", {1, 1}, false);
    AddCanvas(scene, "second");
    UiEngine ui(scene, 400, 300);
    // Repeated frames show that sorting the list again keeps the order. Comparing the whole list
    // also catches a canvas that is lost or entered twice.
    for (int frame = 0; frame < 3; ++frame)
    {
        ui.Draw();
        std::vector<std::string> order;
        for (const UICanvas* canvas : ui.Ui().canvases)
            order.push_back(canvas->gameObject()->tag.c_str());
        CHECK(order == std::vector<std::string>{"first", "pivot only", "second", "world"});
    }
}

TEST_CASE("A world canvas without a main camera is skipped with one warning")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    tinystl::shared_ptr<GameObject> world = AddWorldCanvas(scene, "world", {1, 1});
    AddUiTransform(MakeUiObject("full", world), {0, 0}, {1, 1});
    AddUiTransform(MakeUiObject("screen child", AddCanvas(scene, "screen")), {0, 0}, {1, 1});
    UiEngine ui(scene, 400, 300);
    // Capturing starts after the engine is up, so only lines logged from here on are counted.
    LogCapture log;
    ui.Draw();
    ui.Draw();
    // Two draws skip the canvas twice but may log the line only once.
    CHECK(std::count(log.lines.begin(), log.lines.end(),
                     std::string("A world-space UI canvas is not drawn: the current scene has no main camera")) == 1);
    // The skipped canvas is not laid out either, so its child keeps the zero rectangle, while the
    // screen canvas in the same scene still gets the full 400 units.
    CHECK(ui.Get<UITransform>("full")->canvasSpaceRect.max.x == 0.0f);
    CHECK(ui.Get<UITransform>("screen child")->canvasSpaceRect.max.x == 400.0f);
}

TEST_CASE("A click released over a button reaches its handler once and the button's image shows its state")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    tinystl::shared_ptr<GameObject> canvas = AddCanvas(scene, "canvas");
    tinystl::shared_ptr<GameObject> buttonObject = MakeUiObject("button", canvas);
    // 100 x 40 pixels, 50 from the left and 30 from the bottom of a 400 x 300 view: y 230..270.
    AddUiTransform(buttonObject, {0, 0}, {0, 0}, {50, 30}, {-150, -70});
    buttonObject->AddComponent(tinystl::make_shared<UIButton>());
    tinystl::shared_ptr<UIImage> image = tinystl::make_shared<UIImage>();
    buttonObject->AddComponent(image);
    buttonObject->AddComponent(tinystl::make_shared<UISimpleButtonColors>());
    UiEngine ui(scene, 400, 300);
    // The handler has to go on the engine's copy of the button; the component created above
    // belongs to the scene that was passed in.
    const tinystl::shared_ptr<UIButton> button = ui.Get<UIButton>("button");
    int clicks = 0;
    button->onClick.Subscribe([&clicks] { ++clicks; });

    // One row of the script: the mouse to set, then the isPressed value and the red tint expected
    // after the step.
    struct Frame
    {
        float x, y;
        bool down;
        bool pressed;
        float tint;
    };
    // Each row: a rendered frame with that mouse, then one fixed step.
    const std::vector<Frame> frames = {
        {10, 10, false, false, 0.8f},    // outside
        {100, 250, false, false, 1.0f},  // hovered
        {100, 250, true, false, 0.6f},   // held
        {100, 250, false, true, 0.6f},   // released over it: pressed
        {100, 250, false, false, 1.0f},
        {10, 10, true, false, 0.8f},     // down outside, moved over and released: no click, and
        {100, 250, false, false, 0.8f},  // no hover while the press elsewhere is still active
        {100, 250, false, false, 1.0f},
    };
    int expectedClicks = 0;
    // The order matters: the draw sees the mouse set just before it, and the step then runs the
    // component updates that the checks look at. The release row shows both sides: isPressed is
    // true and the tint is still the held 0.6, and one row later it is back to the hovered 1.0.
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const Frame& f = frames[i];
        INFO("frame " << i);
        ui.SetMouse(f.x, f.y, f.down);
        ui.Draw();
        ui.Step();
        // Comparing a running total in each row catches a click that comes early, late or twice,
        // which a check at the end alone could miss.
        expectedClicks += f.pressed ? 1 : 0;
        CHECK(button->isPressed == f.pressed);
        CHECK(clicks == expectedClicks);
        CHECK(ui.Get<UIImage>("button")->tint.r == Approx(f.tint));
    }
    // Guards the table itself: exactly one of its rows is a press.
    CHECK(clicks == 1);
}

TEST_CASE("Game code pushing the screen context starts its frame once and pops restore the context before the first push")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    UiEngine ui(scene, 400, 300);
    UISystemImpl& system = ui.Ui();
    // The test checks that this very context comes back, which would say little if there were
    // none, so a null one ends the test.
    ImGuiContext* before = ImGui::GetCurrentContext();
    REQUIRE(before != nullptr);
    ui.Draw();
    // Taken after a complete draw, so the pushes below belong to the next frame. The later draw
    // has to go on with that frame: the count ends at one more, not two.
    const int frameCount = system.imguiContext->FrameCount;
    system.PushGameImGuiContext();
    system.PushGameImGuiContext();
    CHECK(ImGui::GetCurrentContext() == system.imguiContext);
    // The first pop only undoes the inner push, so the screen context stays current until the
    // second.
    system.PopGameImGuiContext();
    CHECK(ImGui::GetCurrentContext() == system.imguiContext);
    system.PopGameImGuiContext();
    CHECK(ImGui::GetCurrentContext() == before);
    // A pop without a push changes nothing.
    system.PopGameImGuiContext();
    // A count that fell below 0 would put later pushes and pops out of step.
    CHECK(system.imguiContextPushedCount == 0);
    CHECK(ImGui::GetCurrentContext() == before);
    ui.Draw();
    CHECK(system.imguiContext->FrameCount == frameCount + 1);
    CHECK(ImGui::GetCurrentContext() == before);
}

TEST_CASE("The debug text overlay is drawn in the screen UI context when there are lines")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    UiEngine ui(scene, 400, 300);
    // The debug text system is reached through a global getter and not through this scene, so
    // lines left by earlier tests are cleared from both lists first.
    UIDebugTextSystemImpl& debugText = static_cast<UIDebugTextSystemImpl&>(*UIDebugTextSystem::Get());
    debugText.strings.clear();
    debugText.stringsRender.clear();
    ui.Draw();
    // This has to come before any line is drawn, since ImGui keeps a window once it has been
    // created and the lookup would find it from then on.
    CHECK(FindWindowIn(ui.Ui().imguiContext, UIDebugTextSystemImpl::windowName) == nullptr);
    Dbg::Text("hud line");
    ui.Draw();
    ImGuiWindow* overlay = FindWindowIn(ui.Ui().imguiContext, UIDebugTextSystemImpl::windowName);
    REQUIRE(overlay != nullptr);
    CHECK(overlay->Pos.x == 0.0f);
    CHECK(overlay->Pos.y == 0.0f);
}

// Only two fields are in the YAML, so the others show that loading leaves defaults alone. The
// stored 1 has to arrive as Center.
TEST_CASE("UI components load with their defaults and stored alignments read by value")
{
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, "horizontalAlign: 1\ntext: hello\n"));
    UIText text;
    UIText::TypeOf()->Deserialize(SerializationContext(tree.Root()), &text);
    CHECK(text.horizontalAlign == TextAlignHorizontal::Center);
    CHECK(text.verticalAlign == TextAlignVertical::Baseline);
    CHECK(text.size == 18.0f);
    CHECK(text.color.r == 1.0f);
    CHECK(text.text == ke::string("hello"));
    CHECK(AlignmentFactor(TextAlignVertical::Baseline) == 1.0f);

    const UISimpleButtonColors colors;
    CHECK(colors.defaultTint.r == Approx(0.8f));
    CHECK(colors.heldTint.r == Approx(0.6f));
    // The world canvas tests rely on these defaults when they expect 100 pixels per metre and a
    // pivot at pixel 50.
    const UICanvas3DPivot pivot;
    CHECK(pivot.pixelsPerMeter == 100);
    CHECK(pivot.pivot.x == 0.5f);
}

// The image shows half the width and the full height of a square texture, so its ratio is 0.5 to
// 1. In the 200 x 100 element that fits as 50 x 100, centred at x (200 - 50) / 2 = 75 up to 125,
// with y 200..300.
TEST_CASE("An image keeping its aspect ratio is fitted and centred by its UV extents, a gizmo request outlines once")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    tinystl::shared_ptr<GameObject> element = MakeUiObject("element", AddCanvas(scene, "canvas"));
    // 200 x 100 units at the bottom-left corner of a 400 x 300 view.
    AddUiTransform(element, {0, 0}, {0, 0}, {0, 0}, {-200, -100});
    element->AddComponent(tinystl::make_shared<UIImage>());
    UiEngine ui(scene, 400, 300);
    const tinystl::shared_ptr<UIImage> image = ui.Get<UIImage>("element");
    image->keepAspectRatio = true;
    image->sprite.uvMin = ke::Vector2(0.0f, 0.0f);
    image->sprite.uvMax = ke::Vector2(0.5f, 1.0f);
    image->sprite.texture = tinystl::make_shared<Texture>();
    // One texel each way keeps the texture's own ratio at 1, so the UV extents alone decide the
    // shape.
    image->sprite.texture->handle = kgfx::createTexture2D(1, 1, false, 1, kgfx::TextureFormat::RGBA8, KGFX_TEXTURE_NONE, nullptr);
    // The outline is a white frame of four thin quads beside the image's one.
    const auto vertexCount = [&ui] {
        const ImGuiWindow* window = FindWindowIn(ui.Ui().imguiContext, UISystemImpl::fullScreenWindowName);
        REQUIRE(window != nullptr);
        return window->DrawList->VtxBuffer.Size;
    };
    ui.Draw();
    // The baseline for the outline checks; the count is that of the last draw, so it is read again
    // after each one.
    const int imageOnly = vertexCount();
    // The call only leaves a request. The next draw adds the outline and clears the flag, and the
    // draw after that has to be back at the baseline.
    ui.Get<UITransform>("element")->OnDrawGizmos();
    ui.Draw();
    CHECK(vertexCount() > imageOnly);
    CHECK_FALSE(ui.Get<UITransform>("element")->needToDrawGizmos);
    ui.Draw();
    CHECK(vertexCount() == imageOnly);

    const ImGuiWindow* window = FindWindowIn(ui.Ui().imguiContext, UISystemImpl::fullScreenWindowName);
    const ImDrawList& list = *window->DrawList;
    bool foundMin = false;
    bool foundMax = false;
    for (const ImDrawVert& vertex : list.VtxBuffer)
    {
        // UV and position must match on the same vertex, so a corner at the right place with the
        // wrong part of the texture does not count. The numbers are exact in a float, which allows
        // == here.
        if (vertex.uv.x == 0.0f && vertex.uv.y == 0.0f && vertex.pos.x == 75.0f && vertex.pos.y == 200.0f)
            foundMin = true;
        if (vertex.uv.x == 0.5f && vertex.uv.y == 1.0f && vertex.pos.x == 125.0f && vertex.pos.y == 300.0f)
            foundMax = true;
    }
    CHECK(foundMin);
    CHECK(foundMax);
}

TEST_CASE("Canvases with a scale or pixelsPerMeter not above 0 are skipped with one warning, huge ones are clamped")
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    AddCamera(scene);
    AddUiTransform(MakeUiObject("in zero scale", AddCanvas(scene, "zero scale", 0.0f)), {0, 0}, {1, 1});
    tinystl::shared_ptr<GameObject> zeroPpm = AddWorldCanvas(scene, "zero ppm", {1, 1});
    zeroPpm->GetComponent<UICanvas3DPivot>()->pixelsPerMeter = 0;
    // 1e30 m at 100 pixels per metre is 1e32 pixels, far beyond an int, and the height is negative
    // as well. The draws have to get through this and still lay out the valid canvas.
    AddWorldCanvas(scene, "huge", {1e30f, -1e30f});
    AddUiTransform(MakeUiObject("in valid", AddCanvas(scene, "valid")), {0, 0}, {1, 1});
    UiEngine ui(scene, 400, 300);
    LogCapture log;
    ui.Draw();
    ui.Draw();
    int warnings = 0;
    for (const std::string& line : log.lines)
        warnings += line.find("is not drawn: its scale") != std::string::npos ? 1 : 0;
    // Two bad canvases over two draws give four occasions to warn, and together they may log one
    // line.
    CHECK(warnings == 1);
    CHECK(ui.Get<UITransform>("in zero scale")->canvasSpaceRect.max.x == 0.0f);
    CHECK(ui.Get<UITransform>("in valid")->canvasSpaceRect.max.x == 400.0f);
}
