/*
 * Builds a small model in code, lets a BlenderSceneLoader turn it into game objects, and checks
 * what appears in the scene, what goes away again and what is written on saving. Most cases share
 * one path: LoaderFixture prepares scene, model and loader, the case changes settings, and Build
 * puts the loader's object in the scene, which creates the objects. Settings must be in place
 * before Build, because creation reads them then. Created objects are found by tag, which is the
 * name of their mesh. The last cases check stored keys and type registration without a scene.
 */
#include <algorithm>
#include <string>
#include <vector>
#include <kyaml/kyaml.h>
#include "CaptureSink.h"
#include "KEngine/Resources/Animation.h"
#include "KEngine/Resources/BlenderSceneLoader.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Prefab.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/Serialization.h"
#include "KEngine/Physics/MeshCollider.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Transform.h"
#include "ModelSceneTestSupport.h"

using namespace model_scene_test;

namespace
{
    // The matrix is relative to the parent node. materialIndex points into the model's materials,
    // with -1 for a node that has none.
    FullMeshAsset_Node Node(const tinystl::shared_ptr<Mesh>& mesh, int materialIndex, const ke::Matrix4& local)
    {
        FullMeshAsset_Node node;
        node.mesh = mesh;
        node.materialIndex = materialIndex;
        node.localTransformMatrix = local;
        return node;
    }

    // root (no mesh)
    //   Wall (WallMat) at +x        Wall_hidden (WallMat)     Pipe (no material)   Zombie (CrateMat, skinned)
    //     Crate (CrateMat) at +y      Door (WallMat)
    tinystl::shared_ptr<FullMeshAsset> MakeModel()
    {
        tinystl::shared_ptr<FullMeshAsset> model = tinystl::make_shared<FullMeshAsset>();
        // Names and materials are matched by index, so both lists must keep the same order: 0 is
        // WallMat and 1 is CrateMat.
        model->materialNames.push_back("WallMat");
        model->materialNames.push_back("CrateMat");
        model->materials.push_back(tinystl::make_shared<Material>());
        model->materials.push_back(tinystl::make_shared<Material>());
        model->animations.push_back(tinystl::make_shared<MeshAnimation>());

        // Children are attached before the node is pushed to the root, because push_back stores a
        // copy and a later change to wall would not reach the model.
        FullMeshAsset_Node wall = Node(MakeMesh("Wall"), 0, Translation(1.0f, 0.0f, 0.0f));
        wall.childNodes.push_back(Node(MakeMesh("Crate"), 1, Translation(0.0f, 1.0f, 0.0f)));
        FullMeshAsset_Node hidden = Node(MakeMesh("Wall_hidden"), 0, ke::Matrix4::Identity());
        hidden.childNodes.push_back(Node(MakeMesh("Door"), 0, ke::Matrix4::Identity()));

        model->rootNode = Node(tinystl::shared_ptr<Mesh>(), -1, ke::Matrix4::Identity());
        model->rootNode.childNodes.push_back(wall);
        model->rootNode.childNodes.push_back(hidden);
        model->rootNode.childNodes.push_back(Node(MakeMesh("Pipe"), -1, ke::Matrix4::Identity()));
        // The second argument gives this mesh two bones, which makes it the one skinned mesh and
        // the one that gets an Animator.
        model->rootNode.childNodes.push_back(Node(MakeMesh("Zombie", 2), 1, ke::Matrix4::Identity()));
        return model;
    }

    // The loader is held but not attached until Build, which leaves a case free to change the
    // settings, the model or even the owner first. The destructor ends the scene even when a
    // REQUIRE leaves the case by throwing.
    struct LoaderFixture
    {
        tinystl::shared_ptr<Scene> scene = MakeInitedScene();
        tinystl::shared_ptr<FullMeshAsset> model = MakeModel();
        tinystl::shared_ptr<GameObject> owner = MakePlacedObject("loader");
        tinystl::shared_ptr<BlenderSceneLoader> loader = tinystl::make_shared<BlenderSceneLoader>();

        LoaderFixture()
        {
            // Placed away from the origin so that world positions show whether the owner's
            // transform is included: Wall, at local x = 1, ends up at 11.
            owner->transform()->SetPosition(ke::Vector3{10.0f, 0.0f, 0.0f});
            loader->scene = model;
        }
        ~LoaderFixture() { scene->Term(); }

        // Adds the loader to its object and the object to the scene, which enables the loader.
        void Build()
        {
            // The component goes on before the object enters the scene, so that entering is what
            // enables it. The check stops the case if creation could not have run.
            owner->AddComponent(loader);
            scene->AddGameObject(owner);
            REQUIRE(loader->IsEnabled());
        }

        tinystl::shared_ptr<GameObject> Created(const char* tag) const
        {
            // Returns the first match in creation order. The tags of the test model are unique,
            // and the root's is empty. FAIL throws, so the empty return is not reached.
            for (const tinystl::shared_ptr<GameObject>& go : loader->createdObjects)
                if (go->tag == tag)
                    return go;
            FAIL("no created object tagged " << tag);
            return {};
        }

        tinystl::shared_ptr<Material> RendererMaterial(const char* tag) const
        {
            tinystl::shared_ptr<MeshRenderer> renderer = Created(tag)->GetComponent<MeshRenderer>();
            // Null stands both for no renderer and for a renderer without a material, so a check
            // for null cannot tell the two apart.
            return renderer ? renderer->material : tinystl::shared_ptr<Material>();
        }
    };

    // The document `object` is written to when it is saved (or copied, with `merged`).
    std::string WriteDocument(const tinystl::shared_ptr<Object>& object, bool merged)
    {
        SerializationContext context(object);
        context.SetMergeParentWhenSerializing(merged);
        context.FlushRequiestedToSerialize();
        const ke::string text = context.ToYamlString();
        return std::string(text.c_str(), text.size());
    }

    // The tags of the game objects and prefabs written in `document`.
    std::vector<std::string> WrittenTags(const std::string& document)
    {
        kyaml::Tree tree;
        REQUIRE(kyaml::Parse(tree, document));
        std::vector<std::string> tags;
        for (kyaml::NodeRef entry : tree.Root().Children())
        {
            // Written objects have keys that start with their type name and a dollar sign; rfind
            // at position 0 is a starts-with test. An object without a tag entry still adds an
            // empty string, so an unwanted object cannot go unnoticed.
            const std::string key(entry.Key());
            if (key.rfind("GameObject$", 0) == 0 || key.rfind("Prefab$", 0) == 0)
                tags.push_back(entry.Find("tag").Valid() ? std::string(entry.Find("tag").Val()) : std::string());
        }
        // Sorting keeps the document's own order out of the comparison.
        std::sort(tags.begin(), tags.end());
        return tags;
    }

    std::vector<GameObject*> ChildrenOf(const GameObject& go)
    {
        // Raw pointers compare by identity, so two lists are equal only if they hold the same
        // objects in the same order. They do not keep the objects alive.
        std::vector<GameObject*> children;
        for (const tinystl::shared_ptr<GameObject>& child : go.GetDirectChildren())
            children.push_back(child.get());
        return children;
    }

    std::vector<std::string> TypeNames(const GameObject& go)
    {
        std::vector<std::string> names;
        for (const tinystl::shared_ptr<Component>& component : go.GetComponents())
            names.push_back(component->GetType()->GetName());
        return names;
    }
}

TEST_CASE("The loader makes one object per node, depth first, with the components its mesh calls for", "[model-scene][loader]")
{
    LoaderFixture f;
    // Entries are handed out to renderers in creation order: Wall takes 3, Crate takes 7, and Door
    // and Zombie find the list used up and get -1.
    f.loader->lightmapMeshIndices.push_back(3);
    f.loader->lightmapMeshIndices.push_back(7);
    f.Build();

    const std::vector<std::string> full{"Transform", "MeshRenderer", "MeshCollider", "RigidBody"};
    struct Expected
    {
        const char* tag;
        std::vector<std::string> components;
        int lightmapMeshIndex;  // of the renderer, when there is one
    };
    const std::vector<Expected> expected = {
        {"", {"Transform"}, 0},  // the root node has no mesh
        {"Wall", full, 3},
        {"Crate", full, 7},
        {"Wall_hidden", {"Transform"}, 0},
        {"Door", full, -1},  // third renderer: beyond the lightmap list
        {"Pipe", {"Transform", "MeshCollider", "RigidBody"}, 0},  // no material: no renderer, no index used
        {"Zombie", {"Transform", "MeshRenderer", "Animator", "MeshCollider", "RigidBody"}, -1},
    };
    // The loop indexes both lists together, so a different length has to stop the case here.
    REQUIRE(f.loader->createdObjects.size() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const GameObject& go = *f.loader->createdObjects[i];
        INFO("object " << i << " '" << expected[i].tag << "'");
        CHECK(go.tag == expected[i].tag);
        CHECK(TypeNames(go) == expected[i].components);
        CHECK(go.HasRuntimeFlag(GameObject::RuntimeFlags::DontSerialize));
        CHECK(go.GetScene() == f.scene);
        if (tinystl::shared_ptr<MeshRenderer> renderer = go.GetComponent<MeshRenderer>())
        {
            CHECK(renderer->lightmapMeshIndex == expected[i].lightmapMeshIndex);
            CHECK(renderer->mesh->name == go.tag);
            CHECK(renderer->addedToRenderers);
        }
        if (tinystl::shared_ptr<RigidBody> body = go.GetComponent<RigidBody>())
        {
            CHECK(body->isStatic);
            CHECK(body->layer == "staticGeom");
            CHECK_FALSE(go.GetComponent<MeshCollider>()->isConvex);
            CHECK(go.GetComponent<MeshCollider>()->mesh->name == go.tag);
        }
    }
    // These are Wall, Crate, Door and Zombie; Pipe has no material, and Wall_hidden gets nothing
    // but a Transform.
    CHECK(f.scene->enabledMeshRenderers.dense.size() == 4);

    SECTION("the hierarchy follows the node tree and keeps each node's world placement")
    {
        CHECK(f.loader->createdObjects[0]->GetParent() == f.owner);
        CHECK(f.Created("Crate")->GetParent() == f.Created("Wall"));
        CHECK(f.Created("Door")->GetParent() == f.Created("Wall_hidden"));
        CHECK(f.Created("Wall")->transform()->GetPosition().x == Approx(11.0f));
        const ke::Vector3 crate = f.Created("Crate")->transform()->GetPosition();
        // The x values add up along the chain: 10 from the owner, 1 from Wall and 0 from Crate,
        // whose own offset is in y.
        CHECK(crate.x == Approx(11.0f));
        CHECK(crate.y == Approx(1.0f));
    }
    SECTION("a skinned mesh's animator plays the model's first clip on the object's renderer")
    {
        tinystl::shared_ptr<GameObject> zombie = f.Created("Zombie");
        tinystl::shared_ptr<Animator> animator = zombie->GetComponent<Animator>();
        CHECK(animator->defaultAnimation == f.model->animations[0]);
        CHECK(animator->currentAnimation == f.model->animations[0]);
        CHECK(animator->meshRenderer == zombie->GetComponent<MeshRenderer>());
        CHECK(animator->meshRenderer->bonesFinalMatrices.size() == 2);
    }
}

TEST_CASE("Material mappings replace the model's materials, the last match wins", "[model-scene][loader]")
{
    LoaderFixture f;
    tinystl::shared_ptr<Material> first = tinystl::make_shared<Material>();
    tinystl::shared_ptr<Material> second = tinystl::make_shared<Material>();
    auto map = [&](const char* from, const tinystl::shared_ptr<Material>& to) {
        BlenderClassLoaderMaterialMapping mapping;
        mapping.from = from;
        mapping.to = to;
        f.loader->materialMapping.push_back(mapping);
    };
    map("WallMat", first);
    map("WallMat", second);
    map("", first);                     // supplies the nodes without a material
    map("CrateMat", tinystl::shared_ptr<Material>());  // takes the crate's material away
    f.loader->lightmapMeshIndices.push_back(5);
    f.loader->lightmapMeshIndices.push_back(6);
    f.loader->lightmapMeshIndices.push_back(7);
    f.Build();

    CHECK(f.RendererMaterial("Wall") == second);
    CHECK(f.RendererMaterial("Door") == second);
    CHECK(f.RendererMaterial("Pipe") == first);
    CHECK_FALSE(f.RendererMaterial("Crate"));
    CHECK_FALSE(f.RendererMaterial("Zombie"));
    CHECK_FALSE(f.RendererMaterial("Wall_hidden"));  // hidden meshes are not mapped
    // Only renderers take lightmap entries: Wall, Door, Pipe.
    CHECK(f.Created("Pipe")->GetComponent<MeshRenderer>()->lightmapMeshIndex == 7);
    // Without a renderer the skinned mesh's animator stays out of updates.
    CHECK(f.Created("Zombie")->GetComponent<Animator>()->HasFlag(Component::IGNORE_UPDATE));
}

TEST_CASE("Rigid body and static settings of the loader reach the created objects", "[model-scene][loader]")
{
    LoaderFixture f;
    SECTION("dynamic bodies: convex colliders, not static, still on the static geometry layer")
    {
        f.loader->dynamicRigidBodies = true;
        f.Build();
        tinystl::shared_ptr<GameObject> wall = f.Created("Wall");
        CHECK(wall->GetComponent<MeshCollider>()->isConvex);
        CHECK_FALSE(wall->GetComponent<RigidBody>()->isStatic);
        CHECK(wall->GetComponent<RigidBody>()->layer == "staticGeom");
    }
    SECTION("without rigid bodies: no colliders or bodies")
    {
        f.loader->addRigidBodies = false;
        f.Build();
        CHECK(TypeNames(*f.Created("Wall")) == std::vector<std::string>{"Transform", "MeshRenderer"});
    }
    SECTION("objects copy the loader object's static flag unless their mesh is forced non-static")
    {
        // Set before Build because the flag is copied when the objects are made. Naming Crate
        // below frees that object alone: its parent Wall stays static.
        f.owner->isStatic = true;
        f.loader->forceNonStaticMeshes.push_back("Crate");
        f.loader->forceNonStaticMeshes.push_back("crate");  // names match exactly
        f.Build();
        CHECK(f.loader->createdObjects[0]->isStatic);
        CHECK(f.Created("Wall")->isStatic);
        CHECK_FALSE(f.Created("Crate")->isStatic);
    }
    SECTION("a non-static loader object makes non-static objects")
    {
        f.Build();
        for (const tinystl::shared_ptr<GameObject>& go : f.loader->createdObjects)
            CHECK_FALSE(go->isStatic);
    }
}

TEST_CASE("Disabling the loader removes what it made, enabling makes a fresh set", "[model-scene][loader]")
{
    LoaderFixture f;
    f.Build();
    const size_t objectsWithLoader = f.scene->GetAllGameObjects().size();
    REQUIRE(objectsWithLoader == 1 + f.loader->createdObjects.size());
    // Holding this reference keeps the old Wall alive after the loader lets go of it. Otherwise a
    // new object could get the same address, and the later inequality would prove nothing.
    const tinystl::shared_ptr<GameObject> firstWall = f.Created("Wall");

    f.loader->SetEnabled(false);
    CHECK(f.loader->createdObjects.empty());
    CHECK(f.scene->GetAllGameObjects().size() == 1);
    CHECK(f.owner->GetDirectChildren().empty());
    CHECK(f.scene->enabledMeshRenderers.dense.empty());
    CHECK_FALSE(firstWall->GetScene());

    f.loader->SetEnabled(true);
    CHECK(f.scene->GetAllGameObjects().size() == objectsWithLoader);
    CHECK(f.Created("Wall") != firstWall);
    CHECK(f.scene->enabledMeshRenderers.dense.size() == 4);

    SECTION("removing the loader's object takes the created objects with it")
    {
        // This acts on the second set, made by enabling again. Removing the owner is enough, since
        // the created objects hang below it.
        f.scene->RemoveGameObject(f.owner);
        CHECK(f.scene->GetAllGameObjects().empty());
        CHECK(f.scene->enabledMeshRenderers.dense.empty());
    }
}

TEST_CASE("A written loader object leaves out the objects it generated, and keeps them live", "[model-scene][loader]")
{
    CaptureSink log;  // the model built in code is no asset: its references cannot be written
    struct Case
    {
        const char* name;
        bool ownerIsPrefab;
        bool writeScene;  // the scene as saved, or the loader's object as copied by Instantiate
    };
    const Case cases[] = {
        {"game object, saved scene", false, true},
        {"game object, copy", false, false},
        {"prefab, saved scene", true, true},
        {"prefab, copy", true, false},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        LoaderFixture f;
        // The owner is swapped before Build, so the loader is added to the prefab and the
        // fixture's first owner never enters the scene. The new object needs a Transform of its
        // own, which the first owner already had.
        if (c.ownerIsPrefab)
        {
            f.owner = tinystl::make_shared<Prefab>();
            f.owner->tag = "loader";
            f.owner->AddComponent(tinystl::make_shared<Transform>());
        }
        MakePlacedObject("authored")->SetParent(f.owner);
        f.Build();
        const std::vector<GameObject*> liveChildren = ChildrenOf(*f.owner);
        // These are the authored child and the model's root object; the other six created objects
        // sit below that root.
        REQUIRE(liveChildren.size() == 2);

        const std::string document = c.writeScene ? WriteDocument(f.scene, false) : WriteDocument(f.owner, true);
        INFO(document);
        // A written root object would appear as an empty tag and the others under their mesh
        // names, so exactly these two entries mean that no created object was written.
        CHECK(WrittenTags(document) == std::vector<std::string>{"authored", "loader"});
        CHECK(ChildrenOf(*f.owner) == liveChildren);
    }
}

TEST_CASE("Outside a scene the loader's objects are children of its object until it is disabled", "[model-scene][loader]")
{
    tinystl::shared_ptr<GameObject> owner = tinystl::make_shared<GameObject>();
    tinystl::shared_ptr<BlenderSceneLoader> loader = tinystl::make_shared<BlenderSceneLoader>();
    loader->scene = MakeModel();
    owner->AddComponent(loader);
    // There is no scene to enable the component, so the case calls OnEnable and OnDisable itself.
    loader->OnEnable();
    CHECK(loader->createdObjects.size() == 7);
    // Seven objects but one direct child, because only the root object hangs on the owner.
    CHECK(owner->GetDirectChildren().size() == 1);
    loader->OnDisable();
    CHECK(loader->createdObjects.empty());
    CHECK(owner->GetDirectChildren().empty());
}

TEST_CASE("The loader makes nothing without a model or with creation disabled", "[model-scene][loader]")
{
    LoaderFixture f;
    // Catch enters one of these two sections per run and then goes on to Build, so the case runs
    // twice with one change each time.
    SECTION("no model") { f.loader->scene.reset(); }
    SECTION("creation disabled") { f.loader->disableCreation = true; }
    f.Build();
    CHECK(f.loader->createdObjects.empty());
    CHECK(f.scene->GetAllGameObjects().size() == 1);
}

TEST_CASE("A material index outside the model's materials gives no material and a warning", "[model-scene][loader]")
{
    // With two materials, 2 is the first index past the end, and -5 is negative without being the
    // -1 that means no material.
    for (const int index : {9, 2, -5})
    {
        INFO("material index " << index);
        // The sink has to exist before Build, which is when the warning is logged.
        CaptureSink log;
        LoaderFixture f;
        // Child 0 is Wall. The loader points to this same model, so the change is seen at Build.
        f.model->rootNode.childNodes[0].materialIndex = index;
        f.Build();
        CHECK_FALSE(f.RendererMaterial("Wall"));
        const std::string expected = "BlenderSceneLoader: material index " + std::to_string(index) +
                                     " of mesh 'Wall' is outside the 2 materials of the model";
        CHECK(log.Contains(LogLevel::Warning, expected.c_str()));
    }
}

TEST_CASE("A stored loader reads its settings under their keys", "[model-scene][loader]")
{
    std::vector<std::string> keys;
    for (const ReflectedField& field : BlenderSceneLoader::TypeOf()->fields)
        keys.push_back(field.name.c_str());
    // Stored documents use these names as keys, so renaming a field stops existing data from being
    // read. The order is checked too.
    CHECK(keys == std::vector<std::string>{"materialMapping", "forceNonStaticMeshes", "scene", "addRigidBodies",
                                           "dynamicRigidBodies", "disableCreation", "lightmapMeshIndices"});
    CHECK(BlenderSceneLoader::TypeOf()->FindAttribute(ExecuteInEditModeAttribute::TypeOf()) != nullptr);

    kyaml::Tree tree;
    // Each flag is given the opposite of its default: the other cases show that a fresh loader
    // adds bodies, makes them static and does create objects. A value that was not read would
    // therefore fail its check. The scene key and both `to` keys are absent, and those references
    // must stay null.
    REQUIRE(kyaml::Parse(tree, "materialMapping:\n  - from: WallMat\n  - from: ''\n"
                               "forceNonStaticMeshes: [Crate, Door]\n"
                               "addRigidBodies: false\ndynamicRigidBodies: true\ndisableCreation: true\n"
                               "lightmapMeshIndices: [3, 7]\n"));
    BlenderSceneLoader loader;
    // Reads through the type's reflection data straight into a loader on the stack, with no game
    // object or scene.
    BlenderSceneLoader::TypeOf()->Deserialize(SerializationContext(tree.Root()), &loader);
    REQUIRE(loader.materialMapping.size() == 2);
    CHECK(loader.materialMapping[0].from == "WallMat");
    CHECK(loader.materialMapping[1].from.empty());
    CHECK_FALSE(loader.materialMapping[0].to);
    REQUIRE(loader.forceNonStaticMeshes.size() == 2);
    CHECK(loader.forceNonStaticMeshes[1] == "Door");
    CHECK_FALSE(loader.addRigidBodies);
    CHECK(loader.dynamicRigidBodies);
    CHECK(loader.disableCreation);
    REQUIRE(loader.lightmapMeshIndices.size() == 2);
    CHECK(loader.lightmapMeshIndices[1] == 7);
    CHECK_FALSE(loader.scene);
}

TEST_CASE("The renderer and loader types register by name in their order", "[model-scene][loader]")
{
    std::vector<std::string> names;
    for (ReflectedTypeBase* type : GameLibraryStaticStorage::Get().GetRegisteredTypes())
        names.push_back(type->GetName());
    const std::vector<std::string> expected = {"MeshRendererAbstract", "MeshRenderer", "BlenderClassLoaderMaterialMapping",
                                               "BlenderClassLoaderAssetMapping", "BlenderSceneLoader"};
    auto first = std::find(names.begin(), names.end(), expected[0]);
    // When the first name is missing, find returns the end and this distance is 0, so the case
    // stops before a range past the end is built.
    REQUIRE(size_t(names.end() - first) >= expected.size());
    // The five types must sit next to each other in the list, not merely come in this order.
    CHECK(std::vector<std::string>(first, first + expected.size()) == expected);
    EnsureTypesRegistered();
    for (const std::string& name : expected)
    {
        INFO(name);
        CHECK(GetSerialiationInfoStorage().GetTypeByName(ke::string(name.c_str())) != nullptr);
    }
}
