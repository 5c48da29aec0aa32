// The generated level as the game loads it: every tag the level script and the actors look for
// names its objects, and the geometry makes the script's places reachable: a floor under every
// wave and checkpoint, a standing point inside every trigger sphere, and each of the first four
// doors standing between its checkpoint and the sphere that closes it.

#include <cmath>
#include <string>
#include "KEngine/Render/Camera.h"
#include "LevelTestSupport.h"
#include "TestSupport.h"
#include "Gloamrun/EnvironmentSetter.h"
#include "Gloamrun/GameplaySceneScenario.h"
#include "Gloamrun/PostProcessingEffect.h"
#include "Gloamrun/TopDownCameraRig.h"
#include "KEngine/GameObject.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/PrimitiveColliders.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Scene.h"
#include "KEngine/UI/UIComponents.h"

namespace
{
    int StaticMask()
    {
        return 1 << (PhysicsSystem::GetInternal()->GetLayerIndex(ke::string_view("staticGeom")) % 32);
    }

    size_t CountTagged(Scene& scene, const char* tag)
    {
        return scene.FindAllGameObjectByTag(ke::string(tag)).size();
    }

    template <class T>
    size_t CountWith(Scene& scene)
    {
        size_t count = 0;
        for (const tinystl::shared_ptr<GameObject>& object : scene.GetAllGameObjects())
            count += object->GetComponent<T>() ? 1 : 0;
        return count;
    }

    // A sphere the size of the player swept at knee height from one floor point to another.
    bool SweepHits(Scene& scene, const ke::Vector3& from, const ke::Vector3& to, Physics::RaycastHit& hit)
    {
        float fromFloor = 0.0f, toFloor = 0.0f;
        REQUIRE(FloorBelow(scene, from + ke::Vector3(0.0f, 0.5f, 0.0f), 6.5f, fromFloor));
        REQUIRE(FloorBelow(scene, to + ke::Vector3(0.0f, 0.5f, 0.0f), 6.5f, toFloor));
        const ke::Vector3 start(from.x, fromFloor + 1.0f, from.z);
        const ke::Vector3 end(to.x, toFloor + 1.0f, to.z);
        const ke::Vector3 path = end - start;
        return scene.physicsWorld->SphereCast(hit, Ray(start, path.Normalized()), 0.4f, path.Length(), StaticMask());
    }
}

TEST_CASE("The level's tags name its objects and its geometry fits the script's places", "[level]")
{
    const std::filesystem::path assets = PrepareGameAssets("level-layout");
    ErrorCapture log;
    RunningGame game(assets, {"disableCheckpoints=true"});
    REQUIRE(game.started);
    game.Frames(2);
    const tinystl::shared_ptr<Scene> scene = CurrentScene();

    // One player; each door with a static box on "staticGeom" and its amber lamp; the hide plane
    // without a body; the ammo counter; the effect, the environment and the script.
    CHECK(CountTagged(*scene, "Player") == 1);
    for (const contentgen::LevelDoor& door : contentgen::GetLevelLayout().doors)
    {
        INFO(door.tag);
        REQUIRE(CountTagged(*scene, door.tag) == 1);
        const tinystl::shared_ptr<GameObject> object = scene->FindGameObjectByTag(ke::string(door.tag));
        CHECK(object->GetComponent<BoxCollider>());
        const tinystl::shared_ptr<RigidBody> body = object->GetComponent<RigidBody>();
        REQUIRE(body);
        CHECK(body->isStatic);
        CHECK(std::string(body->layer.c_str()) == "staticGeom");
        const tinystl::shared_ptr<GameObject> lamp = scene->FindGameObjectByTag(ke::string((std::string(door.tag) + "_light").c_str()));
        REQUIRE(lamp);
        const tinystl::shared_ptr<PointLight> light = lamp->GetComponent<PointLight>();
        REQUIRE(light);
        CHECK((light->color.r > 0.9f && light->color.g > 0.4f && light->color.g < 0.8f && light->color.b < 0.3f));
    }
    REQUIRE(CountTagged(*scene, "indoorHidePlane") == 1);
    CHECK_FALSE(scene->FindGameObjectByTag(ke::string("indoorHidePlane"))->GetComponent<RigidBody>());
    REQUIRE(CountTagged(*scene, "PlayerBulletsUIText") >= 1);
    CHECK(scene->FindGameObjectByTag(ke::string("PlayerBulletsUIText"))->GetComponent<UIText>());
    CHECK(CountWith<PostProcessingEffect>(*scene) == 1);
    CHECK(CountWith<EnvironmentSetter>(*scene) == 1);
    CHECK(CountWith<GameplaySceneScenario>(*scene) == 1);

    // The main camera is the scene's first and carries the rig; the script's camera settings
    // are not cameras of the scene.
    const tinystl::shared_ptr<Camera> main = Camera::GetMain(scene);
    REQUIRE(main);
    CHECK(main.get() == scene->cameras[0]);
    CHECK(main->gameObject()->GetComponent<TopDownCameraRig>());
    CHECK(CountWith<Camera>(*scene) == 1);
    GameplaySceneScenario* scenario = FindScenario(*scene);
    CHECK(scenario->slowZombiePrefab);
    CHECK(scenario->fastZombiePrefab);
    CHECK(scenario->mediumZombiePrefab);
    CHECK(scenario->chadZombiePrefab);
    CHECK(scenario->randomGun);
    REQUIRE(scenario->indoorCameraSettings);
    REQUIRE(scenario->outdoorCameraSettings);
    CHECK(scenario->indoorCameraSettings->fov < scenario->outdoorCameraSettings->fov);
    CHECK(scenario->checkpointAmmo.size() == 4);
    CHECK(scenario->doors.size() == 5);
    for (const GameplaySceneScenario::Door& door : scenario->doors)
        CHECK(door.door);

    // Below every wave centre and checkpoint: free space, and a floor within 6.
    for (const contentgen::LevelAnchor& anchor : contentgen::GetLevelLayout().anchors)
    {
        INFO(anchor.name);
        const ke::Vector3 at = ToVector(anchor.at);
        float floorY = 0.0f;
        REQUIRE(FloorBelow(*scene, at + ke::Vector3(0.0f, 0.05f, 0.0f), 6.05f, floorY));
        CHECK(scene->physicsWorld->OverlapSphere(ke::Vector3(at.x, floorY + 0.6f, at.z), 0.4f, StaticMask()).empty());
        // A player standing on that floor is inside each trigger sphere.
        if (anchor.radius > 0.0f)
            CHECK(ke::Vector3::Distance(ke::Vector3(at.x, floorY, at.z), at) < anchor.radius);
    }

    // Door k stands between checkpoint k - 1 and the sphere that closes it; without it the way
    // is free. Door 5 closes the ramp to the goal.
    const char* const closers[] = {"door1_close", "door2_close", "door3_close", "door4_close_1"};
    const auto anchorNamed = [](const std::string& name) {
        for (const contentgen::LevelAnchor& anchor : contentgen::GetLevelLayout().anchors)
            if (name == anchor.name)
                return ToVector(anchor.at);
        FAIL("no anchor " << name);
        return ke::Vector3();
    };
    for (int k = 1; k <= 4; ++k)
    {
        const std::string tag = "door" + std::to_string(k);
        INFO(tag);
        const ke::Vector3 from = anchorNamed("checkpoint " + std::to_string(k - 1));
        const ke::Vector3 to = anchorNamed(closers[k - 1]);
        const tinystl::shared_ptr<GameObject> door = scene->FindGameObjectByTag(ke::string(tag.c_str()));
        Physics::RaycastHit hit;
        REQUIRE(SweepHits(*scene, from, to, hit));
        REQUIRE(hit.rigidBody);
        CHECK(hit.rigidBody->gameObject() == door);
        scene->RemoveGameObject(door);
        CHECK_FALSE(SweepHits(*scene, from, to, hit));
        scene->AddGameObject(door);
    }
    CHECK(log.errors.empty());
    for (const std::string& error : log.errors)
        WARN(error);
}
