#pragma once
// Two virtual sticks for touch screens. A touch that starts on the left half of the game view
// moves the player, one on the right half aims and shoots. TouchGamepads reads the fingers every
// fixed step (in the input's touch mode without a touch device, the recorded mouse acts as one
// finger, so a replayed run steers the same) and writes the stick vectors into the scene's
// TouchGamepadsSystem, which the player controller reads.
//
// View positions are normalised to the game view: x from -1 (left) to 1 (right), y from -1
// (bottom) to 1 (top).

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/SceneSystem.h"

class GameObject;
class UITransform;

// The stick outputs of one scene; no behaviour of its own.
class TouchGamepadsSystem : public SceneSystem<TouchGamepadsSystem>
{
public:
    // x to the right, y forward (up the screen); length at most 1.
    ke::Vector2 move{0.0f, 0.0f};
    ke::Vector2 shoot{0.0f, 0.0f};
    // The sticks are in use: readers take move and shoot only then.
    bool enabled = false;

    // Described only so that scenes can find the system; not registered as a type.
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};

class TouchGamepads : public Component
{
    KE_REFLECTED_OBJECT()

public:
    // The on-screen stick graphics: shown (parented here) in touch mode, removed otherwise.
    tinystl::shared_ptr<UITransform> leftGamepad;
    tinystl::shared_ptr<UITransform> rightGamepad;
    bool hasLeftTouch = false;
    bool hasLeftTouchNow = false;
    ke::Vector2 leftTouchStartPos{0.0f, 0.0f};
    ke::Vector2 leftTouchPos{0.0f, 0.0f};
    bool hasRightTouch = false;
    bool hasRightTouchNow = false;
    ke::Vector2 rightTouchStartPos{0.0f, 0.0f};
    ke::Vector2 rightTouchPos{0.0f, 0.0f};
    bool firstFrame = true;

    void Update() override;

    // Sorts one touch point (window pixels, y pointing up) onto the left or right stick. A game
    // view of zero width or height takes no touch.
    void HandleTouch(ke::Vector2 pos);

private:
    void ShowSticks(bool show);

    // A game object removed from its scene is gone unless someone holds it: these keep the
    // hidden sticks for the next switch to touch mode.
    tinystl::shared_ptr<GameObject> hiddenLeftStick;
    tinystl::shared_ptr<GameObject> hiddenRightStick;
};
