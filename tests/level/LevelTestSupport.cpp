/*
 * Gives level tests a way to look up and change the player and zombies, and to play the level
 * through input events. RouteDriver::Next works out the keys for one frame from the player's
 * position and the scenario's counters, and fills a set of the kind Keyboard::Hold takes, which
 * turns changes in that set into SDL key events. Next counts its own calls as frames, so it should
 * be called once per frame. Lookups that a test cannot do without fail it through REQUIRE or FAIL.
 */
#include "LevelTestSupport.h"

#include <cmath>

#include "TestSupport.h"
#include "Gloamrun/EnemyCreepController.h"
#include "Gloamrun/GameplaySceneScenario.h"
#include "Gloamrun/Health.h"
#include "Gloamrun/PlayerController.h"
#include "KEngine/GameObject.h"
#include "KEngine/Input/Input.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Transform.h"

tinystl::shared_ptr<Scene> CurrentScene()
{
    tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    REQUIRE(scene);
    return scene;
}

// The pointer is borrowed from the component's owner, so it should not be kept beyond the life of
// that object.
GameplaySceneScenario* FindScenario(Scene& scene)
{
    for (const tinystl::shared_ptr<GameObject>& object : scene.GetAllGameObjects())
        if (const tinystl::shared_ptr<GameplaySceneScenario> scenario = object->GetComponent<GameplaySceneScenario>())
            return scenario.get();
    FAIL("the scene has no GameplaySceneScenario");
    return nullptr;
}

PlayerController* FindPlayerController(Scene& scene)
{
    const tinystl::shared_ptr<GameObject> player = scene.FindGameObjectByTag(ke::string("Player"));
    REQUIRE(player);
    const tinystl::shared_ptr<PlayerController> controller = player->GetComponent<PlayerController>();
    REQUIRE(controller);
    return controller.get();
}

ke::Vector3 PlayerPosition(Scene& scene)
{
    const tinystl::shared_ptr<GameObject> player = scene.FindGameObjectByTag(ke::string("Player"));
    REQUIRE(player);
    // Column 3 of the matrix holds the translation.
    return player->transform()->GetMatrix().GetColumn(3).xyz();
}

void PlacePlayer(Scene& scene, const ke::Vector3& position)
{
    const tinystl::shared_ptr<GameObject> player = scene.FindGameObjectByTag(ke::string("Player"));
    REQUIRE(player);
    const tinystl::shared_ptr<RigidBody> body = player->GetComponent<RigidBody>();
    REQUIRE(body);
    // Both the body and the transform are moved: PlayerPosition reads the transform, and physics
    // goes on from the body. Clearing the velocity keeps earlier motion from carrying the player
    // away from the new place.
    body->SetPosition(position);
    body->SetLinearVelocity(ke::Vector3(0.0f, 0.0f, 0.0f));
    player->transform()->SetPosition(position);
}

// Returns owning pointers in a separate list, so callers may change the scene while they loop over
// it. Dead zombies are included as long as their objects are in the scene.
std::vector<tinystl::shared_ptr<GameObject>> Zombies(Scene& scene)
{
    std::vector<tinystl::shared_ptr<GameObject>> zombies;
    for (const tinystl::shared_ptr<GameObject>& object : scene.GetAllGameObjects())
        if (object->GetComponent<EnemyCreepController>())
            zombies.push_back(object);
    return zombies;
}

int LivingZombies(Scene& scene)
{
    int living = 0;
    for (const tinystl::shared_ptr<GameObject>& zombie : Zombies(scene))
    {
        const tinystl::shared_ptr<Health> health = zombie->GetComponent<Health>();
        // A zombie without Health is not counted as living.
        living += health && !health->IsDead() ? 1 : 0;
    }
    return living;
}

void KillZombies(Scene& scene)
{
    // One point more than the remaining amount is dealt, for example 101 to a zombie with 100.
    // Those without Health are passed over.
    for (const tinystl::shared_ptr<GameObject>& zombie : Zombies(scene))
        if (const tinystl::shared_ptr<Health> health = zombie->GetComponent<Health>())
            health->DoDamage(health->GetAmount() + 1);
}

// Casts straight down from the given point, at most depth units, against the "staticGeom" layer.
// On a miss it returns false and leaves floorY as it was.
bool FloorBelow(Scene& scene, const ke::Vector3& from, float depth, float& floorY)
{
    REQUIRE(scene.physicsWorld);
    const PhysicsSystem* physics = PhysicsSystem::GetInternal();
    REQUIRE(physics);
    // The remainder keeps the shift within 32 bits: layer index 3 gives mask 8.
    const int staticMask = 1 << (physics->GetLayerIndex(ke::string_view("staticGeom")) % 32);
    Physics::RaycastHit hit;
    if (!scene.physicsWorld->Raycast(hit, Ray(from, ke::Vector3(0.0f, -1.0f, 0.0f)), depth, staticMask))
        return false;
    floorY = hit.point.y;
    return true;
}

// Reports a fixed position and no pressed buttons, so the real mouse cannot influence a run.
uint32_t RestingMouse::ReadMouse(ke::Vector2& position)
{
    position = at;
    return 0;
}

Keyboard::Keyboard()
{
    // Input is given the address of a member, so this object must outlive its use there; the
    // destructor takes it back.
    Input::SetDevices(&mouse);
    REQUIRE(SDL_InitSubSystem(SDL_INIT_EVENTS) == 0);
    // Drops events queued earlier, which would otherwise mix with the ones pushed here.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

Keyboard::~Keyboard()
{
    Input::SetDevices(nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Sends events for changes alone: from {W, D} to {W, A} it releases D and presses A, and W stays
// down without a second event.
void Keyboard::Hold(const std::set<SDL_Scancode>& wanted)
{
    for (SDL_Scancode key : held)
        if (!wanted.count(key))
            Push(key, false);
    for (SDL_Scancode key : wanted)
        if (!held.count(key))
            Push(key, true);
    // Stored last, because both loops compare against the previous set.
    held = wanted;
}

void Keyboard::Push(SDL_Scancode key, bool down)
{
    // Zeroed, with just type and scancode filled in, so a receiver has to go by the scancode and
    // not by the key symbol.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = key;
    REQUIRE(SDL_PushEvent(&event) == 1);
}

namespace
{
    // Limits the calls spent on one waypoint, waiting included, so a stuck player fails the test
    // instead of running on without end.
    constexpr int framesPerWaypoint = 2400;
}

// Returns false, with no keys, once the route is used up. A waypoint passes through walking, an
// optional wave to clear, and a short settling time.
bool RouteDriver::Next(Scene& scene, std::set<SDL_Scancode>& keys)
{
    const std::vector<contentgen::LevelWaypoint>& route = contentgen::GetLevelLayout().route;
    keys.clear();
    if (index >= route.size())
        return false;
    GameplaySceneScenario& scenario = *FindScenario(scene);
    const contentgen::LevelWaypoint& target = route[index];
    const ke::Vector3 at = PlayerPosition(scene);
    const float dx = target.x - at.x, dz = target.z - at.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    ++framesHere;
    REQUIRE(framesHere < framesPerWaypoint);
    // Arrival is latched, so drifting out of the 0.5 radius later does not restart the walk.
    if (!arrived && distance > 0.5f)
    {
        // A direction key is pressed when its axis carries over 0.35 of the distance. For dx = 3
        // and dz = 4 the limit is 1.75, so W and D go down together; for dx = 1 and dz = 5 it is
        // about 1.78, and W is pressed alone. The larger axis has at least 0.7 of the distance, so
        // some key is pressed.
        if (dz > 0.35f * distance)
            keys.insert(SDL_SCANCODE_W);
        if (dz < -0.35f * distance)
            keys.insert(SDL_SCANCODE_S);
        if (dx > 0.35f * distance)
            keys.insert(SDL_SCANCODE_D);
        if (dx < -0.35f * distance)
            keys.insert(SDL_SCANCODE_A);
        if (distance > 2.5f)
            keys.insert(SDL_SCANCODE_LSHIFT);
        return true;
    }
    arrived = true;
    if (target.clearWave && !cleared)
    {
        // The last waves come on three updates in a row: wait until they all stand.
        if (framesHere - ArrivalFrame() < 6 || scenario.countSpawned != lastSpawned)
        {
            lastSpawned = scenario.countSpawned;
            return true;
        }
        keys.insert(SDL_SCANCODE_LSHIFT);
        if (!killPressed)
        {
            // K is in the set for one call; keys are cleared at the next, so the following Hold
            // releases it.
            keys.insert(SDL_SCANCODE_K);
            killPressed = true;
            return true;
        }
        if (scenario.countDead != scenario.countSpawned)
            return true;
        cleared = true;
    }
    // The goal is reached once the player stands in it and has won.
    if (index + 1 == route.size() && !FindPlayerController(scene)->won)
        return true;
    // On to the next waypoint once the door ahead has had an update to open.
    if (++settleFrames < 4)
        return true;
    ++index;
    // The per-waypoint state has to be reset as a whole, or the next waypoint would count as
    // already reached or cleared.
    arrived = cleared = killPressed = false;
    framesHere = settleFrames = 0;
    arrivedAt = -1;
    return true;
}

// Notes the frame of its first call at a waypoint and returns it from then on; -1 means not yet
// noted.
int RouteDriver::ArrivalFrame()
{
    if (arrivedAt < 0)
        arrivedAt = framesHere;
    return arrivedAt;
}
