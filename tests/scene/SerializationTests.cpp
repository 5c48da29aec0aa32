// Stored forms: a transform's three keys, a scene written and read back to an equal hierarchy,
// game-object repair after loading, and prefab layers.
#include "SceneTestSupport.h"

#include <cmath>
#include <kyaml/kyaml.h>
#include "KEngine/Prefab.h"
#include "KEngine/Transform.h"

namespace
{
    using ke::Vector3;

    // Converts with std::stof, which throws on text that is not a number, so a malformed element
    // fails the test.
    std::vector<float> ReadFloats(const kyaml::NodeRef& node)
    {
        std::vector<float> values;
        for (kyaml::NodeRef element : node.Children())
            values.push_back(std::stof(std::string(element.Val())));
        return values;
    }

    // The first top-level entry of `document` whose key starts with `typeName` "$".
    kyaml::NodeRef FindEntry(kyaml::Tree& document, const std::string& typeName)
    {
        for (kyaml::NodeRef entry : document.Root().Children())
        {
            // With start position 0, rfind can match only at the beginning. The "$" ends the type
            // name: "Scene" finds "Scene$0" but would pass over "SceneTime$1".
            if (std::string(entry.Key()).rfind(typeName + "$", 0) == 0)
                return entry;
        }
        // The default node stands for no match; callers can tell it by Valid.
        return kyaml::NodeRef();
    }

    // Plain components are named by their value, so the one with value 2 gives "plain2" and a test
    // can tell instances and their order apart. Other components give their type name.
    std::vector<std::string> ComponentNames(const GameObject& go)
    {
        std::vector<std::string> names;
        for (const auto& c : go.GetComponents())
        {
            if (c->GetType() == PlainComponent::TypeOf())
                names.push_back("plain" + std::to_string(static_cast<PlainComponent&>(*c).value));
            else
                names.push_back(c->GetType()->GetName());
        }
        return names;
    }
}

TEST_CASE("A transform is stored as position, Euler angles in degrees and the matrix scale")
{
    LoadingDatabase database;
    auto transform = tinystl::make_shared<Transform>();
    // The angle is pi / 6 radians about the Y axis, so the stored Euler angles have to be 0, 30
    // and 0 degrees. The matrix scale is 2 on each axis.
    transform->SetLocalMatrix(ke::Matrix4::Transform(Vector3(1, 2, 3), ke::Quaternion::FromAngleAxis(0.5235988f, Vector3(0, 1, 0)).ToMatrix(),
                                                     Vector3(2, 2, 2)));
    // Set to 9 while the matrix holds 2, so the check below shows which of the two was stored.
    transform->scale = Vector3(9, 9, 9);  // the member is not what is written
    kyaml::Tree document;
    REQUIRE(kyaml::Parse(document, WriteDocument(transform)));
    kyaml::NodeRef node = FindEntry(document, "Transform");
    REQUIRE(node.Valid());
    std::vector<std::string> keys;
    for (kyaml::NodeRef child : node.Children())
        keys.push_back(std::string(child.Key()));
    CHECK(keys == std::vector<std::string>{"pos", "euler", "scale"});
    CHECK(ReadFloats(node.Find("pos")) == std::vector<float>{1, 2, 3});
    const std::vector<float> euler = ReadFloats(node.Find("euler"));
    REQUIRE(euler.size() == 3);
    // Going from a matrix back to angles rounds, so the angles and the scale are compared within a
    // tolerance, while the position is compared exactly.
    CHECK(std::fabs(euler[0]) < 1e-3f);
    CHECK(std::fabs(euler[1] - 30.0f) < 1e-3f);
    CHECK(std::fabs(euler[2]) < 1e-3f);
    const std::vector<float> scale = ReadFloats(node.Find("scale"));
    REQUIRE(scale.size() == 3);
    for (float s : scale)
        CHECK(std::fabs(s - 2.0f) < 1e-5f);

    // Reading keeps what a node does not mention.
    auto read = tinystl::static_pointer_cast<Transform>(database.Load("Transform$0:\n  pos: [4, 5, 6]\n"));
    REQUIRE(read);
    // Column 3 of the matrix holds the translation.
    CHECK(read->GetLocalMatrix().GetColumn(3).xyz() == Vector3(4, 5, 6));
    // The node has no scale key, so the value of a fresh transform stays.
    CHECK(read->GetScale() == Vector3(1, 1, 1));
    // Loading changes the local matrix, so the world matrix has to be marked for recomputation.
    CHECK(read->isWorldMatrixDirty == 1);

    // An invalid node outside resetting mode changes nothing; the position set at the start is
    // still there.
    transform->Deserialize(SerializationContext(kyaml::NodeRef()));
    CHECK(transform->GetLocalMatrix().GetColumn(3).xyz() == Vector3(1, 2, 3));
}

TEST_CASE("A scene written and read back has an equal hierarchy")
{
    LoadingDatabase database;
    auto scene = MakeInitedScene();
    auto root = MakeObject("root");
    root->isStatic = true;
    auto rootTransform = tinystl::make_shared<Transform>();
    rootTransform->SetLocalPosition(Vector3(1, 2, 3));
    root->AddComponent(rootTransform);
    auto first = tinystl::make_shared<PlainComponent>();
    first->value = 1;
    auto second = tinystl::make_shared<PlainComponent>();
    second->value = 2;
    // A link between two components of one object shows whether references lead to the copy's own
    // objects after reading.
    second->link = first;
    root->AddComponent(first);
    root->AddComponent(second);
    auto child = MakeObject("child");
    child->AddComponent(tinystl::make_shared<Transform>());
    auto grandchild = MakeObject("grandchild");
    // The hierarchy is built from the bottom up before root is added, so adding root alone brings
    // in all three levels.
    grandchild->SetParent(child);
    child->SetParent(root);
    auto inactive = MakeObject("inactive");
    auto generated = MakeObject("generated");
    generated->SetRuntimeFlag(GameObject::RuntimeFlags::DontSerialize, true);
    scene->AddGameObject(root);
    scene->AddGameObject(inactive);
    scene->AddGameObject(generated);
    // Deactivated only after it was added, so the document holds an object that is part of the
    // scene but inactive.
    inactive->SetActive(false);

    const std::string text = WriteDocument(scene);
    INFO(text);
    CHECK(text.find("generated") == std::string::npos);
    auto copy = tinystl::static_pointer_cast<Scene>(database.Load(text));
    REQUIRE(copy);
    CHECK_FALSE(copy->IsInited());
    REQUIRE(copy->GetAllGameObjects().size() == 2);  // the roots, not yet taken in
    copy->Init(false);
    // The two roots plus child and grandchild; the generated object was never written.
    REQUIRE(copy->GetAllGameObjects().size() == 4);

    auto copyRoot = copy->FindGameObjectByTag(ke::string("root"));
    auto copyChild = copy->FindGameObjectByTag(ke::string("child"));
    auto copyGrandchild = copy->FindGameObjectByTag(ke::string("grandchild"));
    auto copyInactive = copy->FindGameObjectByTag(ke::string("inactive"));
    REQUIRE(copyRoot);
    REQUIRE(copyChild);
    REQUIRE(copyGrandchild);
    REQUIRE(copyInactive);
    CHECK(copyRoot != root);
    CHECK(copyRoot->isStatic);
    CHECK_FALSE(copyInactive->IsActiveSelf());
    // Inactive objects are taken in by Init too; they are only not active.
    CHECK(copyInactive->GetScene() == copy);
    CHECK(ComponentNames(*copyRoot) == std::vector<std::string>{"Transform", "plain1", "plain2"});
    CHECK(copyChild->GetParent() == copyRoot);
    CHECK(copyGrandchild->GetParent() == copyChild);
    REQUIRE(copyRoot->GetDirectChildren().size() == 1);
    CHECK(copyRoot->GetDirectChildren()[0] == copyChild);
    auto copySecond = tinystl::static_pointer_cast<PlainComponent>(copyRoot->GetComponents()[2]);
    // The link has to lead to the copy's own "plain1" at index 1, not to the component of the
    // original scene.
    CHECK(copySecond->link == copyRoot->GetComponents()[1]);
    for (const auto& c : copyRoot->GetComponents())
    {
        CHECK(c->gameObject() == copyRoot);
        CHECK(c->IsEnabled());
    }
    // The child's own transform is the identity, so its world position is that of the root.
    CHECK(copyChild->transform()->GetPosition() == Vector3(1, 2, 3));

    // Only roots are listed in the document's scene node.
    kyaml::Tree document;
    REQUIRE(kyaml::Parse(document, text));
    // The two are root and inactive. The child and grandchild are reached through their parents'
    // children lists.
    CHECK(FindEntry(document, "Scene").Find("gameObjects").NumChildren() == 2);
}

TEST_CASE("Loading a game object drops references that do not resolve and links the rest back")
{
    LoadingDatabase database;
    // No entry has the id missing. The reference stands between two valid ones in components and
    // before a valid one in children, so dropping it must neither cut the list short nor disturb
    // the order.
    auto go = tinystl::static_pointer_cast<GameObject>(database.Load("GameObject$0:\n"
                                                                       "  tag: loaded\n"
                                                                       "  flags: 0\n"
                                                                       "  components: [$1, $missing, $2]\n"
                                                                       "  children: [$missing, $3]\n"
                                                                       "PlainComponent$1:\n  value: 1\n"
                                                                       "PlainComponent$2:\n  value: 2\n"
                                                                       "GameObject$3:\n  tag: child\n"));
    REQUIRE(go);
    CHECK(std::string(go->tag.c_str()) == "loaded");
    // The document says flags: 0, which leaves the object inactive.
    CHECK_FALSE(go->IsActiveSelf());
    CHECK(ComponentNames(*go) == std::vector<std::string>{"plain1", "plain2"});
    for (const auto& c : go->GetComponents())
        CHECK(c->gameObject() == go);
    REQUIRE(go->GetDirectChildren().size() == 1);
    // The document lists children only; the link back to the parent is restored after loading.
    CHECK(go->GetDirectChildren()[0]->GetParent() == go);
}

namespace
{
    // A prefab whose own node extends another prefab of the same document through "__parent":
    // the asset database reads the extended node first, then the own node on top. The own node
    // comes first in the document, so that the prefab is the document's main object.
    tinystl::shared_ptr<Prefab> LoadDerived(LoadingDatabase& database, const std::string& ownNode, const std::string& otherEntries)
    {
        return tinystl::static_pointer_cast<Prefab>(database.Load(ownNode + otherEntries));
    }

    tinystl::shared_ptr<Prefab> LoadLayered(LoadingDatabase& database, const std::string& baseLayer, const std::string& ownLayer,
                                            const std::string& objects)
    {
        // Both layers are passed as lines already indented by two spaces, so they continue the
        // node headers written here. The parent key comes first in the own node.
        return LoadDerived(database, "Prefab$own:\n  __parent: $base\n" + ownLayer, "Prefab$base:\n" + baseLayer + objects);
    }

    // The entries both layers refer to. The values 1 to 3 become "plain1" to "plain3" in
    // ComponentNames.
    const std::string kObjects = "PlainComponent$c1:\n  value: 1\nPlainComponent$c2:\n  value: 2\nPlainComponent$c3:\n  value: 3\n"
                                 "GameObject$g1:\n  tag: inheritedChild\n";

    // Gives the keys the prefab writes, in order. The optional text receives the number of
    // component references, such as "2", or "none" when there is no components key.
    std::vector<std::string> WrittenKeys(const tinystl::shared_ptr<Prefab>& prefab, std::string* componentsText = nullptr)
    {
        SerializationContext context(tinystl::static_pointer_cast<Object>(prefab));
        SerializationContext entry = context.Child("Prefab$0");
        // Writes straight into one entry and skips the flush that WriteDocument does, because only
        // the keys of the prefab's own node matter here.
        Prefab::TypeOf()->Serialize(entry, prefab.get());
        std::vector<std::string> keys;
        kyaml::NodeRef node = context.GetYamlNode().Find("Prefab$0");
        for (kyaml::NodeRef child : node.Children())
            keys.push_back(std::string(child.Key()));
        if (componentsText)
            *componentsText = node.Find("components").Valid() ? std::to_string(node.Find("components").NumChildren()) : "none";
        return keys;
    }
}

TEST_CASE("Prefab layers: the extended node first, own additions last, and only the own layer written")
{
    LoadingDatabase database;
    // Each value differs from what a plain new object would show, such as flags: 0 for inactive,
    // so inherited values can be recognized in the result.
    const std::string base = "  tag: base\n  flags: 0\n  isStatic: true\n  components: [$c1, $c2]\n  children: [$g1]\n";

    SECTION("a node that only names its parent and a tag")
    {
        auto prefab = LoadLayered(database, base, "  tag: derived\n", kObjects);
        CHECK(ComponentNames(*prefab) == std::vector<std::string>{"plain1", "plain2"});
        CHECK(std::string(prefab->tag.c_str()) == "derived");
        // The own node does not mention flags, so the base layer's 0 holds.
        CHECK_FALSE(prefab->IsActiveSelf());
        CHECK(prefab->isStatic);
        REQUIRE(prefab->GetDirectChildren().size() == 1);
        CHECK(prefab->GetDirectChildren()[0]->GetParent() == prefab);
        // This component came with the extended node, so it does not belong to the prefab's own
        // layer.
        CHECK_FALSE(prefab->OwnsComponent(prefab->GetComponents()[0]));

        std::string components;
        // The own layer adds no components or children, so neither key appears. The plain fields
        // are written in full, even those whose values were inherited.
        CHECK(WrittenKeys(prefab, &components) == std::vector<std::string>{"tag", "flags", "isStatic"});
    }
    SECTION("a node that adds a component; runtime changes reach only the own layer")
    {
        auto prefab = LoadLayered(database, base, "  components: [$c3, $missing]\n", kObjects);
        CHECK(ComponentNames(*prefab) == std::vector<std::string>{"plain1", "plain2", "plain3"});
        CHECK(prefab->OwnsComponent(prefab->GetComponents()[2]));
        CHECK_FALSE(prefab->OwnsComponent(prefab->GetComponents()[0]));
        // One list for each node read: index 0 holds the two components of the base, index 1 those
        // of the own node.
        CHECK(prefab->addedComponents.size() == 2);

        std::string components;
        CHECK(WrittenKeys(prefab, &components) == std::vector<std::string>{"components", "tag", "flags", "isStatic"});
        // The reference to the missing object was dropped on loading, so only the one to c3 is
        // left.
        CHECK(components == "1");

        auto added = tinystl::make_shared<PlainComponent>();
        prefab->AddComponent(added);
        WrittenKeys(prefab, &components);
        // A component added at run time joins the last layer: c3 and the new one make 2.
        CHECK(components == "2");
        CHECK(prefab->OwnsComponent(added));

        // Index 2 is "plain3", since the inherited components 1 and 2 come first.
        prefab->RemoveComponent(prefab->GetComponents()[2]);  // own: leaves the document
        WrittenKeys(prefab, &components);
        CHECK(components == "1");

        prefab->RemoveComponent(prefab->GetComponents()[0]);  // inherited: not recorded
        WrittenKeys(prefab, &components);
        CHECK(components == "1");
        // The base layer still lists both of its components, although one has just been removed
        // from the prefab.
        CHECK(prefab->addedComponents[0].size() == 2);
    }
    SECTION("the own layer written and read back over the extended node")
    {
        auto prefab = LoadLayered(database, base, "  components: [$c3]\n  tag: derived\n", kObjects);
        auto added = tinystl::make_shared<PlainComponent>();
        // A value no entry of the document uses, so the component shows up as "plain7" after
        // reading.
        added->value = 7;
        prefab->AddComponent(added);
        const std::string written = WriteDocument(prefab);
        INFO(written);
        CHECK(written.find("value: 1") == std::string::npos);  // the inherited part is not written
        // The written document starts with the prefab's own node; it names its parent again.
        const std::string ownNode = "Prefab$0:\n";
        REQUIRE(written.rfind(ownNode, 0) == 0);
        // Puts the parent key right after the header line; substr skips the old header, so the
        // written keys follow in the same node.
        const std::string derived = ownNode + "  __parent: $base\n" + written.substr(ownNode.size());
        // The base and its objects are supplied from the original text, because the written
        // document leaves the inherited part out.
        auto reread = LoadDerived(database, derived, "Prefab$base:\n" + base + kObjects);
        REQUIRE(reread);
        // Inherited components come first, then the own ones in the order they were added.
        CHECK(ComponentNames(*reread) == std::vector<std::string>{"plain1", "plain2", "plain3", "plain7"});
        CHECK(reread->OwnsComponent(reread->GetComponents()[3]));
        CHECK_FALSE(reread->OwnsComponent(reread->GetComponents()[1]));
        CHECK(std::string(reread->tag.c_str()) == "derived");
        CHECK(reread->isStatic);
        CHECK(reread->GetDirectChildren().size() == 1);
    }
    SECTION("a copy made with Instantiate takes every layer flattened into one")
    {
        auto prefab = LoadLayered(database, base, "  components: [$c3]\n", kObjects);
        auto copy = Object::Instantiate(prefab);
        REQUIRE(copy);
        CHECK(copy != prefab);
        CHECK(ComponentNames(*copy) == std::vector<std::string>{"plain1", "plain2", "plain3"});
        // Three components from two layers become a single list, so even "plain1", inherited in
        // the prefab, is owned by the copy.
        CHECK(copy->addedComponents.size() == 1);
        CHECK(copy->OwnsComponent(copy->GetComponents()[0]));
        REQUIRE(copy->GetDirectChildren().size() == 1);
        CHECK(std::string(copy->GetDirectChildren()[0]->tag.c_str()) == "inheritedChild");
    }
    SECTION("read again in resetting mode: every layer dropped, the prefab back in its scene")
    {
        Journal().clear();
        auto prefab = LoadLayered(database, base, "  components: [$c3]\n", kObjects);
        auto scene = MakeInitedScene();
        scene->AddGameObject(prefab);
        // Held here so that the child can still be asked for its scene after the prefab has
        // dropped it.
        auto inheritedChild = prefab->GetDirectChildren()[0];
        // The prefab and its inherited child.
        REQUIRE(scene->GetAllGameObjects().size() == 2);
        // The node is as empty as in the transform test, but with the resetting flag set it clears
        // the prefab instead of leaving it unchanged.
        SerializationContext resetting{kyaml::NodeRef()};
        resetting.SetIsResetting(true);
        prefab->Deserialize(resetting);
        CHECK(prefab->addedComponents.empty());
        CHECK(prefab->addedChildren.empty());
        CHECK(prefab->GetComponents().empty());
        CHECK(prefab->GetDirectChildren().empty());
        // The prefab itself stays in the scene; only its former child leaves, which brings the
        // count from 2 to 1.
        CHECK(prefab->GetScene() == scene);
        CHECK_FALSE(inheritedChild->GetScene());
        CHECK(scene->GetAllGameObjects().size() == 1);
    }
}
