// The shipped physics layers: the bullets' sweep mask and a symmetric collision matrix.

#include "GameTestSupport.h"

namespace
{
    // The order matters: the first test compares these names with the settings index by index. The
    // matrix test runs over the same list.
    const std::vector<std::string> layerNames = {"default", "staticGeom", "player", "enemy", "enemyCorpse",
                                                 "playerBullet", "pickup", "grenade"};
}

TEST_CASE("The shipped settings name the game's layers in order, default first")
{
    const tinystl::shared_ptr<PhysicsSettings> settings = LoadShippedPhysicsSettings();
    // The loop below indexes the settings by this list, so a different count has to stop the test
    // here.
    REQUIRE(settings->layers.size() == layerNames.size());
    for (size_t i = 0; i < layerNames.size(); ++i)
        CHECK(std::string(settings->layers[i].name.c_str()) == layerNames[i]);
    ScopedPhysics physics(settings);
    // An empty name resolves to index 0, which is the default layer.
    CHECK(physics.system.GetLayerIndex(ke::string_view("")) == 0);
    CHECK(physics.system.IsStaticLayer(physics.system.GetLayerIndex(ke::string_view("staticGeom"))));
}

TEST_CASE("Player bullets sweep static geometry, zombies and corpses, never the player")
{
    ScopedPhysics physics(LoadShippedPhysicsSettings());
    // The mask has a bit for each layer that the bullets collide with, so a non-zero AND with a
    // layer's own mask means a hit.
    const int bulletMask = Physics::GetLayerCollisionMask("playerBullet");
    for (const char* hit : {"staticGeom", "enemy", "enemyCorpse"})
    {
        INFO(hit);
        CHECK((bulletMask & Physics::GetLayerAsMask(hit)) != 0);
    }
    // Together with the three layers above, these five cover all eight names in `layerNames`. A
    // layer added there belongs in one of the two lists as well.
    for (const char* missed : {"player", "pickup", "grenade", "default", "playerBullet"})
    {
        INFO(missed);
        CHECK((bulletMask & Physics::GetLayerAsMask(missed)) == 0);
    }
}

TEST_CASE("Every pair of the shipped layers collides both ways or neither")
{
    ScopedPhysics physics(LoadShippedPhysicsSettings());
    // Runs over all 64 ordered pairs, including each layer with itself, so a mismatch is reported
    // from both sides.
    for (const std::string& a : layerNames)
        for (const std::string& b : layerNames)
        {
            const int indexA = physics.system.GetLayerIndex(ke::string_view(a.c_str()));
            const int indexB = physics.system.GetLayerIndex(ke::string_view(b.c_str()));
            INFO(a << " / " << b);
            CHECK(physics.system.IsLayerColisionEnabled(indexA, indexB) == physics.system.IsLayerColisionEnabled(indexB, indexA));
        }
    // A few pairs the game relies on.
    const auto collide = [&](const char* a, const char* b) {
        return physics.system.IsLayerColisionEnabled(physics.system.GetLayerIndex(ke::string_view(a)),
                                                     physics.system.GetLayerIndex(ke::string_view(b)));
    };
    // Symmetry alone would also hold for a matrix with everything switched off, so these checks
    // fix a few actual values in both directions of the setting.
    CHECK(collide("player", "staticGeom"));
    CHECK(collide("enemy", "player"));
    CHECK(collide("pickup", "player"));
    CHECK_FALSE(collide("enemyCorpse", "enemy"));
    CHECK_FALSE(collide("pickup", "enemy"));
    CHECK_FALSE(collide("playerBullet", "player"));
}
