/*
 * Turns fingers, or the recorded mouse, into two stick vectors for the scene's
 * TouchGamepadsSystem. On each Update after the first, ReadFingers passes window points to
 * HandleTouch, which normalises them and stores them per side; Update then takes the drag since
 * the touch began and StickFromDrag scales it. The flags ending in Now last for one step, while
 * hasLeftTouch and hasRightTouch span steps and mark a drag in progress. ShowSticks keeps the
 * on-screen graphics in line with touch mode.
 */
#include "Gloamrun/TouchGamepads.h"

#include <SDL_touch.h>
#include "KEngine/GameObject.h"
#include "KEngine/Input/SceneInput.h"
#include "KEngine/Render/GameplayRenderData.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Scene.h"
#include "KEngine/UI/UIComponents.h"

static SceneSystemRegistrator<TouchGamepadsSystem> touchGamepadsSystemRegistrator("TouchGamepadsSystem");
static TypeRegistrator touchGamepadsTypeRegistrator(TouchGamepads::TypeOf());

namespace
{
    // A drag of this many view units or more deflects a stick fully.
    constexpr float fullDeflectionDrag = 0.2f;

    // The divisor is never below fullDeflectionDrag, so a zero drag gives zero rather than a
    // division by zero. A drag of (0.1, 0) becomes (0.5, 0); one of (0.3, 0.4), length 0.5,
    // becomes the unit vector (0.6, 0.8).
    ke::Vector2 StickFromDrag(ke::Vector2 drag)
    {
        const float length = drag.Length();
        return drag * (1.0f / (length > fullDeflectionDrag ? length : fullDeflectionDrag));
    }

    tinystl::shared_ptr<GameObject> OwnerOf(const tinystl::shared_ptr<UITransform>& stick)
    {
        return stick ? stick->gameObject() : tinystl::shared_ptr<GameObject>();
    }


    // Every pressed finger of every touch device, in window pixels with y pointing up. False when
    // SDL lists no touch device.
    template <class OnTouch>
    bool ReadFingers(OnTouch&& onTouch)
    {
        const int devices = SDL_GetNumTouchDevices();
        if (devices <= 0)
            return false;
        const Render* render = Render::Get();
        const ke::Vector2 window = render ? ke::Vector2(float(render->windowSize.x), float(render->windowSize.y))
                                          : ke::Vector2(0.0f, 0.0f);
        for (int device = 0; device < devices; ++device)
        {
            const SDL_TouchID id = SDL_GetTouchDevice(device);
            const int fingers = SDL_GetNumTouchFingers(id);
            for (int index = 0; index < fingers; ++index)
            {
                const SDL_Finger* finger = SDL_GetTouchFinger(id, index);
                // SDL gives finger positions as 0 to 1 with y down. In an 800 by 600 window a
                // finger at (0.25, 0.5) is passed on as (200, -300), so y runs from -600 to 0.
                if (finger && finger->pressure > 0.0f)
                    onTouch(ke::Vector2(finger->x * window.x, -finger->y * window.y));
            }
        }
        return true;
    }
}

ReflectedTypeBase* TouchGamepadsSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TouchGamepadsSystem>(staticType, "TouchGamepadsSystem", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* TouchGamepads::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TouchGamepads>(staticType, "TouchGamepads", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<TouchGamepads, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(type, "leftGamepad", &TouchGamepads::leftGamepad);
        ReflectUtils::AddVar(type, "rightGamepad", &TouchGamepads::rightGamepad);
    });
}

void TouchGamepads::HandleTouch(ke::Vector2 pos)
{
    const GameplayRenderData* renderData = SceneSystem<GameplayRenderData>::Get(this);
    if (!renderData)
        return;
    // The rectangle is in window pixels with y down; the touch has y up, so its y range flips.
    const RectInt rect = renderData->GetWindowRect();
    const ke::Vector2 mid(float(rect.min.x + rect.max.x) * 0.5f, -float(rect.min.y + rect.max.y) * 0.5f);
    const ke::Vector2 half(float(rect.max.x - rect.min.x) * 0.5f, float(rect.max.y - rect.min.y) * 0.5f);
    // A minimised window has no view to place a touch in.
    if (half.x == 0.0f || half.y == 0.0f)
        return;
    // For a view rectangle from (0, 0) to (800, 600), mid is (400, -300) and half is (400, 300),
    // so the touch (200, -300) maps to (-0.5, 0), on the left.
    const ke::Vector2 view((pos.x - mid.x) / half.x, (pos.y - mid.y) / half.y);

    const bool left = view.x < 0.0f;
    bool& hasTouch = left ? hasLeftTouch : hasRightTouch;
    (left ? hasLeftTouchNow : hasRightTouchNow) = true;
    (left ? leftTouchPos : rightTouchPos) = view;
    // Only the first point of a touch sets the start; later ones move the position alone, and the
    // difference of the two is the drag.
    if (!hasTouch)
    {
        hasTouch = true;
        (left ? leftTouchStartPos : rightTouchStartPos) = view;
    }
}

void TouchGamepads::Update()
{
    if (firstFrame)
    {
        firstFrame = false;
        return;
    }
    // Must be cleared before the reading below: HandleTouch sets them again for the sides still
    // touched, and a flag left false tells that the finger was lifted.
    hasLeftTouchNow = false;
    hasRightTouchNow = false;

    const SceneInput* input = SceneSystem<SceneInput>::Get(this);
    const bool touchMode = input && input->IsTouchModeActive();
    bool hasDevices = ReadFingers([this](ke::Vector2 pos) { HandleTouch(pos); });
    if (!hasDevices)
    {
        hasDevices = touchMode;
        // The recorded mouse, so that a replayed run steers the same.
        if (touchMode && (input->GetInputsState().mouseState & 1u) != 0)
        {
            const ke::Vector2 mouse = input->GetMousePosition();
            // Negated to match the upward y that ReadFingers delivers.
            HandleTouch(ke::Vector2(mouse.x, -mouse.y));
        }
    }

    // Called ahead of the return so that leaving touch mode also hides the sticks.
    ShowSticks(touchMode);
    if (!touchMode)
        return;

    ke::Vector2 move(0.0f, 0.0f);
    // Without a touch in this step the stick goes to zero and hasLeftTouch is cleared, so the next
    // touch records a fresh start.
    if (hasLeftTouchNow)
        move = leftTouchPos - leftTouchStartPos;
    else
        hasLeftTouch = false;
    ke::Vector2 shoot(0.0f, 0.0f);
    if (hasRightTouchNow)
        shoot = rightTouchPos - rightTouchStartPos;
    else
        hasRightTouch = false;

    if (TouchGamepadsSystem* system = SceneSystem<TouchGamepadsSystem>::Get(this))
    {
        system->move = StickFromDrag(move);
        system->shoot = StickFromDrag(shoot);
        system->enabled = hasDevices;
    }
}

void TouchGamepads::ShowSticks(bool show)
{
    const tinystl::shared_ptr<GameObject> left = hiddenLeftStick ? hiddenLeftStick : OwnerOf(leftGamepad);
    // The left stick alone decides whether the pair counts as shown.
    const bool shown = left && left->GetScene();
    if (show == shown)
        return;
    if (!show)
    {
        const tinystl::shared_ptr<Scene> scene = GetScene();
        if (!scene)
            return;
        hiddenLeftStick = left;
        hiddenRightStick = OwnerOf(rightGamepad);
        scene->RemoveGameObject(hiddenLeftStick);
        scene->RemoveGameObject(hiddenRightStick);
        return;
    }
    const tinystl::shared_ptr<GameObject> self = gameObject();
    const tinystl::shared_ptr<GameObject> right = hiddenRightStick ? hiddenRightStick : OwnerOf(rightGamepad);
    for (const tinystl::shared_ptr<GameObject>& stick : {left, right})
        if (stick)
            stick->SetParent(self);
    hiddenLeftStick.reset();
    hiddenRightStick.reset();
}
