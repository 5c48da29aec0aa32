#pragma once
// Fixtures of the level tests: the level's converted copy, an engine life on it, and the look-ups
// and shortcuts the tests share (the script, the zombies, placing the player, ending a wave).

#include <string>
#include <vector>
#include <TINYSTL/shared_ptr.h>
#include "GameTestSupport.h"
#include "LevelLayout.h"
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
