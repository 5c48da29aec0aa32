// Physics world state files, loaded into a scene of three bodies (one static) and stepped once.
// Each input gets a new scene; what the engine builds once a process is built once here too.
#include <cstdint>

#include <imgui.h>

#include "BulletBlockCache.h"
#include "FuzzSupport.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/GameObject.h"
#include "KEngine/KTime.h"
#include "KEngine/Physics/PhysicsSettings.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/PrimitiveColliders.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

namespace
{
    PhysicsSystem& FuzzPhysics()
    {
        static PhysicsSystem* system = [] {
            fuzz::BulletBlockCache::Install();
            GameLibraryStaticStorage::Get().Init();
            // The engine's own context: scenes share its font atlas instead of building one each.
            ImGui::CreateContext();
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
            auto* physics = new PhysicsSystem();
            physics->settings = tinystl::make_shared<PhysicsSettings>();
            TimeClock::Init(ClockSettings{1.0f, 60});
            TimeClock::Update(ClockSettings{1.0f, 60});
            return physics;
        }();
        return *system;
    }

    void AddBody(Scene& scene, ke::Vector3 position, bool isStatic)
    {
        auto go = tinystl::make_shared<GameObject>();
        auto transform = tinystl::make_shared<Transform>();
        transform->SetPosition(position);
        go->AddComponent(transform);
        auto box = tinystl::make_shared<BoxCollider>();
        box->size = {1.0f, 1.0f, 1.0f};
        go->AddComponent(box);
        auto body = tinystl::make_shared<RigidBody>();
        body->isStatic = isStatic;
        body->activateOnCreation = true;
        go->AddComponent(body);
        scene.AddGameObject(go);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPhysics();
    auto scene = tinystl::make_shared<Scene>();
    scene->Init(false);
    AddBody(*scene, {0.0f, -0.5f, 0.0f}, true);
    AddBody(*scene, {0.0f, 3.0f, 0.0f}, false);
    AddBody(*scene, {2.0f, 5.0f, 0.0f}, false);
    fuzz::MemoryFile file(fuzz::Text(data, size));
    if (scene->physicsWorld->LoadWorldState(file.Path().c_str()))
        scene->Update();
    scene->Term();
    return 0;
}
