// Script components in a scene: callbacks, editor fields, triggers, reload.
#include "ScriptTestSupport.h"

#include "KEngine/GameObject.h"
#include "KEngine/Lua/LuaComponent.h"
#include "KEngine/Lua/LuaScript.h"

namespace
{
    tinystl::shared_ptr<LuaScript> Script(ScriptFixture& f, const char* path)
    {
        auto script = tinystl::static_pointer_cast<LuaScript>(f.db.Load(ke::string_view(path, strlen(path)), LuaScript::TypeOf()));
        REQUIRE(script);
        return script;
    }

    tinystl::shared_ptr<LuaComponent> MakeComponent(ScriptFixture& f, const char* path)
    {
        auto component = tinystl::make_shared<LuaComponent>();
        component->script = Script(f, path);
        component->OnAfterDeserializeCallback();
        return component;
    }

    // A dynamic sphere with the component, without gravity.
    tinystl::shared_ptr<GameObject> AddScripted(Scene& scene, const tinystl::shared_ptr<LuaComponent>& component, ke::Vector3 position)
    {
        auto go = tinystl::make_shared<GameObject>();
        go->tag = "mover";
        auto transform = tinystl::make_shared<Transform>();
        transform->SetPosition(position);
        go->AddComponent(transform);
        go->AddComponent(Sphere(0.5f));
        auto body = tinystl::make_shared<RigidBody>();
        body->layer = "default";
        body->gravityFactor = 0.0f;
        body->activateOnCreation = true;
        go->AddComponent(body);
        go->AddComponent(component);
        scene.AddGameObject(go);
        return go;
    }
}

TEST_CASE("A script component logs in OnEnable, moves its body through reflected methods and gets triggers")
{
    ScriptFixture f;
    auto component = MakeComponent(f, "scripts/mover.lua");
    // The editor fields: the value field is kept, the entry that is not a type is left out.
    REQUIRE(component->genericObject.type);
    REQUIRE(component->genericObject.type->fields.size() == 1);
    *static_cast<ke::Vector3*>(component->genericObject.type->fields[0].GetPtr(component->genericObject.data)) = {2.0f, 0.0f, 0.0f};

    auto scene = MakePhysicsScene();
    BodyDesc trigger;
    trigger.position = {3.0f, 0.0f, 0.0f};
    trigger.isStatic = true;
    trigger.isTrigger = true;
    trigger.layer = "default";
    trigger.colliders = {Box({1.0f, 4.0f, 4.0f})};
    AddBody(*scene, trigger)->gameObject()->tag = "gate";
    auto go = AddScripted(*scene, component, {0.0f, 0.0f, 0.0f});
    CHECK(f.Logged(LogLevel::Log, "mover enabled 2"));
    CHECK(!component->HasFlag(Component::IGNORE_UPDATE));
    CHECK(component->HasFlag(Component::IGNORE_RENDER_UPDATE));

    StepScene(*scene, 120);
    auto body = go->GetComponent<RigidBody>();
    CHECK(body->GetLinearVelocity().x == Approx(2.0f));
    CHECK(body->GetPosition().x > 3.0f);
    CHECK(f.Logged(LogLevel::Log, "trigger entered gate 1"));

    // Disabling calls OnDisable and releases the instance; the trigger no longer reaches it.
    component->SetEnabled(false);
    CHECK(f.Logged(LogLevel::Log, "mover disabled"));
    CHECK(!component->ref);
    scene->RemoveGameObject(go);
}

TEST_CASE("Reload rebuilds the instances of enabled components")
{
    ScriptFixture f;
    auto scene = MakePhysicsScene();
    auto component = MakeComponent(f, "scripts/version.lua");
    AddScripted(*scene, component, {0.0f, 0.0f, 0.0f});
    CHECK(f.Logged(LogLevel::Log, "version 1"));

    f.WriteSource("scripts/version.lua",
                  "local V = { number = 2 } V.__index = V\n"
                  "function V.new() return setmetatable({}, V) end\n"
                  "function V:OnEnable() Log('version', V.number) end\n"
                  "return V\n");
    f.host.ReloadScripts();
    CHECK(f.Logged(LogLevel::Log, "version off 1"));
    CHECK(f.Logged(LogLevel::Log, "version 2"));
    CHECK(component->ref);
}

TEST_CASE("A missing module leaves the component without an instance and out of the updates")
{
    ScriptFixture f;
    auto component = tinystl::make_shared<LuaComponent>();
    component->script = tinystl::make_shared<LuaScript>();
    component->script->name = "nowhere";
    auto scene = MakePhysicsScene();
    AddScripted(*scene, component, {0.0f, 0.0f, 0.0f});
    CHECK(f.Logged(LogLevel::Error, "No lua module with name nowhere"));
    CHECK(!component->ref);
    CHECK(component->HasFlag(Component::IGNORE_UPDATE));
    StepScene(*scene, 2);
}
