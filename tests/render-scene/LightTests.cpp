/*
 * Exercises the light components through their reflected types and through a scene's three light
 * lists. The first cases turn lights into YAML text and back with a serialization context. The
 * later ones build scenes with the shared fixtures, where a light joins the list of its kind once
 * its object is in an initialised scene and leaves it when disabled. The lists hold raw pointers,
 * so the tests keep the shared pointers and compare addresses, which also checks the order.
 */
#include <vector>
#include <kyaml/kyaml.h>
#include "KEngine/Render/Light.h"
#include "KEngine/SerializationContext.h"
#include "RenderSceneTestSupport.h"

using namespace render_scene_test;

namespace
{
    // Copies the list into a standard vector so that one comparison with a braced vector covers
    // length, members and order together.
    template <class L>
    std::vector<L*> Entries(const ke::vector<L*>& list)
    {
        return std::vector<L*>(list.begin(), list.end());
    }
}

TEST_CASE("A new spot light is written with every default under its key", "[render-scene][light]")
{
    SpotLight spot;
    // The whole text is compared, so key order and number format count too. The spot light's own
    // fields come before the ones shared by all lights, and the enum is written as its number.
    CHECK(SerializedText(SpotLight::TypeOf(), &spot) ==
          "radius: 5\ninnerRadius: 0\ninnerAngle: 15\nouterAngle: 30\n"
          "color:\n  r: 1\n  g: 1\n  b: 1\n  a: 1\n"
          "intensity: 1\ndrawShadows: false\nshadowDrawingMode: 3\n");
}

TEST_CASE("Stored light keys are read back into their fields", "[render-scene][light]")
{
    // The keys stand in another order than the writer uses, with the shared ones first, so reading
    // must go by key and not by position.
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, "color: {r: 0.5, g: 0.25, b: 0, a: 1}\nintensity: 3\ndrawShadows: true\n"
                               "shadowDrawingMode: 0\nradius: 7\ninnerRadius: 1\n"));
    PointLight point;
    PointLight::TypeOf()->Deserialize(SerializationContext(tree.Root()), &point);
    CHECK(point.color.r == 0.5f);
    CHECK(point.color.g == 0.25f);
    CHECK(point.color.b == 0.0f);
    CHECK(point.intensity == 3.0f);
    CHECK(point.drawShadows);
    // The stored number 0 becomes the enumerator None.
    CHECK(point.shadowDrawingMode == ShadowDrawingMode::None);
    CHECK(point.radius == 7.0f);
    CHECK(point.innerRadius == 1.0f);
}

TEST_CASE("Light types are registered under their names with Light as parent", "[render-scene][light]")
{
    CHECK(std::string(Light::TypeOf()->GetName()) == "Light");
    for (const ReflectedTypeBase* type : {DirLight::TypeOf(), PointLight::TypeOf(), SpotLight::TypeOf()})
        CHECK(type->GetParentType() == Light::TypeOf());
    CHECK(std::string(GetReflectedType<ShadowDrawingMode>()->GetName()) == "ShadowDrawingMode");
}

TEST_CASE("Each light kind is listed in its own scene list in enabling order", "[render-scene][light]")
{
    // The kinds are added interleaved, with a point light between the two directional ones, so a
    // list filled by the wrong kind would show. The plain Light belongs to none of the three
    // lists.
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    tinystl::shared_ptr<DirLight> dirA = AddWithObject<DirLight>(*scene);
    tinystl::shared_ptr<PointLight> point = AddWithObject<PointLight>(*scene);
    tinystl::shared_ptr<DirLight> dirB = AddWithObject<DirLight>(*scene);
    tinystl::shared_ptr<SpotLight> spot = AddWithObject<SpotLight>(*scene);
    tinystl::shared_ptr<Light> plain = AddWithObject<Light>(*scene);

    CHECK(Entries(scene->dirLights) == std::vector<DirLight*>{dirA.get(), dirB.get()});
    CHECK(Entries(scene->pointLights) == std::vector<PointLight*>{point.get()});
    CHECK(Entries(scene->spotLights) == std::vector<SpotLight*>{spot.get()});

    // The test body runs again from the top for each leaf section, so every section starts with
    // two directional lights, one point light and one spot light.
    SECTION("disabling the first directional light leaves the second")
    {
        dirA->SetEnabled(false);
        CHECK(Entries(scene->dirLights) == std::vector<DirLight*>{dirB.get()});
        // No longer listed: a further disable must not take another light's entry.
        dirA->OnDisable();
        CHECK(Entries(scene->dirLights) == std::vector<DirLight*>{dirB.get()});
        SECTION("and enabling it again appends it")
        {
            dirA->SetEnabled(true);
            // Enabling appends instead of restoring the old slot: A, B becomes B after the disable
            // and then B, A.
            CHECK(Entries(scene->dirLights) == std::vector<DirLight*>{dirB.get(), dirA.get()});
        }
    }
    SECTION("a light that is not listed leaves every list unchanged when disabled")
    {
        // These two were never added to a game object or scene, so disabling them has no entry to
        // remove.
        DirLight stray;
        PointLight strayPoint;
        stray.OnDisable();
        strayPoint.OnDisable();
        plain->SetEnabled(false);
        CHECK(scene->dirLights.size() == 2);
        CHECK(scene->pointLights.size() == 1);
        CHECK(scene->spotLights.size() == 1);
    }
    SECTION("disabling the point and spot lights empties their lists")
    {
        point->SetEnabled(false);
        spot->SetEnabled(false);
        CHECK(scene->pointLights.empty());
        CHECK(scene->spotLights.empty());
        CHECK(scene->dirLights.size() == 2);
    }
    // At least one directional light is still listed here whichever section ran, and the test
    // still owns the lights, so it is Term that empties the list.
    scene->Term();
    CHECK(scene->dirLights.empty());
}

TEST_CASE("Lights are not listed in edit-mode scenes", "[render-scene][light]")
{
    // Passing true initialises the scene in edit mode; the lights are added just as in the case
    // above, so the mode alone makes the difference.
    tinystl::shared_ptr<Scene> scene = MakeInitedScene(true);
    AddWithObject<DirLight>(*scene);
    AddWithObject<PointLight>(*scene);
    AddWithObject<SpotLight>(*scene);
    CHECK(scene->dirLights.empty());
    CHECK(scene->pointLights.empty());
    CHECK(scene->spotLights.empty());
    scene->Term();
}
