// The runtime layer table built from the settings, the layer look-ups and the filter rules the
// world applies to body pairs.
#include "PhysicsTestSupport.h"

#include "KEngine/Physics/PhysicsLayers.h"

namespace
{
    struct Expected
    {
        std::string name;
        int index, group, mask;
    };

    // Compares the whole table in order, including the reserved layer that the build appends last.
    // The names must be unique here: for a name listed twice the map holds the later entry, and
    // the mask comparison would fail for the earlier one.
    void CheckRuntimeLayers(const PhysicsSettings& settings, const std::vector<Expected>& expected)
    {
        REQUIRE(settings.runtimeLayers.size() == expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            INFO("layer " << i);
            const PhysicsLayer& layer = settings.runtimeLayers[i];
            CHECK(layer.name.c_str() == expected[i].name);
            CHECK(layer.index == expected[i].index);
            CHECK(layer.group == expected[i].group);
            CHECK(layer.mask == expected[i].mask);
            // The map agrees with the table.
            auto mapped = settings.layersMap.find(layer.name);
            REQUIRE(mapped != settings.layersMap.end());
            CHECK(mapped->second.mask == layer.mask);
        }
    }

    // All 32 bits set, which is what "all" gives a mask.
    constexpr int kAll = ~0;
}

TEST_CASE("Collision matrix from collideWith and doNotCollideWith")
{
    // This layer is added after the configured ones, so its bit depends on their number: with A
    // and B it has index 2 and group 1 << 2 = 4. Its own mask holds just that bit.
    const std::string reserved = "engineReservedLayerName";
    struct Case
    {
        const char* what;
        std::vector<LayerDesc> layers;
        std::vector<Expected> expected;
    };
    // Each row gives name, index, group and mask, where group is 1 << index. When A names B, A's
    // mask gains 2 and B's gains 1, and both also carry the reserved bit 4. "all" does not reach
    // into the other layers' masks, so B stays at 4. A doNotCollideWith list of names starts from
    // every bit and clears those named: without C the mask is ~4, and B gets nothing from A's
    // ignored collideWith.
    const std::vector<Case> cases = {
        {"no layers: the reserved one alone", {}, {{reserved, 0, 1, 1}}},
        {"empty lists collide with nothing but the reserved layer",
         {{"A"}, {"B"}},
         {{"A", 0, 1, 4}, {"B", 1, 2, 4}, {reserved, 2, 4, 4}}},
        {"one side naming the other makes the pair collide both ways, not with themselves",
         {{"A", {"B"}}, {"B"}},
         {{"A", 0, 1, 2 | 4}, {"B", 1, 2, 1 | 4}, {reserved, 2, 4, 4}}},
        {"self-collision needs the layer's own name",
         {{"A", {"A"}}},
         {{"A", 0, 1, 1 | 2}, {reserved, 1, 2, 2}}},
        {"collideWith all sets every bit of its own mask only",
         {{"A", {"all"}}, {"B"}},
         {{"A", 0, 1, kAll}, {"B", 1, 2, 4}, {reserved, 2, 4, 4}}},
        {"doNotCollideWith all leaves the reserved bit and bits named by others",
         {{"A", {}, {"all"}}, {"B", {"A"}}},
         {{"A", 0, 1, 2 | 4}, {"B", 1, 2, 1 | 4}, {reserved, 2, 4, 4}}},
        {"with both lists collideWith is ignored",
         {{"A", {"B"}, {"C"}}, {"B"}, {"C"}},
         {{"A", 0, 1, kAll & ~4}, {"B", 1, 2, 8}, {"C", 2, 4, 8}, {reserved, 3, 8, 8}}},
        {"unknown names are skipped", {{"A", {"nope"}}}, {{"A", 0, 1, 2}, {reserved, 1, 2, 2}}},
    };
    for (const Case& c : cases)
    {
        // The description doubles as the section name, so each row needs its own text to run as a
        // separate section.
        SECTION(c.what)
        {
            CheckRuntimeLayers(*MakeSettings(c.layers), c.expected);
        }
    }
}

TEST_CASE("Layer table edge cases: empty-name alias, duplicates, more than 32 layers, rebuilding")
{
    SECTION("the empty name is the first runtime layer, without a warning")
    {
        auto settings = MakeSettings({{"A"}, {"B"}});
        // Created after the settings, so that it sees messages from the look-ups and none from
        // building the table.
        CaptureSink sink;
        CHECK(settings->GetLayerIndex("") == 0);
        CHECK(settings->GetLayerIndex("B") == 1);
        CHECK(sink.messages.empty());
        // With no configured layers, index 0 is the reserved layer itself.
        CHECK(MakeSettings({})->GetLayerIndex("") == 0);
    }
    SECTION("unknown names warn and answer 0")
    {
        auto settings = MakeSettings({{"A"}, {"B"}});
        CaptureSink sink;
        // The answer 0 is also the index of A, so the index alone cannot tell an unknown name from
        // the first layer. The group and mask can: both come back as 0 and match nothing.
        CHECK(settings->GetLayerIndex("missing") == 0);
        // Starting at -1 proves that the call writes both outputs for an unknown name.
        int group = -1, mask = -1;
        settings->GetGroupAndMask("missing", group, mask);
        CHECK(group == 0);
        CHECK(mask == 0);
        CHECK(sink.Contains(LogLevel::Warning, "Unknown physics layer 'missing'"));
    }
    SECTION("a name listed twice: the later entry wins, the earlier index keeps a plain copy")
    {
        auto settings = MakeSettings({{"A"}, {"A", {"A"}}});
        CHECK(settings->GetLayerIndex("A") == 1);
        // The second A has index 1 and so group 2; naming itself gives 2, and the reserved layer
        // at index 2 adds 4. The earlier entry keeps its group but has an empty mask, without even
        // the reserved bit.
        CHECK(settings->runtimeLayers[1].mask == (2 | 4));
        CHECK(settings->runtimeLayers[0].group == 1);
        CHECK(settings->runtimeLayers[0].mask == 0);
    }
    SECTION("thirty-four layers: layer 32 shares layer 0's bit")
    {
        std::vector<LayerDesc> layers;
        for (int i = 0; i < 34; ++i)
            layers.push_back({"L" + std::to_string(i)});
        auto settings = MakeSettings(layers);
        // The bit position wraps at 32, so layer 32 gets 1 << 0 and cannot be told from layer 0 by
        // its group. Layer 31 takes the sign bit, which makes its group a negative int. The
        // indices do not wrap: the reserved layer has 34.
        CHECK(settings->runtimeLayers[32].group == 1);
        CHECK(settings->runtimeLayers[31].group == int(0x80000000u));
        CHECK(settings->runtimeLayers.back().index == 34);
    }
    SECTION("rebuilding after a change uses the new lists")
    {
        auto settings = MakeSettings({{"A"}, {"B"}});
        settings->layers[0].collideWith.push_back("B");
        // The runtime table is derived data, and this call derives it from the lists again. The
        // size stays at 3 because the old entries are replaced and not added to.
        settings->OnAfterDeserializeCallback();
        CHECK(settings->runtimeLayers.size() == 3);
        CHECK(settings->runtimeLayers[0].mask == (2 | 4));
        CHECK(settings->runtimeLayers[1].mask == (1 | 4));
    }
}

TEST_CASE("Layer filters: broad-phase choice, static layers, asymmetric pairs, unknown indices")
{
    // The groups are A 1, B 2, C 4, ground 8 and reserved 16. The masks are ~4 for A, 16 for B and
    // for C, and every bit for ground.
    ScopedPhysics physics(MakeSettings({{"A", {}, {"C"}}, {"B"}, {"C"}, {"ground", {"all"}, {}, true}}));
    const BPLayerInterfaceImpl broadPhase;
    const ObjectVsBroadPhaseLayerFilterImpl objectVsBroadPhase;
    const ObjectLayerPairFilterImpl pairs;
    const uint32_t a = 0, b = 1, c = 2, ground = 3, reserved = 4;

    CHECK(broadPhase.GetNumBroadPhaseLayers() == 2);
    CHECK(broadPhase.GetBroadPhaseLayer(ground) == BroadPhaseLayers::NON_MOVING);
    CHECK(broadPhase.GetBroadPhaseLayer(a) == BroadPhaseLayers::MOVING);
    CHECK(std::string(broadPhase.GetBroadPhaseLayerName(0)) == "NON_MOVING");
    CHECK(std::string(broadPhase.GetBroadPhaseLayerName(1)) == "MOVING");
    CHECK(std::string(broadPhase.GetBroadPhaseLayerName(2)) == "INVALID");

    // Two static things never need testing against each other, so a static layer skips the
    // non-moving tree and is checked against the moving one.
    CHECK_FALSE(objectVsBroadPhase.ShouldCollide(ground, BroadPhaseLayers::NON_MOVING));
    CHECK(objectVsBroadPhase.ShouldCollide(ground, BroadPhaseLayers::MOVING));
    CHECK(objectVsBroadPhase.ShouldCollide(a, BroadPhaseLayers::NON_MOVING));

    // A starts from every bit and drops C's: it keeps B's while B lacks A's.
    CHECK(pairs.ShouldCollide(a, b));
    // The pair filter tests the first layer's mask against the second's group, so the order of the
    // arguments matters. A to B is ~4 & 2, which is set, while B to A is 16 & 1, which is 0.
    CHECK_FALSE(pairs.ShouldCollide(b, a));
    CHECK_FALSE(pairs.ShouldCollide(a, c));
    CHECK_FALSE(pairs.ShouldCollide(c, a));
    CHECK(pairs.ShouldCollide(b, reserved));
    CHECK_FALSE(pairs.ShouldCollide(reserved, b));
    CHECK(physics.system.IsLayerColisionEnabled(int(a), int(b)) == pairs.ShouldCollide(a, b));
    CHECK(physics.system.IsStaticLayer(int(ground)));
    CHECK(Physics::GetLayerAsMask("B") == 2);
    CHECK(Physics::GetLayerCollisionMask("A") == ~4);
    CHECK(Physics::GetLayerCollisionMask("C") == 16);
    CHECK_FALSE(physics.system.IsStaticLayer(int(a)));

    CaptureSink sink;
    // An unknown index is treated as moving in the broad phase and then refused by the pair
    // filter. Each of the five calls below logs one message, and a negative index is handled like
    // one that is too large.
    CHECK(broadPhase.GetBroadPhaseLayer(99) == BroadPhaseLayers::MOVING);
    CHECK(objectVsBroadPhase.ShouldCollide(99, BroadPhaseLayers::NON_MOVING));
    CHECK_FALSE(pairs.ShouldCollide(99, a));
    CHECK_FALSE(physics.system.IsStaticLayer(-1));
    CHECK_FALSE(physics.system.IsLayerColisionEnabled(99, 0));
    CHECK(sink.messages.size() == 5);
    for (const auto& message : sink.messages)
        CHECK(message.text == "unknown layer index");
}

TEST_CASE("Without loaded settings every layer index is unknown and no pair collides")
{
    // Null gives settings whose runtime table was never built, so even index 0 is unknown. This
    // differs from MakeSettings({}), where the reserved layer takes index 0.
    ScopedPhysics physics(nullptr);
    CaptureSink sink;
    CHECK(ObjectLayerPairFilterImpl().ShouldCollide(0, 0) == false);
    CHECK(ObjectVsBroadPhaseLayerFilterImpl().ShouldCollide(0, BroadPhaseLayers::MOVING));
    CHECK(BPLayerInterfaceImpl().GetBroadPhaseLayer(0) == BroadPhaseLayers::MOVING);
    // Counted before the name look-up below, so the total covers the three index queries alone.
    CHECK(sink.messages.size() == 3);
    CHECK(Physics::GetLayerAsMask("enemy") == 0);
}
