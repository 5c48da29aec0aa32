/*
 * Checks when a mesh renderer enters and leaves the scene's two sets, enabled renderers and shadow
 * casters, and how its four per-bone matrix lists follow the mesh. Renderers are filled in
 * directly, attached to an object and added to a scene; after that, changes go through the
 * setters, which must keep sets and lists in step. The remaining tests cover reading from YAML,
 * setters on a renderer outside a scene, blending of skinning matrices between two steps, and the
 * stored keys with their defaults.
 */
#include <string>
#include <kyaml/kyaml.h>
#include <vector>
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/Transform.h"
#include "ModelSceneTestSupport.h"

using namespace model_scene_test;

namespace
{
    // A snapshot of membership in the scene's two sets. It does not follow later changes, so the
    // tests take a new one after each step.
    struct Listed
    {
        bool inRenderers;
        bool inShadowCasters;
    };

    // Membership is looked up by the renderer's address, so the argument must be the very object
    // that was added.
    Listed ListsOf(Scene& scene, const MeshRendererAbstract& renderer)
    {
        return {scene.enabledMeshRenderers.Contains(&renderer), scene.enabledShadowCasters.Contains(&renderer)};
    }

    // The four lists are indexed by the same bone number, so they must always have equal length.
    void CheckBoneLists(const MeshRendererAbstract& renderer, size_t count)
    {
        CHECK(renderer.bonesFinalMatricesPrevFrame.size() == count);
        CHECK(renderer.bonesFinalMatrices.size() == count);
        CHECK(renderer.bonesWorldMatrices.size() == count);
        CHECK(renderer.bonesLocalMatrices.size() == count);
    }

    // A renderer with a material, a two-bone mesh and a transform, in `scene`.
    tinystl::shared_ptr<MeshRenderer> AddCompleteRenderer(Scene& scene, bool castsShadows = true)
    {
        tinystl::shared_ptr<GameObject> go = MakePlacedObject("renderer");
        tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
        // The fields are written directly while the renderer is still outside the scene, so the
        // listing is decided once, with everything in place, when the object is added.
        renderer->mesh = MakeMesh("Body", 2);
        renderer->material = tinystl::make_shared<Material>();
        renderer->castsShadows = castsShadows;
        go->AddComponent(renderer);
        scene.AddGameObject(go);
        return renderer;
    }

    // Element e holds first + e, so all sixteen values differ and a swapped or skipped element
    // shows up. Filled(4) has 9 at element 5.
    ke::Matrix4 Filled(float first)
    {
        ke::Matrix4 m;
        for (int e = 0; e < 16; ++e)
            m(e) = first + float(e);
        return m;
    }
}

TEST_CASE("A mesh renderer is listed exactly when it has a material, a mesh and a transform", "[model-scene][renderer]")
{
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    struct Case
    {
        const char* name;
        bool hasMaterial, hasMesh, hasTransform, castsShadows;
        Listed expected;
        size_t boneCount;
    };
    // Lacking any one of material, mesh or transform keeps the renderer out of both sets, while
    // castsShadows decides the second set alone. The bone count depends on the mesh only, which is
    // why it stays 2 without a material or a transform.
    const Case cases[] = {
        {"complete", true, true, true, true, {true, true}, 2},
        {"no shadows", true, true, true, false, {true, false}, 2},
        {"no material: bones still sized", false, true, true, true, {false, false}, 2},
        {"no mesh", true, false, true, true, {false, false}, 0},
        {"no transform: bones still sized", true, true, false, true, {false, false}, 2},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        tinystl::shared_ptr<GameObject> go = c.hasTransform ? MakePlacedObject() : tinystl::make_shared<GameObject>();
        tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
        if (c.hasMaterial)
            renderer->material = tinystl::make_shared<Material>();
        if (c.hasMesh)
            renderer->mesh = MakeMesh("Body", 2);
        renderer->castsShadows = c.castsShadows;
        go->AddComponent(renderer);
        scene->AddGameObject(go);

        // Enabled and listed are separate states: an incomplete renderer is enabled as well, it
        // just appears in neither set.
        REQUIRE(renderer->IsEnabled());
        const Listed listed = ListsOf(*scene, *renderer);
        CHECK(listed.inRenderers == c.expected.inRenderers);
        CHECK(listed.inShadowCasters == c.expected.inShadowCasters);
        CHECK(renderer->addedToRenderers == c.expected.inRenderers);
        CHECK((renderer->m_transform != nullptr) == c.hasTransform);
        CheckBoneLists(*renderer, c.boneCount);

        // The scene disables the renderer when it lets the object go.
        scene->RemoveGameObject(go);
        CHECK_FALSE(renderer->IsEnabled());
        CHECK_FALSE(renderer->addedToRenderers);
        // Both sets must be empty again here, since all the cases share one scene and a leftover
        // entry would spoil the next one.
        CHECK(scene->enabledMeshRenderers.dense.empty());
        CHECK(scene->enabledShadowCasters.dense.empty());
    }
    scene->Term();
}

TEST_CASE("Setters of an enabled mesh renderer keep the scene's lists and its bone lists current", "[model-scene][renderer]")
{
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    // A second listed renderer shows that removals keep the sets intact.
    tinystl::shared_ptr<MeshRenderer> other = AddCompleteRenderer(*scene);
    // Starts listed as a renderer but not as a shadow caster, so each section can see the shadow
    // set change on its own. Catch runs the setup again for every section, so none sees another's
    // changes.
    tinystl::shared_ptr<MeshRenderer> renderer = AddCompleteRenderer(*scene, false);
    REQUIRE(ListsOf(*scene, *renderer).inRenderers);
    REQUIRE_FALSE(ListsOf(*scene, *renderer).inShadowCasters);

    SECTION("SetCastShadows")
    {
        renderer->SetCastShadows(true);
        CHECK(ListsOf(*scene, *renderer).inShadowCasters);
        renderer->SetCastShadows(false);
        CHECK_FALSE(ListsOf(*scene, *renderer).inShadowCasters);
        CHECK(ListsOf(*scene, *renderer).inRenderers);
    }
    SECTION("SetMaterial with an empty pointer, then with a material")
    {
        renderer->SetCastShadows(true);
        // Losing the material takes the renderer out of both sets but leaves castsShadows true.
        // That is why the next SetMaterial brings it back into the shadow set without another
        // SetCastShadows call.
        renderer->SetMaterial({});
        CHECK_FALSE(ListsOf(*scene, *renderer).inRenderers);
        CHECK_FALSE(ListsOf(*scene, *renderer).inShadowCasters);
        CHECK_FALSE(renderer->addedToRenderers);
        renderer->SetMaterial(tinystl::make_shared<Material>());
        CHECK(ListsOf(*scene, *renderer).inRenderers);
        CHECK(ListsOf(*scene, *renderer).inShadowCasters);
    }
    SECTION("SetMesh resizes the four bone lists, keeping the entries that stay")
    {
        // Element 13 is the y translation. Writing 7 into bone 1 marks an entry that must survive
        // the growth from 2 to 5 bones.
        renderer->bonesLocalMatrices[1] = Translation(0.0f, 7.0f, 0.0f);
        renderer->SetMesh(MakeMesh("Longer", 5));
        CheckBoneLists(*renderer, 5);
        CHECK(renderer->bonesLocalMatrices[1](13) == 7.0f);
        // A mesh without bones empties the lists but keeps the renderer listed; only the missing
        // mesh below takes it out.
        renderer->SetMesh(MakeMesh("Rigid", 0));
        CheckBoneLists(*renderer, 0);
        CHECK(ListsOf(*scene, *renderer).inRenderers);
        renderer->SetMesh({});
        CHECK_FALSE(ListsOf(*scene, *renderer).inRenderers);
    }
    SECTION("castsShadows written directly while listed: disabling removes only what is listed")
    {
        // Not a shadow caster when listed; flagged as one before it leaves.
        renderer->castsShadows = true;
        scene->RemoveGameObject(renderer->gameObject());
        CHECK_FALSE(ListsOf(*scene, *renderer).inRenderers);
        // The one entry left belongs to the other renderer, which must not be dropped in place of
        // the one that was never listed.
        CHECK(scene->enabledShadowCasters.dense.size() == 1);

        // A shadow caster when listed; unflagged before it leaves.
        other->castsShadows = false;
        scene->RemoveGameObject(other->gameObject());
        CHECK(scene->enabledMeshRenderers.dense.empty());
        CHECK(scene->enabledShadowCasters.dense.empty());
    }
    // Holds for every section: the other renderer is normally enabled and listed, and after the
    // section that removes it both sides are false.
    CHECK(ListsOf(*scene, *other).inRenderers == other->IsEnabled());
    scene->Term();
    CHECK(scene->enabledMeshRenderers.dense.empty());
}

TEST_CASE("A renderer read with castsShadows false casts no shadow until SetCastShadows(true)", "[model-scene][renderer]")
{
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    tinystl::shared_ptr<GameObject> go = MakePlacedObject();
    tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
    kyaml::Tree tree;
    // The text holds only the three plain values; mesh and material are assigned by hand below,
    // before the object joins the scene.
    REQUIRE(kyaml::Parse(tree, "mask: 5\nlightmapMeshIndex: 2\ncastsShadows: false\n"));
    SerializationContext context(tree.Root());
    MeshRenderer::TypeOf()->Deserialize(context, renderer.get());
    CHECK(renderer->mask == 5u);
    CHECK(renderer->lightmapMeshIndex == 2);
    REQUIRE_FALSE(renderer->castsShadows);

    renderer->mesh = MakeMesh("Body");
    renderer->material = tinystl::make_shared<Material>();
    go->AddComponent(renderer);
    scene->AddGameObject(go);
    CHECK(ListsOf(*scene, *renderer).inRenderers);
    CHECK_FALSE(ListsOf(*scene, *renderer).inShadowCasters);
    // The renderer is already listed at this point, so the setter itself has to add it to the
    // shadow set.
    renderer->SetCastShadows(true);
    CHECK(ListsOf(*scene, *renderer).inShadowCasters);
    scene->Term();
}

TEST_CASE("Setters of a disabled mesh renderer only change the value", "[model-scene][renderer]")
{
    // This renderer is never attached to an object or a scene, so it stays disabled. Even a
    // three-bone mesh leaves the bone lists at length 0, because they are not sized while it is
    // disabled.
    MeshRenderer renderer;
    renderer.SetMesh(MakeMesh("Body", 3));
    renderer.SetMaterial(tinystl::make_shared<Material>());
    renderer.SetCastShadows(false);
    CHECK(renderer.mesh->name == "Body");
    CHECK(renderer.material);
    CHECK_FALSE(renderer.castsShadows);
    CHECK_FALSE(renderer.addedToRenderers);
    CheckBoneLists(renderer, 0);
}

TEST_CASE("Interpolated skinning matrices blend from the previous step by the clamped factor", "[model-scene][renderer]")
{
    tinystl::shared_ptr<GameObject> go = MakePlacedObject();
    tinystl::shared_ptr<Transform> transform = go->transform();
    MeshRenderer renderer;
    // Set by hand because the renderer is not a component of the object. It is a raw pointer, so
    // the transform has to outlive its use here.
    renderer.m_transform = transform.get();
    // Bone 0 goes from 0 to 4 and bone 1 from 100 to 96, so the blend is tested both rising and
    // falling.
    renderer.bonesFinalMatricesPrevFrame.push_back(Filled(0.0f));
    renderer.bonesFinalMatricesPrevFrame.push_back(Filled(100.0f));
    renderer.bonesFinalMatrices.push_back(Filled(4.0f));
    renderer.bonesFinalMatrices.push_back(Filled(96.0f));
    transform->Update();  // a fixed step ends the teleport of a new transform
    // With the flag still set the current matrices would be returned unblended and the table below
    // would not test the factor.
    REQUIRE_FALSE(transform->HasTeleportedFlag());

    struct Case
    {
        float t;
        float firstOfBone0, firstOfBone1;
    };
    // At t = 0.25 bone 0 gives 0 + 0.25 * 4 = 1 and bone 1 gives 100 - 0.25 * 4 = 99. A t of 1.5
    // is clamped to 1 and yields the current matrices; -1 is clamped to 0 and yields the previous
    // ones.
    const Case cases[] = {
        {0.25f, 1.0f, 99.0f},
        {0.0f, 0.0f, 100.0f},
        {1.5f, 4.0f, 96.0f},
        {-1.0f, 0.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        INFO("t = " << c.t);
        ke::vector<ke::Matrix4> out;
        renderer.GetInterpolatedFinalMatrices(out, c.t);
        REQUIRE(out.size() == 2);
        // Both inputs carry the same + e offset, so it passes through the linear blend unchanged.
        for (int e = 0; e < 16; ++e)
        {
            CHECK(out[0](e) == Approx(c.firstOfBone0 + float(e)));
            CHECK(out[1](e) == Approx(c.firstOfBone1 + float(e)));
        }
    }

    SECTION("after a teleport the current matrices are returned whatever t is")
    {
        transform->SetTeleportedFlag();
        ke::vector<ke::Matrix4> out;
        renderer.GetInterpolatedFinalMatrices(out, 0.25f);
        REQUIRE(out.size() == 2);
        // The current value is 4 + 5 = 9; a blend at 0.25 would have given 1 + 5 = 6.
        CHECK(out[0](5) == 9.0f);
        CHECK(out[1](0) == 96.0f);
    }
    SECTION("the matrices are appended: two calls give twice the bone count")
    {
        ke::vector<ke::Matrix4> out;
        renderer.GetInterpolatedFinalMatrices(out, 0.5f);
        renderer.GetInterpolatedFinalMatrices(out, 0.5f);
        CHECK(out.size() == 4);
        // Index 2 is bone 0 of the second call: halfway from 0 to 4. Callers that reuse a vector
        // must clear it themselves.
        CHECK(out[2](0) == Approx(2.0f));
    }
    SECTION("a renderer without bones appends nothing")
    {
        MeshRenderer rigid;
        ke::vector<ke::Matrix4> out;
        rigid.GetInterpolatedFinalMatrices(out, 0.5f);
        CHECK(out.empty());
    }
}

TEST_CASE("A stored mesh renderer carries the five renderer keys in order", "[model-scene][renderer]")
{
    std::vector<std::string> keys;
    for (const ReflectedField& field : MeshRenderer::TypeOf()->fields)
        keys.push_back(field.name.c_str());
    // The comparison covers order as well as names, so adding, renaming or moving a reflected
    // field fails here.
    CHECK(keys == std::vector<std::string>{"mask", "mesh", "lightmapMeshIndex", "material", "castsShadows"});
    // Renderers are listed in scenes opened for editing too.
    CHECK(MeshRenderer::TypeOf()->FindAttribute(ExecuteInEditModeAttribute::TypeOf()) != nullptr);
    // The values a new renderer starts with, before anything is read into it.
    MeshRenderer renderer;
    CHECK(renderer.lightmapMeshIndex == -1);
    CHECK(renderer.castsShadows);
    CHECK(renderer.mask == 0u);
}
