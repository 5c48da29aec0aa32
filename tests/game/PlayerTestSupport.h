#pragma once
// Fixtures of the player tests: the arena with a floor, a main camera looking down at the origin
// from behind, and the player's object (tagged "Player") at the origin, driven by a replayed input
// record. God mode follows `playerCanDie` as the configuration would give it.

#include <functional>
#include <string>
#include <vector>
// Before the physics fixtures, whose Sphere() would hide the geometry's Sphere.
#include "KEngine/Math/Geometry.h"
#include "KEngine/Render/Camera.h"
#include "GameTestSupport.h"
#include "ReplayRecord.h"
#include "Gloamrun/BulletSystem.h"
#include "Gloamrun/GloamrunGame.h"
#include "Gloamrun/Gun.h"
#include "Gloamrun/Health.h"
#include "Gloamrun/PlayerController.h"
#include "KEngine/Config.h"
#include "KEngine/Input/SceneInput.h"
#include "KEngine/UI/UIComponents.h"
#include "KEngine/UI/UIDebugTextSystem.h"

// A step of no input with the cursor at the centre of the (0, 0) - (100, 100) game view, which
// the camera's ray meets at the origin, where the player starts.
InputStep Idle();
// Keys held through the step.
InputStep Hold(std::vector<int> keys);
// Keys that go down this step, with others held.
InputStep Press(std::vector<int> keys, std::vector<int> held = {});
InputStep MouseAt(ke::Vector2 point);

// `count` copies of one step.
std::vector<InputStep> Repeat(const InputStep& step, int count);
std::vector<InputStep> operator+(std::vector<InputStep> first, const std::vector<InputStep>& second);

// The record replayed by the arena: the steps given, or one idle step (a run longer than its
// record goes on without input, in the record's game view).
class PlayerReplay : public ReplayScope
{
public:
    explicit PlayerReplay(const std::vector<InputStep>& steps);
};

// The configuration as the command line "playerCanDie=..." gives it, with the game's system that
// reads it, while it lives.
class GodModeSetting
{
public:
    explicit GodModeSetting(bool playerCanDie);
    ~GodModeSetting();

private:
    Config config;
    GloamrunGame game;
};

struct PlayerSetup
{
    bool playerCanDie = false;
    bool withRigidBody = true;
    bool withHealth = true;
    bool withSphereCollider = true;
    bool withCamera = true;
    // A UIText tagged "PlayerBulletsUIText" in the scene before the player.
    bool withHudText = false;
    // Runs on the controller before the player joins the scene.
    std::function<void(PlayerController&)> configure;
};

// A gun template as an asset would hold it, after loading.
tinystl::shared_ptr<Gun> MakeGun(int32_t ammo, float reloadingTime, int32_t shotsInMagazine, float shotsPerSecond = 10.0f);

class PlayerArena
{
public:
    explicit PlayerArena(const std::vector<InputStep>& steps = {}, const PlayerSetup& setup = {});

    // One fixed step per count; after each, every body pose in the scene must be finite.
    void Step(int steps = 1);
    ke::Vector3 Position() const;
    ke::Vector3 Velocity() const;
    // The facing on the ground: the player's +z axis.
    ke::Vector3 Forward() const;
    // A window point of the game view whose ray meets the ground at `point`.
    ke::Vector2 ScreenPointOf(ke::Vector3 point) const;
    // The debug text lines of the last step.
    bool ShowsText(const char* line) const;

    GodModeSetting godMode;
    UIDebugTextSystemImpl debugText;
    PlayerReplay input;
    Arena arena;
    tinystl::shared_ptr<GameObject> camera;
    tinystl::shared_ptr<GameObject> player;
    tinystl::shared_ptr<PlayerController> controller;
    tinystl::shared_ptr<RigidBody> body;
    tinystl::shared_ptr<Health> health;
    tinystl::shared_ptr<UIText> hudText;
};

// The scene's BulletSystem with its three pools on plain settings (no mesh, a long life): the
// player's bullets can be counted in pool 2. Colliding player bullets deal 20 damage a hit.
BulletSystem& ArmBulletPools(Scene& scene, bool collide = false);

// Every body pose in the scene is finite.
void CheckFinitePoses(Scene& scene);
