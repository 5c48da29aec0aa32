// Game objects: components by type and name, the hierarchy, active state and moving between scenes.
#include "SceneTestSupport.h"

#include "CaptureSink.h"
#include "KEngine/Transform.h"

TEST_CASE("Debug names carry the tag")
{
    CHECK(std::string(MakeObject("Player")->GetDbgName().c_str()) == "GameObject 'Player'");
    // An object made without a name has an empty tag, and the quotes are still printed.
    CHECK(std::string(MakeObject()->GetDbgName().c_str()) == "GameObject ''");
}

TEST_CASE("Components by type and by name")
{
    // Types are looked up by name further down, so they have to be registered before that.
    EnsureTypesRegistered();
    auto go = MakeObject("go");
    auto plain = tinystl::make_shared<PlainComponent>();
    // A null component is ignored and leaves no empty entry, as the count of 1 after the next call
    // shows.
    go->AddComponent(tinystl::shared_ptr<Component>());
    go->AddComponent(plain);
    CHECK(go->GetComponents().size() == 1);
    CHECK(plain->gameObject() == go);

    tinystl::shared_ptr<Component> byName = go->AddComponent(ke::string("ScriptedComponent"));
    REQUIRE(byName);
    CHECK(byName->GetType() == ScriptedComponent::TypeOf());
    CHECK(go->GetComponents().size() == 2);
    CHECK(go->GetComponent(ke::string("ScriptedComponent")) == byName);
    CHECK(go->GetComponent(Component::TypeOf()) == plain);  // a base type matches the first
    CHECK(go->GetComponent<ScriptedComponent>() == byName);
    CHECK_FALSE(go->GetComponent<OtherScriptedComponent>());
    // The cast selects the overload that takes a type. A null type finds nothing, although the
    // object does hold components.
    CHECK_FALSE(go->GetComponent(static_cast<const ReflectedTypeBase*>(nullptr)));
    CHECK_FALSE(go->transform());

    struct Row
    {
        const char* name;
        const char* message;
    };
    // Two different failures: a name that is not registered, and a registered type that is not a
    // component. Both return null, log a warning and leave the two existing components alone.
    for (const Row& row : {Row{"NoSuchType", "Unknown type NoSuchType"}, Row{"Scene", "Type Scene is not a component"}})
    {
        INFO(row.name);
        // A new sink for each row, so a message from the row before cannot satisfy the check.
        CaptureSink sink;
        CHECK_FALSE(go->AddComponent(ke::string(row.name)));
        CHECK(sink.Contains(LogLevel::Warning, row.message));
        CHECK(go->GetComponents().size() == 2);
    }
    CaptureSink sink;
    CHECK_FALSE(go->GetComponent(ke::string("NoSuchType")));
    CHECK(sink.Contains(LogLevel::Warning, "Unknown type NoSuchType"));

    // Removing: a component the object does not hold changes nothing; the removed one keeps its link.
    go->RemoveComponent(tinystl::make_shared<PlainComponent>());
    CHECK(go->GetComponents().size() == 2);
    go->RemoveComponent(plain);
    CHECK(go->GetComponents().size() == 1);
    // The entry that came second moves up to index 0, so an index into this list does not survive
    // a removal.
    CHECK(go->GetComponents()[0] == byName);
    CHECK(plain->gameObject() == go);
}

TEST_CASE("GetComponentInParent walks up from the object itself")
{
    auto grandparent = MakeObject("grandparent");
    auto parent = MakeObject("parent");
    auto child = MakeObject("child");
    parent->SetParent(grandparent);
    child->SetParent(parent);
    auto top = tinystl::make_shared<PlainComponent>();
    grandparent->AddComponent(top);
    // Neither child nor parent holds a match, so the walk goes up two levels. Once child has a
    // component of that type, the nearer one wins.
    CHECK(child->GetComponentInParent(PlainComponent::TypeOf()) == top);
    auto own = tinystl::make_shared<PlainComponent>();
    child->AddComponent(own);
    CHECK(child->GetComponentInParent(PlainComponent::TypeOf()) == own);
    CHECK_FALSE(child->GetComponentInParent(ScriptedComponent::TypeOf()));
    CHECK_FALSE(child->GetComponentInParent(nullptr));
}

TEST_CASE("ToShared shares the game object's entry")
{
    tinystl::shared_ptr<ScriptedComponent> c = MakeScripted("c");
    ScriptedComponent* raw = c.get();
    {
        auto go = MakeObject();
        go->AddComponent(c);
        // Counted after AddComponent, so the reference held by the object is already included. The
        // rise by exactly one proves that ToShared joins the existing ownership; a second,
        // separate owner would delete the component twice.
        const int before = c.use_count();
        tinystl::shared_ptr<ScriptedComponent> shared = Component::ToShared(raw);
        CHECK(shared.get() == raw);
        CHECK(c.use_count() == before + 1);
        auto stranger = MakeScripted("stranger");
        // The link to the game object alone is not enough. This component points at go but is not
        // in its list, so there is no entry to share.
        stranger->m_gameObject = go;
        CHECK_FALSE(Component::ToShared(stranger.get()));
    }
    // The component is still alive through c, but its game object ended with the scope, so the
    // result is null.
    CHECK_FALSE(Component::ToShared(raw));
}

TEST_CASE("Active state: children keep theirs, objects outside a scene are left alone")
{
    Journal().clear();
    auto loose = MakeObject();
    loose->SetActive(false);
    CHECK(loose->IsActiveSelf());

    auto scene = MakeInitedScene();
    auto parent = MakeObject("parent");
    tinystl::shared_ptr<ScriptedComponent> childComponent;
    auto child = MakeScriptedObject("child", &childComponent);
    child->SetParent(parent);
    scene->AddGameObject(parent);
    REQUIRE(child->IsActiveInHierarchy());

    parent->SetActive(false);
    CHECK_FALSE(parent->IsActiveInHierarchy());
    // Switching off the parent is not passed down: the child keeps its active state and its
    // component stays enabled. Code that wants a whole subtree off has to switch off each object.
    CHECK(child->IsActiveInHierarchy());
    CHECK(childComponent->IsEnabled());

    // A child activated under an inactive parent is active only by its own switch.
    child->SetActive(false);
    CHECK_FALSE(childComponent->IsEnabled());
    // The state in the hierarchy is worked out from the parent at the moment of this call. The
    // parent is inactive, so the child's own switch goes on and nothing is enabled.
    child->SetActive(true);
    CHECK(child->IsActiveSelf());
    CHECK_FALSE(child->IsActiveInHierarchy());
    CHECK_FALSE(childComponent->IsEnabled());

    parent->SetActive(true);
    CHECK(parent->IsActiveInHierarchy());
    CHECK_FALSE(child->IsActiveInHierarchy());  // not visited
    // The child's own switch is already on, yet the call must not return early because of that: it
    // is what makes the child look at its parent again.
    child->SetActive(true);
    CHECK(child->IsActiveInHierarchy());
    CHECK(childComponent->IsEnabled());
    // The two calls come from entering the scene and from the last activation. The activation
    // under the inactive parent adds none.
    CHECK(JournalCount("child.OnEnable") == 2);
    CHECK(JournalCount("child.OnDisable") == 1);
}

TEST_CASE("SetParent: a root stays in its scene, an outside subtree enters the parent's scene")
{
    auto scene = MakeInitedScene();
    auto parent = MakeObject("parent");
    auto go = MakeObject("go");
    // Linked before the parent enters the scene, so a single AddGameObject takes in both objects.
    go->SetParent(parent);
    scene->AddGameObject(parent);
    REQUIRE(scene->GetAllGameObjects().size() == 2);

    // A null parent makes the object a root but does not take it out of the scene, so the scene
    // still lists both objects.
    go->SetParent(tinystl::shared_ptr<GameObject>());
    CHECK(parent->GetDirectChildren().empty());
    CHECK_FALSE(go->GetParent());
    CHECK(go->GetScene() == scene);
    CHECK(scene->GetAllGameObjects().size() == 2);

    auto outside = MakeObject("outside");
    auto outsideChild = MakeObject("outsideChild");
    outsideChild->SetParent(outside);
    // Brings two objects in with one call, because the child of outside comes along: 2 + 2 = 4.
    outside->SetParent(go);
    CHECK(outside->GetScene() == scene);
    CHECK(outsideChild->GetScene() == scene);
    CHECK(outside->GetParent() == go);
    CHECK(scene->GetAllGameObjects().size() == 4);

    // Into another scene: the subtree moves and the new link holds.
    auto otherScene = MakeInitedScene();
    auto otherRoot = MakeObject("otherRoot");
    otherScene->AddGameObject(otherRoot);
    // The same two objects change scenes, which leaves 4 - 2 = 2 here and makes 1 + 2 = 3 there.
    // The old parent must also drop its entry, or the object would be listed under two parents.
    outside->SetParent(otherRoot);
    CHECK(outside->GetParent() == otherRoot);
    CHECK(otherRoot->GetDirectChildren().size() == 1);
    CHECK(go->GetDirectChildren().empty());
    CHECK(outside->GetScene() == otherScene);
    CHECK(outsideChild->GetScene() == otherScene);
    CHECK(scene->GetAllGameObjects().size() == 2);
    CHECK(otherScene->GetAllGameObjects().size() == 3);
}

TEST_CASE("SetParent refuses the object itself and its descendants")
{
    auto root = MakeObject("root");
    auto child = MakeObject("child");
    auto grandchild = MakeObject("grandchild");
    child->SetParent(root);
    grandchild->SetParent(child);
    // Either target would close a loop, for example root, child, grandchild and back to root. A
    // walk up the parents, as in GetComponentInParent, would then never reach an end.
    for (const auto& target : {root, grandchild})
    {
        INFO(target->tag.c_str());
        CaptureSink sink;
        root->SetParent(target);
        CHECK(sink.messages.size() == 1);
        CHECK(sink.messages[0].level == LogLevel::Error);
        // The refusal must leave every link as it was: root still has no parent and still holds
        // its one child.
        CHECK_FALSE(root->GetParent());
        CHECK(root->GetDirectChildren().size() == 1);
        CHECK(grandchild->GetDirectChildren().empty());
    }
}

TEST_CASE("ForSelfAndEachChildRecursive visits the object and its direct children only")
{
    auto root = MakeObject("root");
    auto child = MakeObject("child");
    auto grandchild = MakeObject("grandchild");
    child->SetParent(root);
    grandchild->SetParent(child);
    std::vector<std::string> visited;
    // The grandchild is linked to prove that the visit stops after one level. A caller that needs
    // the whole subtree has to go down further itself.
    root->ForSelfAndEachChildRecursive([&](const tinystl::shared_ptr<GameObject>& go) { visited.push_back(go->tag.c_str()); });
    CHECK(visited == std::vector<std::string>{"root", "child"});
}
