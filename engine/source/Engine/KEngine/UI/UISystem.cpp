/*
 * Draws a scene's UI canvases through two Dear ImGui contexts, one for the screen and one for
 * canvases in the world. DrawTo opens the screen context, draws the debug text and then the
 * canvases; DrawCanvas wraps a world canvas in the second context, and DrawRecursive walks the
 * object tree, turning anchors into rectangles. BeginImguiContext and EndImGuiContext must pair
 * up, as they push and pop four parallel stacks. Game code can enter the screen context earlier
 * through PushGameImGuiContext; imguiGameContextClear tells whether that context still needs its
 * NewFrame.
 */
#include "KEngine/UI/UISystem.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <imgui_internal.h>
#include <kgfx/ImguiRenderer.h>
#include <kgfx/kgfx.h>
#include "KEngine/GameObject.h"
#include "KEngine/Input/SceneInput.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/GameplayRenderData.h"
#include "KEngine/Render/Graphics.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"
#include "KEngine/UI/UIComponents.h"
#include "KEngine/UI/UIDebugTextSystem.h"

namespace
{
    constexpr unsigned short debugUiViewId = 255;
    constexpr float fixedDeltaTime = 1.0f / 60.0f;
    // A white texture with alpha blending: the renderer draws an invalid handle white.
    constexpr uintptr_t outlineTextureId = 0x1ffff;
    constexpr uintptr_t alphaBlendFlag = 0x10000;

    constexpr ImGuiWindowFlags fullScreenWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                                       ImGuiWindowFlags_NoBackground |
                                                       ImGuiWindowFlags_NoBringToFrontOnFocus;

    // The largest side of a context; the views it renders to have 16-bit rectangles.
    constexpr float maxContextSide = 65535.0f;

    // Half away from zero, within what a context side can be.
    int RoundToInt(float value)
    {
        // Converting a float that int cannot hold is undefined, so NaN and infinities become 0 and
        // the rest is clamped first. 2.5 gives 3 and -2.5 gives -3.
        value = std::isfinite(value) ? std::min(std::max(value, -maxContextSide), maxContextSide) : 0.0f;
        return int(value >= 0.0f ? value + 0.5f : value - 0.5f);
    }

    ImVec2 Scaled(float x, float y, float scale)
    {
        return ImVec2(x * scale, y * scale);
    }

    ImVec4 ToImVec4(const Color& color)
    {
        return ImVec4(color.r, color.g, color.b, color.a);
    }

    // SDL2 reports no display scale of a window of its own.
    float WindowDisplayScale()
    {
        return 1.0f;
    }

    // The top-left corner of the game view in the window, as gameplay sees it this step.
    ke::Vector2 GameViewTopLeft(const tinystl::shared_ptr<Scene>& scene)
    {
        const GameplayRenderData* data = SceneSystem<GameplayRenderData>::Get(scene);
        if (!data)
            return ke::Vector2(0.0f, 0.0f);
        const RectInt rect = data->GetWindowRect();
        return ke::Vector2(float(rect.min.x), float(rect.min.y));
    }

    ImGuiContext* CreateGameContext(ImFontAtlas* sharedAtlas)
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGuiContext* context = ImGui::CreateContext(sharedAtlas);
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        // Game code may start a frame before the first DrawTo sets the real size.
        io.DisplaySize = ImVec2(1.0f, 1.0f);
        io.DeltaTime = fixedDeltaTime;
        // No keyboard reaches these contexts; without a shared atlas the context builds its own.
        if (sharedAtlas == nullptr)
        {
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            // Asking for the pixels is what builds the atlas, which NewFrame requires; the
            // returned values are not used.
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
        // The context that was current comes back, so the debug UI is not disturbed by the
        // creation of a game context.
        ImGui::SetCurrentContext(previous);
        return context;
    }

    struct ImageRect
    {
        float left, top, right, bottom;
    };

    // The largest rectangle of the UV extents' ratio inside `rect`, centred on it.
    ImageRect FitKeepingAspect(const ImageRect& rect, const ke::Vector2& uvMin, const ke::Vector2& uvMax)
    {
        // Absolute values let a mirrored sprite fit as well, and the floor of 0.0001 keeps an
        // empty UV extent from causing a division by zero.
        const float du = std::max(std::fabs(uvMax.x - uvMin.x), 0.0001f);
        const float dv = std::max(std::fabs(uvMax.y - uvMin.y), 0.0001f);
        const float w = rect.right - rect.left;
        const float h = rect.bottom - rect.top;
        float fitW = w;
        float fitH = w / du * dv;
        // The full width is tried first. In a 200 by 100 rectangle with equal extents the height
        // would come to 200, more than the 100 available, so the height is kept and the width
        // becomes 100, leaving 50 free on either side.
        if (w * dv / du > h)
        {
            fitH = h;
            fitW = h / dv * du;
        }
        const float centreX = (rect.left + rect.right) * 0.5f;
        const float centreY = (rect.top + rect.bottom) * 0.5f;
        return ImageRect{centreX - fitW * 0.5f, centreY - fitH * 0.5f, centreX + fitW * 0.5f, centreY + fitH * 0.5f};
    }

    void DrawOutline(const ImageRect& r, float uiScale)
    {
        // The image itself is fully transparent and only its border shows. Dear ImGui places that
        // border one pixel outside the image, so the cursor starts one pixel further up and left.
        ImGui::SetCursorPos(ImVec2(r.left * uiScale - 1.0f, r.top * uiScale - 1.0f));
        ImGui::Image(reinterpret_cast<ImTextureID>(outlineTextureId), Scaled(r.right - r.left, r.bottom - r.top, uiScale),
                     ImVec2(0.0f, 0.0f), ImVec2(0.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    }

    void RunButtonBehaviour(UIButton& button, const ImageRect& r, float uiScale)
    {
        bool hovered = button.isHoveredInternal;
        bool held = button.isHeldInternal;
        // The address of the component serves as the id: it is distinct for each live button and
        // stays the same from frame to frame, which Dear ImGui needs to match a release with its
        // press.
        const ImGuiID id = ImGui::GetID(&button);
        ImGui::KeepAliveID(id);
        const ImRect bounds(Scaled(r.left, r.top, uiScale), Scaled(r.right, r.bottom, uiScale));
        const bool pressed = ImGui::ButtonBehavior(bounds, id, &hovered, &held, 0);
        // Several rendered frames can fall between two fixed updates, so results are accumulated:
        // a click in the first of three frames is still set when UIButton::Update reads and clears
        // the flags.
        button.isPressedInternal = button.isPressedInternal || pressed;
        button.isHoveredInternal = button.isHoveredInternal || hovered;
        button.isHeldInternal = button.isHeldInternal || held;
    }

    // The text is text.size pixels high whatever the canvas scale: the font is scaled for the call.
    void DrawText(const UIText& text, const ImageRect& r, float uiScale)
    {
        ImFont* font = ImGui::GetFont();
        if (font == nullptr || font->FontSize <= 0.0f)
            return;
        const float previousScale = font->Scale;
        // PushFont reads the scale of the font into the context, so the scale must be set before
        // it. A text size of 18 with a font of 12 pixels gives 1.5.
        font->Scale = text.size / font->FontSize;
        ImGui::PushFont(font);
        ImGui::PushStyleColor(ImGuiCol_Text, ToImVec4(text.color));
        const ImVec2 min = Scaled(r.left, r.top, uiScale);
        const ImVec2 max = Scaled(r.right, r.bottom, uiScale);
        const ImRect clip(min, max);
        const char* begin = text.text.c_str();
        ImGui::RenderTextClipped(min, max, begin, begin + text.text.size(), nullptr,
                                 ImVec2(AlignmentFactor(text.horizontalAlign), AlignmentFactor(text.verticalAlign)), &clip);
        ImGui::PopStyleColor();
        ImGui::PopFont();
        // The font may belong to an atlas shared with other contexts, so its scale must be put
        // back.
        font->Scale = previousScale;
    }

    void DrawImage(const UIImage& image, ImageRect r, float uiScale)
    {
        const tinystl::shared_ptr<Texture>& texture = image.sprite.GetTexture();
        // An image without a texture draws nothing, but the children of its object are still
        // visited.
        if (!texture)
            return;
        const ke::Vector2 uvMin = image.sprite.GetUVMin();
        const ke::Vector2 uvMax = image.sprite.GetUVMax();
        if (image.keepAspectRatio)
            r = FitKeepingAspect(r, uvMin, uvMax);
        ImGui::SetCursorPos(Scaled(r.left, r.top, uiScale));
        // The renderer's texture id carries the handle in the low 16 bits and the blend flag just
        // above them: handle 5 becomes 0x10005.
        const uintptr_t id = uintptr_t(texture->handle.idx) | alphaBlendFlag;
        ImGui::Image(reinterpret_cast<ImTextureID>(id), Scaled(r.right - r.left, r.bottom - r.top, uiScale),
                     ImVec2(uvMin.x, uvMin.y), ImVec2(uvMax.x, uvMax.y), ToImVec4(image.tint), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

static SceneSystemRegistrator<UISystem, UISystemImpl> uiSystemRegistrator("UISystem");
static TypeRegistrator uiSystemTypeRegistrator(UISystem::TypeOf());

ReflectedTypeBase* UISystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<UISystem>(staticType, "UISystem", [](ReflectedTypeBase*) {});
}

UISystemImpl::~UISystemImpl()
{
    DestroyContexts();
}

bool UISystemImpl::Init()
{
    ImGuiContext* current = ImGui::GetCurrentContext();
    // When a context is current, both game contexts borrow its font atlas. The atlas still belongs
    // to that context, which therefore has to outlive these two; with no current context each one
    // builds its own.
    ImFontAtlas* sharedAtlas = current != nullptr ? ImGui::GetIO().Fonts : nullptr;
    imguiContext = CreateGameContext(sharedAtlas);
    imguiContext3D = CreateGameContext(sharedAtlas);
    return true;
}

void UISystemImpl::Term()
{
    DestroyContexts();
}

void UISystemImpl::DestroyContexts()
{
    // Runs from Term and again from the destructor; the pointers nulled in the loop make the
    // second run harmless. The context current on entry is restored, unless it was one of the two
    // destroyed, in which case none is current afterwards.
    ImGuiContext* current = ImGui::GetCurrentContext();
    for (ImGuiContext** context : {&imguiContext, &imguiContext3D})
    {
        if (*context == nullptr)
            continue;
        ImGui::DestroyContext(*context);
        if (current == *context)
            current = nullptr;
        *context = nullptr;
    }
    ImGui::SetCurrentContext(current);
}

bool UISystemImpl::IsCanvas3D(const UICanvas& canvas)
{
    const tinystl::shared_ptr<GameObject> owner = canvas.gameObject();
    // Both components are needed, the same condition by which DrawCanvas decides whether to open
    // the world context.
    return owner && owner->GetComponent<UICanvas3DPivot>() && owner->transform();
}

void UISystemImpl::AddCanvas(UICanvas* canvas)
{
    canvases.push_back(canvas);
}

void UISystemImpl::RemoveCanvas(UICanvas* canvas)
{
    const auto found = std::find(canvases.begin(), canvases.end(), canvas);
    if (found != canvases.end())
        canvases.erase(found);
}

void UISystemImpl::DrawTo(int viewId, int viewId3d)
{
    if (imguiContext == nullptr || imguiContext3D == nullptr)
        return;
    // Blended UI has to be drawn in the order it was submitted, so neither view may sort its
    // draws.
    kgfx::setViewMode(kgfx::ViewId(viewId), kgfx::ViewMode::Sequential);
    kgfx::setViewMode(kgfx::ViewId(viewId3d), kgfx::ViewMode::Sequential);
    const float displayScale = WindowDisplayScale();
    const ke::Vector2Int gameViewSize = Graphics::GetGameViewSize();

    // NewFrame is skipped when PushGameImGuiContext has already started this frame, so that the
    // widgets game code added since then are kept.
    BeginImguiContext((unsigned short)viewId, gameViewSize.x, gameViewSize.y, nullptr, ke::Vector2(0.0f, 0.0f),
                      displayScale, imguiGameContextClear);
    // EndImGuiContext below closes this frame, so whoever uses the screen context next, game code
    // or DrawTo, must start a new one.
    imguiGameContextClear = true;
    drawDebugWindow((unsigned short)viewId);

    // Screen canvases first; the order among canvases of one kind stays the enabling order.
    std::stable_partition(canvases.begin(), canvases.end(), [](const UICanvas* canvas) { return !IsCanvas3D(*canvas); });
    const ke::vector<UICanvas*> drawn = canvases;
    for (UICanvas* canvas : drawn)
        DrawCanvas(*canvas, ke::Vector2(float(gameViewSize.x), float(gameViewSize.y)), viewId3d);

    EndImGuiContext();
}

void UISystemImpl::DrawCanvas(UICanvas& canvas, const ke::Vector2& screenArea, int viewId3d)
{
    const tinystl::shared_ptr<GameObject> owner = canvas.gameObject();
    // The owner is tested first because IsDrawable dereferences it.
    if (!owner || !IsDrawable(canvas))
        return;
    const tinystl::shared_ptr<UICanvas3DPivot> pivot = owner->GetComponent<UICanvas3DPivot>();
    const tinystl::shared_ptr<Transform> transform = owner->transform();
    ke::Vector2 area = screenArea;
    const bool is3d = pivot && transform;
    if (is3d)
    {
        // Without a main camera there is no view to place the canvas in; it waits for one.
        if (!Camera::GetMain(SceneManager::GetCurrentScene()))
        {
            if (!reportedCanvasWithoutCamera)
                Log(LogLevel::Warning, "A world-space UI canvas is not drawn: the current scene has no main camera");
            reportedCanvasWithoutCamera = true;
            return;
        }
        const float ppm = float(pivot->pixelsPerMeter);
        // From metres to pixels: a size of 2 by 1 at 100 pixels per metre gives an area of 200 by
        // 100. With a canvas scale of 2 the root rectangle below is then 100 by 50 canvas units.
        area = ke::Vector2(pivot->size.x * ppm, pivot->size.y * ppm);
        BeginImguiContext((unsigned short)viewId3d, RoundToInt(area.x), RoundToInt(area.y), transform.get(), pivot->pivot,
                          ppm, true);
    }
    const float s = canvas.scale;
    DrawRecursive(owner, ke::Vector2(0.0f, 0.0f), ke::Vector2(area.x / s, area.y / s), area.y / s, s);
    if (is3d)
        EndImGuiContext();
}

bool UISystemImpl::IsDrawable(const UICanvas& canvas)
{
    const tinystl::shared_ptr<GameObject> owner = canvas.gameObject();
    const tinystl::shared_ptr<UICanvas3DPivot> pivot = owner->GetComponent<UICanvas3DPivot>();
    // The scale and pixelsPerMeter are both used as divisors later, so zero, negative and
    // non-finite scales are refused here, before any context is opened.
    const bool scaleValid = std::isfinite(canvas.scale) && canvas.scale > 0.0f;
    const bool pivotValid = !pivot || pivot->pixelsPerMeter > 0;
    if (scaleValid && pivotValid)
        return true;
    if (!reportedInvalidCanvas)
        Log(LogLevel::Warning, "UI canvas '%s' is not drawn: its scale (%g) and pixelsPerMeter must be above 0",
            owner->GetDbgName().c_str(), double(canvas.scale));
    // One flag serves all canvases: after the first report, further invalid canvases are skipped
    // without a message.
    reportedInvalidCanvas = true;
    return false;
}

void UISystemImpl::FeedMouse()
{
    const tinystl::shared_ptr<Scene> owner = GetScene();
    const SceneInput* input = owner ? SceneSystem<SceneInput>::Get(owner) : nullptr;
    if (input == nullptr)
        return;
    const ke::Vector2 topLeft = GameViewTopLeft(owner);
    const ke::Vector2 mouse = input->GetMousePosition();
    ImGuiIO& io = ImGui::GetIO();
    // From window to game view coordinates: with the view's corner at (100, 50), a mouse at (500,
    // 300) becomes (400, 250).
    io.MousePos = ImVec2(mouse.x - topLeft.x, mouse.y - topLeft.y);
    io.MouseDown[0] = input->GetMouseButton(0);
    io.MouseDown[1] = input->GetMouseButton(1);
}

bool UISystemImpl::SetCameraOfView(unsigned short viewId)
{
    const tinystl::shared_ptr<Camera> camera = Camera::GetMain(SceneManager::GetCurrentScene());
    // With no main camera the view keeps the transform it had; DrawCanvas checks for a camera
    // before it opens a world context.
    if (!camera)
        return false;
    kgfx::setViewTransform(kgfx::ViewId(viewId), &camera->GetViewMatrix(), &camera->GetProjectionMatrix());
    return true;
}

bool UISystemImpl::BeginImguiContext(unsigned short viewId, int width, int height, Transform* transform,
                                     ke::Vector2 pivot3d, float uiScale, bool callNewFrame)
{
    imguiContextIs3d.push_back(transform != nullptr);
    imguiContextOriginal.push_back(ImGui::GetCurrentContext());
    // The stack has just grown, so a size of 1 means the outermost context, whose end hands the
    // renderer back to the debug UI's view. A nested one saves the view of the context around it,
    // which must happen before imguiCurrentViewId is overwritten.
    imguiContextOriginalViewId.push_back(imguiContextOriginal.size() == 1 ? int(debugUiViewId) : imguiCurrentViewId);
    imguiCurrentViewId = viewId;
    // The outermost level uses the screen context and a nested level the world context, so a
    // canvas can be drawn in the world while the screen frame is still open.
    ImGui::SetCurrentContext(imguiContextOriginalViewId.size() == 1 ? imguiContext : imguiContext3D);

    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = fixedDeltaTime;
    io.DisplayFramebufferScale = ImVec2(uiScale, uiScale);
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(float(std::max(width, 1)), float(std::max(height, 1)));
    FeedMouse();

    if (transform != nullptr)
    {
        SetCameraOfView(viewId);
        const ke::Matrix4 m = transform->GetInterpolatedRenderMatrix(float(Time::getRenderInterpolationFactor()));
        const ke::Vector3 s = m.ScaleVector3D();
        const ke::Matrix3 r = Transform::RotationOf(m).ToMatrix();
        const float w = float(width) / uiScale;
        const float h = float(height) / uiScale;
        // Here uiScale is pixels per metre, so w and h are metres. For 200 by 100 pixels at 100
        // per metre, unit scale and a centred pivot, the offset is (1, -0.5) before rotation.
        // Subtracting it puts pixel (0, 0) at (-1, 0.5) from the object and pixel (100, 50)
        // exactly on it. The y scale below is negative because Dear ImGui's y runs down and the
        // world's runs up.
        const ke::Vector3 pivotOffset = r * ke::Vector3(pivot3d.x * w * s.x, -pivot3d.y * h * s.y, 0.0f);
        const ke::Vector4& t = m.GetColumn(3);
        const ke::Vector3 translation(t.x - pivotOffset.x, t.y - pivotOffset.y, t.z - pivotOffset.z);
        imguiContextTransformMatrix.push_back(
            ke::Matrix4::Transform(translation, r, ke::Vector3(s.x / uiScale, -s.y / uiScale, s.z / uiScale)));
    }
    else
        imguiContextTransformMatrix.push_back(ke::Matrix4::Identity());

    // NewFrame takes the display size, time step and mouse from the io fields, so they are filled
    // in above.
    if (callNewFrame)
        ImGui::NewFrame();
    imguiSetViewId(kgfx::ViewId(viewId));
    // With the window at the origin, window coordinates equal context coordinates. The button and
    // text code relies on this, as it passes its bounds without adding a window position.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize, ImGuiCond_Always);
    return ImGui::Begin(fullScreenWindowName, nullptr, fullScreenWindowFlags);
}

void UISystemImpl::EndImGuiContext()
{
    // An end without a matching begin does nothing.
    if (imguiContextOriginal.empty())
        return;
    ImGui::End();
    // The matrix is passed by address from the top of its stack, so the frame is submitted before
    // anything is popped.
    imguiEndFrame(!imguiContextIs3d.back(), &imguiContextTransformMatrix.back()(0));
    imguiCurrentViewId = imguiContextOriginalViewId.back();
    imguiSetViewId(kgfx::ViewId(imguiCurrentViewId));
    ImGui::SetCurrentContext(imguiContextOriginal.back());
    imguiContextIs3d.pop_back();
    imguiContextOriginal.pop_back();
    imguiContextOriginalViewId.pop_back();
    imguiContextTransformMatrix.pop_back();
}

void UISystemImpl::DrawRecursive(const tinystl::shared_ptr<GameObject>& gameObject, const ke::Vector2& parentRectMin,
                                 const ke::Vector2& parentRectMax, float screenSizeY, float uiScale)
{
    if (!gameObject)
        return;
    // An object without a UITransform takes its parent's rectangle and passes it on unchanged.
    ke::Vector2 rectMin = parentRectMin;
    ke::Vector2 rectMax = parentRectMax;
    const tinystl::shared_ptr<UITransform> uiTransform = gameObject->GetComponent<UITransform>();
    if (uiTransform)
    {
        const UITransform& t = *uiTransform;
        const float w = parentRectMax.x - parentRectMin.x;
        const float h = parentRectMax.y - parentRectMin.y;
        // In a parent from (0, 0) to (100, 50), pivotMin (0.5, 0) with offsetMin (10, 5) gives the
        // corner (60, 5), and pivotMax (1, 1) with offsetMax (10, 20) gives (90, 30). A positive
        // offset moves either corner inwards.
        rectMin = ke::Vector2(parentRectMin.x + w * t.pivotMin.x + t.offsetMin.x, parentRectMin.y + h * t.pivotMin.y + t.offsetMin.y);
        rectMax = ke::Vector2(parentRectMin.x + w * t.pivotMax.x - t.offsetMax.x, parentRectMin.y + h * t.pivotMax.y - t.offsetMax.y);
    }
    // Flips y up into Dear ImGui's y down, which swaps the roles of the corners: with a
    // screenSizeY of 50, y from 5 to 30 becomes top 20 and bottom 45.
    const ImageRect flipped{rectMin.x, screenSizeY - rectMax.y, rectMax.x, screenSizeY - rectMin.y};
    if (uiTransform)
    {
        if (uiTransform->needToDrawGizmos)
        {
            uiTransform->needToDrawGizmos = false;
            DrawOutline(flipped, uiScale);
        }
        // Being inside this branch, a button works only on an object that has a UITransform, while
        // text and images also draw in an inherited rectangle.
        if (const tinystl::shared_ptr<UIButton> button = gameObject->GetComponent<UIButton>())
            RunButtonBehaviour(*button, flipped, uiScale);
        uiTransform->canvasSpaceRect.min = ke::Vector2(flipped.left, flipped.top);
        uiTransform->canvasSpaceRect.max = ke::Vector2(flipped.right, flipped.bottom);
    }
    if (const tinystl::shared_ptr<UIText> text = gameObject->GetComponent<UIText>())
        DrawText(*text, flipped, uiScale);
    if (const tinystl::shared_ptr<UIImage> image = gameObject->GetComponent<UIImage>())
        DrawImage(*image, flipped, uiScale);
    // Children are drawn after their parent and so on top of it. They receive the unflipped
    // rectangle, as their anchors count y upwards.
    for (const tinystl::shared_ptr<GameObject>& child : gameObject->GetDirectChildren())
        DrawRecursive(child, rectMin, rectMax, screenSizeY, uiScale);
}

void UISystemImpl::drawDebugWindow(unsigned short)
{
    UIDebugTextSystemImpl* debugText = static_cast<UIDebugTextSystemImpl*>(UIDebugTextSystem::Get());
    if (debugText == nullptr)
        return;
    // The overlay keeps the debug UI's font rather than the game UI's.
    ImGuiContext* outermost = imguiContextOriginal.empty() ? nullptr : imguiContextOriginal.front();
    // The front of the stack is the context that was current before DrawTo switched; if there was
    // none, DrawOverlay uses the current font.
    debugText->DrawOverlay(outermost != nullptr ? outermost->Font : nullptr);
}

void UISystemImpl::PushGameImGuiContext()
{
    // Calls may nest, and only the outermost one switches contexts. The count rises even when
    // there is no context, so that each pop still matches its push.
    if (imguiContextPushedCount++ != 0 || imguiContext == nullptr)
        return;
    imguiContextOriginalBeforeGame = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imguiContext);
    // The first push after a DrawTo opens the frame; later pushes add to the same frame until
    // DrawTo finishes it.
    if (imguiGameContextClear)
    {
        imguiGameContextClear = false;
        ImGui::NewFrame();
    }
}

void UISystemImpl::PopGameImGuiContext()
{
    // A pop without a push is ignored, which keeps the count from going negative.
    if (imguiContextPushedCount <= 0)
        return;
    if (--imguiContextPushedCount != 0 || imguiContext == nullptr)
        return;
    // Only the current context changes back. The frame stays open for DrawTo to complete.
    ImGui::SetCurrentContext(imguiContextOriginalBeforeGame);
    imguiContextOriginalBeforeGame = nullptr;
}
