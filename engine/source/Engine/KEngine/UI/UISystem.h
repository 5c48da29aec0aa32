#pragma once
// The per-scene game UI: every enabled UICanvas of the scene and the tree of game objects below
// it, laid out with UITransform rectangles and drawn as images, texts and buttons through Dear
// ImGui, on two contexts of its own beside the engine's debug UI: a screen context for flat
// canvases and a world context for canvases placed in the scene (drawn into the 3D UI view, so
// the scene's depth hides them).
//
// The renderer calls DrawTo once per rendered frame while the scene is not edited. Game code that
// draws its own widgets into the screen UI brackets them with PushGameImGuiContext and
// PopGameImGuiContext. Every level restores the context that was current before it.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/Types/Vector.h"

struct ImGuiContext;
class GameObject;
class Transform;
class UICanvas;

class UISystem : public SceneSystem<UISystem>
{
public:
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() override { return TypeOf(); }

    // viewId: the UI overlay view; viewId3d: the 3D UI view of the scene draw.
    virtual void DrawTo(int viewId, int viewId3d) = 0;
    virtual void PushGameImGuiContext() = 0;
    // A pop without a push does nothing.
    virtual void PopGameImGuiContext() = 0;
};

class UISystemImpl : public UISystem
{
public:
    static constexpr const char* fullScreenWindowName = "FullScreen";

    ~UISystemImpl() override;

    // Both contexts share the font atlas of the context current at the call (the debug UI's).
    bool Init() override;
    void Term() override;
    void DrawTo(int viewId, int viewId3d) override;
    void PushGameImGuiContext() override;
    void PopGameImGuiContext() override;

    // The canvas list, in enabling order; an absent canvas is not removed twice.
    void AddCanvas(UICanvas* canvas);
    void RemoveCanvas(UICanvas* canvas);
    // A canvas drawn in the world: its object has a UICanvas3DPivot and a Transform.
    static bool IsCanvas3D(const UICanvas& canvas);

    // Opens one context level and its full-screen window.
    bool BeginImguiContext(unsigned short viewId, int width, int height, Transform* transform, ke::Vector2 pivot3d,
                           float uiScale, bool callNewFrame);
    // Closes the level opened last and submits it.
    void EndImGuiContext();
    // Lays out and draws one object and its descendants; rectangles in canvas units, y up.
    void DrawRecursive(const tinystl::shared_ptr<GameObject>& gameObject, const ke::Vector2& parentRectMin,
                       const ke::Vector2& parentRectMax, float screenSizeY, float uiScale);
    // The debug text overlay, inside the screen context.
    void drawDebugWindow(unsigned short viewId);

    ke::vector<UICanvas*> canvases;
    int imguiContextPushedCount = 0;
    bool imguiGameContextClear = true;
    ImGuiContext* imguiContext = nullptr;
    ImGuiContext* imguiContext3D = nullptr;
    ke::vector<ImGuiContext*> imguiContextOriginal;
    int imguiCurrentViewId = -1;
    ke::vector<int> imguiContextOriginalViewId;
    ImGuiContext* imguiContextOriginalBeforeGame = nullptr;
    ke::vector<bool> imguiContextIs3d;
    ke::vector<ke::Matrix4> imguiContextTransformMatrix;

private:
    void DrawCanvas(UICanvas& canvas, const ke::Vector2& screenArea, int viewId3d);
    // A canvas whose scale or pixels per metre is not above 0 is skipped (reported once).
    bool IsDrawable(const UICanvas& canvas);
    void FeedMouse();
    bool SetCameraOfView(unsigned short viewId);
    void DestroyContexts();

    bool reportedCanvasWithoutCamera = false;
    bool reportedInvalidCanvas = false;
};
