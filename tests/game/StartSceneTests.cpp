// The game's start scene as `make run` starts it: the asset tree copied, its generated content
// written and converted, then the engine started on it with the game's own configuration.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include "GameTestSupport.h"
#include "KEngine/GameObject.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/PrimitiveColliders.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Resources/Animation.h"
#include "KEngine/Resources/BlenderSceneLoader.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Transform.h"

namespace fs = std::filesystem;

namespace
{
    tinystl::shared_ptr<BlenderSceneLoader> LoaderOf(Scene& scene, const char* tag)
    {
        tinystl::shared_ptr<GameObject> object = scene.FindGameObjectByTag(ke::string(tag));
        return object ? object->GetComponent<BlenderSceneLoader>() : nullptr;
    }

    std::vector<ke::Matrix4> BoneMatrices(const MeshRenderer& renderer)
    {
        return std::vector<ke::Matrix4>(renderer.bonesFinalMatrices.begin(), renderer.bonesFinalMatrices.end());
    }
}

TEST_CASE("The start scene loads its models, walks its character and simulates its bodies", "[game]")
{
    const fs::path assets = PrepareGameAssets("start-scene");
    ErrorCapture log;
    {
        // The game's configuration starts on the level: this test names its scene.
        RunningGame game(assets, {"scene=scenes/start.asset"});
        REQUIRE(game.started);
        game.Frames(2);
        tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        REQUIRE(scene);
        CHECK(std::string(SceneManager::GetCurrentScenePath().c_str()) == "scenes/start.asset");

        // The objects stand where the scene puts them.
        const ke::Vector4 survivorAt = scene->FindGameObjectByTag(ke::string("Survivor"))->transform()->GetMatrix().GetColumn(3);
        CHECK((survivorAt.x == 0.0f && survivorAt.y == 0.5f && survivorAt.z == 0.0f));

        // Both models loaded from the cache, each node made an object and each mesh a renderer.
        tinystl::shared_ptr<BlenderSceneLoader> ground = LoaderOf(*scene, "Ground");
        tinystl::shared_ptr<BlenderSceneLoader> survivor = LoaderOf(*scene, "Survivor");
        for (const tinystl::shared_ptr<BlenderSceneLoader>& loader : {ground, survivor})
        {
            REQUIRE(loader);
            REQUIRE(loader->scene);
            REQUIRE_FALSE(loader->scene->meshes.empty());
            for (const tinystl::shared_ptr<Mesh>& mesh : loader->scene->meshes)
            {
                CHECK(mesh->GetVertexCount() > 0);
                CHECK(mesh->GetIndexCount() > 0);
            }
            size_t renderedMeshes = 0;
            for (const tinystl::shared_ptr<GameObject>& object : loader->createdObjects)
            {
                tinystl::shared_ptr<MeshRenderer> renderer = object->GetComponent<MeshRenderer>();
                renderedMeshes += renderer && renderer->mesh ? 1 : 0;
            }
            CHECK(renderedMeshes >= loader->scene->meshes.size());
        }

        // The character plays its walk: its bones move from one frame to the next.
        tinystl::shared_ptr<Animator> animator;
        for (const tinystl::shared_ptr<GameObject>& object : survivor->createdObjects)
            if (!animator)
                animator = object->GetComponent<Animator>();
        REQUIRE(animator);
        REQUIRE(animator->currentAnimation);
        CHECK(std::string(animator->currentAnimation->name.c_str()) == "Walk");
        REQUIRE(animator->meshRenderer);
        REQUIRE_FALSE(animator->meshRenderer->bonesFinalMatrices.empty());
        const std::vector<ke::Matrix4> before = BoneMatrices(*animator->meshRenderer);
        const float timeBefore = animator->currentTime;
        game.Frames(10);
        CHECK(animator->currentTime > timeBefore);
        CHECK(BoneMatrices(*animator->meshRenderer) != before);

        // The ground is a static body of the scene's world as large as it is drawn (20 x 20 m, by
        // its object's scale): a ray finds its top near its edge and nothing beyond it, and a crate
        // dropped above its corner falls and comes to rest on it.
        REQUIRE(scene->physicsWorld);
        CHECK(scene->physicsWorld->GetBodyCount() >= 1);
        const float groundTop = ground->scene->meshes[0]->aabb.max.y;
        Physics::RaycastHit hit;
        REQUIRE(scene->physicsWorld->Raycast(hit, Ray({0.1f, 10.0f, -0.2f}, {0.0f, -1.0f, 0.0f}), 20.0f, -1));
        CHECK(hit.point.y == Approx(groundTop).margin(0.01f));
        REQUIRE(scene->physicsWorld->Raycast(hit, Ray({9.7f, 10.0f, -9.7f}, {0.0f, -1.0f, 0.0f}), 20.0f, -1));
        CHECK(hit.point.y == Approx(groundTop).margin(0.01f));
        CHECK_FALSE(scene->physicsWorld->Raycast(hit, Ray({10.3f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}), 20.0f, -1));

        auto crate = tinystl::make_shared<GameObject>();
        auto transform = tinystl::make_shared<Transform>();
        transform->SetPosition({9.0f, 4.0f, -9.0f});
        crate->AddComponent(transform);
        auto box = tinystl::make_shared<BoxCollider>();
        box->size = {0.5f, 0.5f, 0.5f};
        crate->AddComponent(box);
        auto body = tinystl::make_shared<RigidBody>();
        body->activateOnCreation = true;
        crate->AddComponent(body);
        scene->AddGameObject(crate);
        game.Frames(5);
        CHECK(body->GetPosition().y < 4.0f);
        game.Frames(175);
        CHECK(body->GetPosition().y == Approx(groundTop + 0.25f).margin(0.02f));
        CHECK(std::fabs(body->GetPosition().x - 9.0f) < 0.5f);
    }
    CHECK(log.errors.empty());
    for (const std::string& error : log.errors)
        WARN(error);
}
