#pragma once
// Fixtures of the level tests: the level's converted copy, an engine life on it, and the look-ups
// and shortcuts the tests share (the script, the zombies, placing the player, ending a wave).

#include <SDL.h>
#include <set>
#include <string>
#include <vector>
#include <TINYSTL/shared_ptr.h>
#include "GameTestSupport.h"
#include "LevelLayout.h"
#include "KEngine/Input/InputDevices.h"
#include "KEngine/Math/Vector.h"

class GameObject;
class GameplaySceneScenario;
class PlayerController;
class Scene;

inline ke::Vector3 ToVector(const contentgen::LevelVec3& v)
{
    return ke::Vector3(v.x, v.y, v.z);
}

// The current scene of the running engine; fails the test without one.
tinystl::shared_ptr<Scene> CurrentScene();
GameplaySceneScenario* FindScenario(Scene& scene);
PlayerController* FindPlayerController(Scene& scene);
ke::Vector3 PlayerPosition(Scene& scene);
// Puts the player's body at `position`, at rest.
void PlacePlayer(Scene& scene, const ke::Vector3& position);
// Objects with an EnemyCreepController, in scene order, dead or alive.
std::vector<tinystl::shared_ptr<GameObject>> Zombies(Scene& scene);
int LivingZombies(Scene& scene);
// Deals every living zombie more damage than it has.
void KillZombies(Scene& scene);
// The height of the first "staticGeom" surface below `from` within `depth`; false without one.
bool FloorBelow(Scene& scene, const ke::Vector3& from, float depth, float& floorY);

// The mouse rests where it is put, the middle of the headless game view at first.
class RestingMouse : public InputDevices
{
public:
    uint32_t ReadMouse(ke::Vector2& position) override;
    ke::Vector2 at{50.0f, 50.0f};
    void SelectGamepad() override {}
    void CloseGamepad() override {}
    bool IsGamepadButtonDown(int) override { return false; }
    int16_t GetGamepadAxis(int) override { return 0; }
    bool HasTouchScreen() override { return false; }
};

// The keys held down, changed through SDL's event queue as a keyboard would. While it lives the
// engine reads the resting mouse and SDL's event queue is up.
class Keyboard
{
public:
    Keyboard();
    ~Keyboard();
    void Hold(const std::set<SDL_Scancode>& wanted);

    RestingMouse mouse;

private:
    static void Push(SDL_Scancode key, bool down);

    std::set<SDL_Scancode> held;
};

// Steers the player along the layout's route: WASD towards the next waypoint, LSHIFT while it is
// far, and god mode's LSHIFT+K once a wave has come at a waypoint that clears one.
class RouteDriver
{
public:
    // The keys for this frame; false once the goal is reached.
    bool Next(Scene& scene, std::set<SDL_Scancode>& keys);

private:
    int ArrivalFrame();

    size_t index = 0;
    bool arrived = false;
    bool cleared = false;
    bool killPressed = false;
    int framesHere = 0;
    int settleFrames = 0;
    int arrivedAt = -1;
    int32_t lastSpawned = -1;
};
