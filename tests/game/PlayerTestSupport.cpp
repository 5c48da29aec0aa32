/*
 * Builds input records and a scene with a floor, a camera and a player that replays them. The step
 * helpers return values that Repeat and operator+ join into a record, which PlayerReplay passes to
 * ReplayScope. PlayerArena's members are constructed in declaration order, so the configuration
 * and the record are in place before the arena starts; the constructor body then adds the objects.
 * Step advances the scene and checks the body poses each time, and the accessors read the player's
 * current state.
 */
#include "PlayerTestSupport.h"

#include <cmath>
#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/Math/Quaternion.h"

namespace
{
    bool IsFinite(const ke::Vector3& v)
    {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
}

InputStep Idle()
{
    InputStep step;
    step.mousePos = ke::Vector2(50.0f, 50.0f);
    return step;
}

InputStep Hold(std::vector<int> keys)
{
    InputStep step = Idle();
    step.pressed = std::move(keys);
    return step;
}

// A key that goes down also counts as held in that step: Press({4}, {7}) gives justPressed {4} and
// pressed {7, 4}.
InputStep Press(std::vector<int> keys, std::vector<int> held)
{
    InputStep step = Idle();
    // Copied rather than moved, because keys is read again for the insert below.
    step.justPressed = keys;
    step.pressed = std::move(held);
    step.pressed.insert(step.pressed.end(), keys.begin(), keys.end());
    return step;
}

InputStep MouseAt(ke::Vector2 point)
{
    InputStep step;
    step.mousePos = point;
    return step;
}

std::vector<InputStep> Repeat(const InputStep& step, int count)
{
    // The count must not be negative: the cast would turn -1 into a huge size.
    return std::vector<InputStep>(size_t(count), step);
}

std::vector<InputStep> operator+(std::vector<InputStep> first, const std::vector<InputStep>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// RecordText writes the game view with the first item, so a record with no items would carry none;
// the idle step supplies it.
PlayerReplay::PlayerReplay(const std::vector<InputStep>& steps) : ReplayScope(steps.empty() ? std::vector<InputStep>{Idle()} : steps)
{
}

GodModeSetting::GodModeSetting(bool playerCanDie)
{
    const std::string setting = playerCanDie ? "playerCanDie=true" : "playerCanDie=false";
    // Neither file exists; nothing is written back.
    const std::string configPath = (ArenaFolder() / "no-config.yaml").string();
    const std::string settingsPath = (ArenaFolder() / "no-settings.yaml").string();
    // The array holds raw pointers into setting, configPath and settingsPath, so these strings are
    // named locals that outlive the Init call.
    const char* argv[] = {"game-tests", setting.c_str(), "--config_path", configPath.c_str(), "--settings_path",
                          settingsPath.c_str(), "--setcfg", "enableSettingsSave", "false"};
    config.Init(int(sizeof(argv) / sizeof(argv[0])), argv);
}

GodModeSetting::~GodModeSetting()
{
    config.Term();
}

tinystl::shared_ptr<Gun> MakeGun(int32_t ammo, float reloadingTime, int32_t shotsInMagazine, float shotsPerSecond)
{
    tinystl::shared_ptr<Gun> gun = tinystl::make_shared<Gun>();
    gun->ammo = ammo;
    gun->reloadingTime = reloadingTime;
    gun->shotsInMagazine = shotsInMagazine;
    gun->shotsPerSecond = shotsPerSecond;
    gun->bulletSpeed = 40.0f;
    // A gun made in code does not pass through loading, so the callback is called by hand, after
    // the fields it may read are set.
    gun->OnAfterDeserializeCallback();
    return gun;
}

PlayerArena::PlayerArena(const std::vector<InputStep>& steps, const PlayerSetup& setup)
    : godMode(setup.playerCanDie), input(steps)
{
    arena.AddWall({0.0f, -0.5f, 0.0f}, {100.0f, 1.0f, 100.0f});
    if (setup.withCamera)
    {
        camera = tinystl::make_shared<GameObject>();
        tinystl::shared_ptr<Transform> transform = tinystl::make_shared<Transform>();
        transform->SetPosition({0.0f, 16.0f, -9.0f});
        // The direction is the camera's position negated, so the centre of the view looks at the
        // origin, where Idle's cursor at (50, 50) points.
        transform->SetRotation(ke::Quaternion::LookAt(ke::Vector3(0.0f, -16.0f, 9.0f).Normalized(), {0.0f, 1.0f, 0.0f}));
        camera->AddComponent(transform);
        camera->AddComponent(tinystl::make_shared<Camera>());
        arena.scene->AddGameObject(camera);
    }

    if (setup.withHudText)
    {
        tinystl::shared_ptr<GameObject> hud = tinystl::make_shared<GameObject>();
        hud->tag = "PlayerBulletsUIText";
        hudText = tinystl::make_shared<UIText>();
        hud->AddComponent(hudText);
        arena.scene->AddGameObject(hud);
        // A tagged object without a text is skipped.
        arena.AddObject({0.0f, 0.0f, 0.0f}, "PlayerBulletsUIText");
    }

    player = tinystl::make_shared<GameObject>();
    player->tag = "Player";
    player->AddComponent(tinystl::make_shared<Transform>());
    if (setup.withSphereCollider)
        player->AddComponent(Sphere(0.5f, {0.0f, 0.5f, 0.0f}));
    if (setup.withRigidBody)
    {
        body = tinystl::make_shared<RigidBody>();
        body->layer = "player";
        body->mass = 70.0f;
        body->activateOnCreation = true;
        player->AddComponent(body);
    }
    if (setup.withHealth)
    {
        health = tinystl::make_shared<Health>();
        player->AddComponent(health);
    }
    controller = tinystl::make_shared<PlayerController>();
    controller->speed = 5.0f;
    controller->startGun = MakeGun(-1, 0.0f, 1);
    // Runs after the defaults above, so a setup can replace startGun or speed. The check is needed
    // because calling an empty std::function throws.
    if (setup.configure)
        setup.configure(*controller);
    player->AddComponent(controller);
    arena.scene->AddGameObject(player);
}

void PlayerArena::Step(int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        // Cleared before each step, not once per call: after Step(5) only the lines of the fifth
        // step remain for ShowsText.
        debugText.strings.clear();
        arena.Step();
        CheckFinitePoses(*arena.scene);
    }
}

ke::Vector3 PlayerArena::Position() const
{
    return player->transform()->GetPosition();
}

ke::Vector3 PlayerArena::Velocity() const
{
    // Without a rigid body in the setup body stays null, and the player counts as standing still.
    return body ? body->GetLinearVelocity() : ke::Vector3(0.0f, 0.0f, 0.0f);
}

ke::Vector3 PlayerArena::Forward() const
{
    return player->transform()->GetForward();
}

// Moves the point into camera space, divides by depth and scales to the 100 by 100 view. The
// origin becomes (0, 0, about 18.4) in camera space and lands on (50, 50). It needs a setup with a
// camera and a point in front of it, since local.z is a divisor.
ke::Vector2 PlayerArena::ScreenPointOf(ke::Vector3 point) const
{
    const tinystl::shared_ptr<Transform> transform = camera->transform();
    const ke::Vector3 local = transform->GetRotation().Inverse() * (point - transform->GetPosition());
    // The tangent of half the field of view: local.x / local.z equal to t lands on the right edge,
    // x = 100. One value serves both axes because the view is square.
    const float t = std::tan(camera->GetComponent<Camera>()->VerticalFovDegrees(1.0f) * 3.14159265f / 180.0f * 0.5f);
    // The y term is subtracted because window y grows downwards while camera y grows upwards.
    return ke::Vector2(50.0f + local.x / local.z / t * 50.0f, 50.0f - local.y / local.z / t * 50.0f);
}

bool PlayerArena::ShowsText(const char* line) const
{
    for (const ke::string& text : debugText.strings)
    {
        if (text == line)
            return true;
    }
    return false;
}

void CheckFinitePoses(Scene& scene)
{
    for (const tinystl::shared_ptr<GameObject>& object : scene.GetAllGameObjects())
    {
        const tinystl::shared_ptr<RigidBody> body = object ? object->GetComponent<RigidBody>() : tinystl::shared_ptr<RigidBody>();
        if (!body)
            continue;
        INFO("body of '" << object->GetDbgName().c_str() << "'");
        // REQUIRE ends the test at the first bad body, so later steps do not run on from a broken
        // pose.
        REQUIRE(body->GetTransform().IsFinite());
        REQUIRE(IsFinite(body->GetLinearVelocity()));
        REQUIRE(IsFinite(body->GetAngularVelocity()));
    }
}

BulletSystem& ArmBulletPools(Scene& scene, bool collide)
{
    BulletSystem* system = static_cast<BulletSystem*>(scene.GetSystem(BulletSystem::TypeOf()));
    REQUIRE(system);
    // Emptied first so that the pool indices start at 0 and a second call leaves three pools, not
    // six.
    system->bullets.clear();
    // Pools exist only beside their settings; these have no hole, no sounds.
    system->settings = tinystl::make_shared<BulletSystemSettings>();
    for (int i = 0; i < 3; ++i)
    {
        BulletSystem::BulletsVector pool;
        // Each pool gets its own settings object, because the collision flag differs between them.
        pool.settings = tinystl::make_shared<BulletSettings>();
        // Sparks and blood never collide: they would spawn more of themselves.
        pool.settings->hasColision = collide && i == BulletSystem::kPlayerBulletsPool;
        pool.settings->damage = 20;
        pool.settings->lifeTime = 100.0f;
        system->bullets.push_back(pool);
    }
    return *system;
}
