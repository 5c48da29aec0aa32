// The touch sticks on replayed input: in touch mode without a touch device the recorded mouse is
// one finger, sorted onto a stick by its own x; drags become stick vectors with a dead-zone
// divisor of 0.2; the stick graphics leave the scene outside touch mode and come back in it.

#include <cmath>
#include "PlayerTestSupport.h"
#include "ZombieTestSupport.h"
#include "Gloamrun/TouchGamepads.h"
#include "KEngine/UI/UIComponents.h"

namespace
{
    // Steps of the headless 100 x 100 game view: the mouse at window point (x, y), left button
    // held or not.
    InputStep Touch(float x, float y, bool held = true, bool touchMode = true)
    {
        InputStep step;
        step.mousePos = {x, y};
        step.mouseState = held ? 1u : 0u;
        step.touchMode = touchMode;
        return step;
    }

    // An arena replaying `steps`, with a TouchGamepads object whose two sticks are its children.
    struct TouchArena
    {
        ReplayScope replay;
        Arena arena;
        tinystl::shared_ptr<TouchGamepads> pads;
        tinystl::shared_ptr<GameObject> padsObject;

        explicit TouchArena(const std::vector<InputStep>& steps) : replay(steps)
        {
            padsObject = tinystl::make_shared<GameObject>();
            padsObject->AddComponent(tinystl::make_shared<Transform>());
            pads = tinystl::make_shared<TouchGamepads>();
            pads->leftGamepad = AddStick();
            pads->rightGamepad = AddStick();
            padsObject->AddComponent(pads);
            arena.scene->AddGameObject(padsObject);
        }
        tinystl::shared_ptr<UITransform> AddStick()
        {
            auto stick = tinystl::make_shared<GameObject>();
            auto rect = tinystl::make_shared<UITransform>();
            stick->AddComponent(rect);
            stick->SetParent(padsObject);
            return rect;
        }
        const TouchGamepadsSystem& Sticks() const
        {
            const TouchGamepadsSystem* system = SceneSystem<TouchGamepadsSystem>::Get(arena.scene);
            REQUIRE(system != nullptr);
            return *system;
        }
        bool SticksShown() const
        {
            const tinystl::shared_ptr<GameObject> left = pads->leftGamepad->gameObject();
            const tinystl::shared_ptr<GameObject> right = pads->rightGamepad->gameObject();
            REQUIRE(left);
            REQUIRE(right);
            const bool shown = left->GetScene() == arena.scene && left->GetParent() == padsObject;
            CHECK((right->GetScene() == arena.scene && right->GetParent() == padsObject) == shown);
            return shown;
        }
        // The component reads the input of the step before: after step n it has seen item n - 2.
        void Run(size_t items) { StepChecked(arena, int(items) + 1); }
    };

    void CheckStick(ke::Vector2 actual, ke::Vector2 expected)
    {
        CHECK(actual.x == Approx(expected.x).margin(1e-5));
        CHECK(actual.y == Approx(expected.y).margin(1e-5));
    }
}

TEST_CASE("The recorded mouse in touch mode drags the sticks: 0.2 view units or more deflect fully")
{
    struct Case
    {
        const char* name;
        std::vector<InputStep> steps;
        ke::Vector2 move;
        ke::Vector2 shoot;
    };
    // View units are 50 pixels of the 100 x 100 view; y up the screen is forward.
    const std::vector<Case> cases = {
        {"a 0.1 drag to the right gives 0.5 (not above the firing threshold)", {Touch(75, 50), Touch(80, 50)}, {0, 0}, {0.5f, 0}},
        {"a 0.1 drag up gives 0.5 forward", {Touch(75, 50), Touch(75, 45)}, {0, 0}, {0, 0.5f}},
        {"a 0.2 drag deflects fully", {Touch(75, 50), Touch(85, 50)}, {0, 0}, {1, 0}},
        {"a longer drag stays at length 1", {Touch(60, 60), Touch(90, 20)}, {0, 0}, {0.6f, 0.8f}},
        {"the left half moves", {Touch(25, 50), Touch(25, 60)}, {0, -1}, {0, 0}},
        {"a finger dragged across the middle starts over on the other stick", {Touch(40, 50), Touch(45, 50), Touch(60, 50)}, {0, 0}, {0, 0}},
        {"releasing the button ends the touch", {Touch(75, 50), Touch(85, 50), Touch(85, 50, false)}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        TouchArena t(c.steps);
        t.Run(c.steps.size());
        CHECK(t.Sticks().enabled);
        CheckStick(t.Sticks().move, c.move);
        CheckStick(t.Sticks().shoot, c.shoot);
        CHECK(t.Sticks().shoot.Length() <= 1.0f + 1e-6f);
    }
}

TEST_CASE("The first update does nothing, and outside touch mode the sticks are never written")
{
    SECTION("first update")
    {
        TouchArena t({Touch(75, 50), Touch(85, 50)});
        StepChecked(t.arena);
        CHECK_FALSE(t.Sticks().enabled);
        CHECK(t.pads->hasRightTouch == false);
        StepChecked(t.arena);
        CHECK(t.Sticks().enabled);
    }
    SECTION("touch mode off, the button held")
    {
        TouchArena t({Touch(75, 50, true, false), Touch(85, 50, true, false), Touch(95, 50, true, false)});
        t.Run(3);
        CHECK_FALSE(t.Sticks().enabled);
        CheckStick(t.Sticks().move, {0, 0});
        CheckStick(t.Sticks().shoot, {0, 0});
    }
}

TEST_CASE("A zero-size game view takes no touch: the sticks stay finite and at rest")
{
    std::vector<InputStep> steps = {Touch(75, 50), Touch(85, 50), Touch(95, 50)};
    for (InputStep& step : steps)
        std::fill(std::begin(step.windowRect), std::end(step.windowRect), 40);
    TouchArena t(steps);
    t.Run(steps.size());
    CHECK(t.Sticks().enabled);
    CHECK(std::isfinite(t.pads->rightTouchPos.x));
    CHECK_FALSE(t.pads->hasRightTouch);
    CheckStick(t.Sticks().shoot, {0, 0});
}

TEST_CASE("The stick graphics leave the scene outside touch mode and come back under the component in it")
{
    // Off, on, off, on: the graphics survive being out of the scene.
    const std::vector<InputStep> steps = {Touch(0, 0, false, false), Touch(0, 0, false, true), Touch(0, 0, false, false),
                                          Touch(0, 0, false, true)};
    TouchArena t(steps);
    StepChecked(t.arena, 2);
    CHECK_FALSE(t.SticksShown());
    StepChecked(t.arena);
    CHECK(t.SticksShown());
    StepChecked(t.arena);
    CHECK_FALSE(t.SticksShown());
    StepChecked(t.arena);
    CHECK(t.SticksShown());
}
