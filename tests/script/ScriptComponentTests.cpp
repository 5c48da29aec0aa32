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

    // The component is built in code and not loaded, so the after-load callback is called by hand;
    // once it has run, the editor fields have their type and data. Tests fill those fields before
    // AddScripted, because OnEnable reads them.
    tinystl::shared_ptr<LuaComponent> MakeComponent(ScriptFixture& f, const char* path)
    {
        auto component = tinystl::make_shared<LuaComponent>();
        component->script = Script(f, path);
        component->OnAfterDeserializeCallback();
        return component;
    }

    // A static trigger box tagged "gate" across the x axis at x = 3.
    void AddGate(Scene& scene)
    {
        BodyDesc trigger;
        trigger.position = {3.0f, 0.0f, 0.0f};
        trigger.isStatic = true;
        trigger.isTrigger = true;
        trigger.layer = "default";
        trigger.colliders = {Box({1.0f, 4.0f, 4.0f})};
        // The mover script logs this tag when its body enters the trigger.
        AddBody(scene, trigger)->gameObject()->tag = "gate";
    }

    // The mover's editor field `velocity`.
    void SetVelocity(LuaComponent& mover, ke::Vector3 velocity)
    {
        // Works only for the mover script, whose one field is `velocity`: the write goes to field
        // 0 through an unchecked cast, so with another script it could overwrite data of a
        // different type.
        REQUIRE(mover.genericObject.type);
        *static_cast<ke::Vector3*>(mover.genericObject.type->fields[0].GetPtr(mover.genericObject.data)) = velocity;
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
        // Without gravity the body stays on its straight line through the gate, moved only by the
        // velocity it is given.
        body->gravityFactor = 0.0f;
        body->activateOnCreation = true;
        go->AddComponent(body);
        go->AddComponent(component);
        // Comes last, so the object enters the scene with its components in place. The script's
        // OnEnable output is in the log when this returns.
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
    // Set before the component enters the scene: the 2 in "mover enabled 2" is this x value.
    SetVelocity(*component, {2.0f, 0.0f, 0.0f});

    auto scene = MakePhysicsScene();
    AddGate(*scene);
    auto go = AddScripted(*scene, component, {0.0f, 0.0f, 0.0f});
    CHECK(f.Logged(LogLevel::Log, "mover enabled 2"));
    // With an instance the component takes part in updates; the missing-module test below finds
    // this flag set when there is none.
    CHECK(!component->HasFlag(Component::IGNORE_UPDATE));
    CHECK(component->HasFlag(Component::IGNORE_RENDER_UPDATE));

    // At 2 units per second the body needs 1.5 simulated seconds to get from 0 to 3, and the steps
    // have to cover that.
    StepScene(*scene, 120);
    auto body = go->GetComponent<RigidBody>();
    // The trigger reports the contact but does not slow the body down.
    CHECK(body->GetLinearVelocity().x == Approx(2.0f));
    CHECK(body->GetPosition().x > 3.0f);
    CHECK(f.Logged(LogLevel::Log, "trigger entered gate 1"));

    // Disabling calls OnDisable and releases the instance; the trigger no longer reaches it.
    component->SetEnabled(false);
    CHECK(f.Logged(LogLevel::Log, "mover disabled"));
    CHECK(!component->ref);
    scene->RemoveGameObject(go);
}

TEST_CASE("A scene file's script component keeps its stored editor values and moves its body")
{
    ScriptFixture f;
    auto stored = tinystl::static_pointer_cast<Scene>(f.db.Load(ke::string_view("scenes/mover.asset"), Scene::TypeOf()));
    REQUIRE(stored);
    // The scene that runs is a copy, so stepping it does not move the objects of the scene loaded
    // from the database.
    auto scene = tinystl::static_pointer_cast<Scene>(Object::Instantiate(tinystl::static_pointer_cast<Object>(stored)));
    REQUIRE(scene);
    // The components are enabled here: the line with the stored velocity is in the log right
    // after.
    scene->Init(false);
    CHECK(f.Logged(LogLevel::Log, "mover enabled 2"));
    auto mover = scene->FindGameObjectByTag("mover");
    REQUIRE(mover);
    auto component = mover->GetComponent<LuaComponent>();
    REQUIRE(component);
    // The stored field the script no longer declares is dropped.
    CHECK(!component->genericObject.type->FindField("removedField"));
    // After two steps the body has not reached the gate, so the line found after 120 more comes
    // from the movement and not from start-up.
    StepScene(*scene, 2);
    CHECK_FALSE(f.Logged(LogLevel::Log, "trigger entered gate 1"));
    StepScene(*scene, 120);
    CHECK(mover->GetComponent<RigidBody>()->GetPosition().x > 3.0f);
    CHECK(f.Logged(LogLevel::Log, "trigger entered gate 1"));
    scene->Term();
}

TEST_CASE("Reload rebuilds the instances of enabled components")
{
    ScriptFixture f;
    auto scene = MakePhysicsScene();
    auto component = MakeComponent(f, "scripts/version.lua");
    AddScripted(*scene, component, {0.0f, 0.0f, 0.0f});
    CHECK(f.Logged(LogLevel::Log, "version 1"));

    // The new source has no OnDisable, so the "version off 1" expected after the reload can only
    // come from the instance of the old code.
    f.WriteSource("scripts/version.lua",
                  "local V = { number = 2 } V.__index = V\n"
                  "function V.new() return setmetatable({}, V) end\n"
                  "function V:OnEnable() Log('version', V.number) end\n"
                  "return V\n");
    // The test does not touch the component itself: the reload disables the old instance and
    // enables one made from the new code.
    f.host.ReloadScripts();
    CHECK(f.Logged(LogLevel::Log, "version off 1"));
    CHECK(f.Logged(LogLevel::Log, "version 2"));
    CHECK(component->ref);
}

TEST_CASE("A missing module leaves the component without an instance and out of the updates")
{
    ScriptFixture f;
    // The script object is made in memory and its name matches no module, so the failure comes
    // when the component is enabled, not when an asset is loaded.
    auto component = tinystl::make_shared<LuaComponent>();
    component->script = tinystl::make_shared<LuaScript>();
    component->script->name = "nowhere";
    auto scene = MakePhysicsScene();
    AddScripted(*scene, component, {0.0f, 0.0f, 0.0f});
    CHECK(f.Logged(LogLevel::Error, "No lua module with name nowhere"));
    CHECK(!component->ref);
    CHECK(component->HasFlag(Component::IGNORE_UPDATE));
    // The scene has to step normally with a component that has no instance.
    StepScene(*scene, 2);
}

TEST_CASE("Editor fields reach the instance before OnEnable and survive script edits by name and type")
{
    ScriptFixture f;
    auto component = MakeComponent(f, "scripts/fields.lua");
    // Keeps the old type alive after the component gets a new one. `offset` and `target` point
    // into it, and the pointer comparison further down means something only while both types
    // exist.
    auto type = component->genericObject.type;
    REQUIRE(type);
    REQUIRE(type->fields.size() == 2);
    const ReflectedField* offset = type->FindField("offset");
    const ReflectedField* target = type->FindField("target");
    REQUIRE(offset);
    REQUIRE(target);
    CHECK(target->type->IsSharedPtr());
    *static_cast<ke::Vector3*>(offset->GetPtr(component->genericObject.data)) = {0.0f, 7.0f, 0.0f};

    auto scene = MakePhysicsScene();
    AddScripted(*scene, component, {0.0f, 0.0f, 0.0f});
    // The instance keeps its class as metatable; the class got the component type's, and the
    // instance the component's methods.
    CHECK(f.Logged(LogLevel::Log, "fields enabled 7 true true true function"));
    // No editor table is bound yet when `new` runs for the first time; the second enable below
    // finds it bound and logs true.
    CHECK(f.Logged(LogLevel::Log, "fields new false"));

    // Disable and enable again: a new instance through new, which gets the still-bound table.
    component->SetEnabled(false);
    component->SetEnabled(true);
    CHECK(f.Logged(LogLevel::Log, "fields new true"));

    // The script renames a field: the value of the unchanged one stays, the renamed one is new.
    f.WriteSource("scripts/fields.lua",
                  "local F = {} F.__index = F\n"
                  "F.__editorInfo = { fields = { offset = Vector3, aim = Vector3 } }\n"
                  "function F.new() return setmetatable({}, F) end\n"
                  "return F\n");
    f.host.ReloadScripts();
    auto reloaded = tinystl::static_pointer_cast<LuaScript>(f.db.Load(ke::string_view("scripts/fields.lua"), LuaScript::TypeOf()));
    // The component takes the newly loaded script, and the callback rebuilds its data. A value is
    // carried over when name and type both match: `offset` keeps y = 7, `aim` starts at 0 and
    // `target` goes away. From then on the data has the new type's layout, so fields must be
    // looked up in `newType`.
    component->script = reloaded;
    component->OnAfterDeserializeCallback();
    auto newType = component->genericObject.type;
    REQUIRE(newType);
    CHECK(newType.get() != type.get());
    CHECK(static_cast<ke::Vector3*>(newType->FindField("offset")->GetPtr(component->genericObject.data))->y == 7.0f);
    CHECK(static_cast<ke::Vector3*>(newType->FindField("aim")->GetPtr(component->genericObject.data))->y == 0.0f);
    CHECK(!newType->FindField("target"));
}

TEST_CASE("Trigger subscriptions follow enables: one call per contact, none after the component is gone")
{
    ScriptFixture f;
    auto scene = MakePhysicsScene();
    AddGate(*scene);
    auto component = MakeComponent(f, "scripts/mover.lua");
    SetVelocity(*component, {2.0f, 0.0f, 0.0f});
    auto go = AddScripted(*scene, component, {0.0f, 0.0f, 0.0f});
    // With these two rounds the component is enabled three times in total. If a disable left its
    // subscription behind, the single contact would reach the script more than once.
    component->SetEnabled(false);
    component->SetEnabled(true);
    component->SetEnabled(false);
    component->SetEnabled(true);
    StepScene(*scene, 120);
    CHECK(f.Logged(LogLevel::Log, "trigger entered gate 1"));
    CHECK_FALSE(f.Logged(LogLevel::Log, "trigger entered gate 2"));

    // A second mover is removed from its object before it reaches the gate: its body goes on,
    // the script hears nothing.
    auto second = MakeComponent(f, "scripts/mover.lua");
    SetVelocity(*second, {2.0f, 0.0f, 0.0f});
    auto go2 = AddScripted(*scene, second, {0.0f, 0.0f, 2.0f});
    // The body gets its velocity directly, so it keeps moving towards the gate after its script is
    // gone.
    go2->GetComponent<RigidBody>()->SetLinearVelocity({2.0f, 0.0f, 0.0f});
    // The first mover's contact is already in the log, so only messages from this index on are
    // searched.
    const size_t before = f.log.messages.size();
    go2->RemoveComponent(tinystl::static_pointer_cast<Component>(second));
    // Drops the test's own reference, so the test does not keep the component alive until the
    // contact.
    second.reset();
    StepScene(*scene, 120);
    for (size_t i = before; i < f.log.messages.size(); ++i)
        CHECK(f.log.messages[i].text.find("trigger entered") == std::string::npos);
}

TEST_CASE("A module whose registered value is a text is reported, and the component stays without instance")
{
    ScriptFixture f;
    auto component = MakeComponent(f, "scripts/textmodule.lua");
    auto scene = MakePhysicsScene();
    // No body is needed: the instance already fails when the object enters the scene.
    auto go = tinystl::make_shared<GameObject>();
    go->AddComponent(component);
    scene->AddGameObject(go);
    // The expected text is the module's value itself, repeated in the error.
    CHECK(f.Logged(LogLevel::Error, "this module is only text"));
    CHECK(!component->ref);
    StepScene(*scene, 2);
}
