// Grenades: the launch on its arc, the fuse, the explosion's fall-off on push and damage, the
// player spared, the throw from the input, and the guarded launch of a grenade without a fuse.

#include "PlayerTestSupport.h"

#include <cmath>
#include "Gloamrun/Grenade.h"

namespace
{
    // With the defaults, a fuse of -1 and no explosion on collision, a thrown grenade goes off
    // within the next step, which the fall-off case uses to explode it on the spot. Setting
    // explodeOnCollision with the same fuse makes it fly until it hits something.
    struct GrenadeSetup
    {
        float radius = 4.0f;
        float pushImpulse = 40.0f;
        float explodeDelay = -1.0f;
        float startSpeed = 20.0f;
        int32_t damage = 150;
        bool explodeOnCollision = false;
        bool withBody = true;
        bool withGrenade = true;
    };

    // The grenade's template: a small ball on "grenade" that leaves a tagged "explosion" behind.
    tinystl::shared_ptr<GameObject> MakeGrenade(const GrenadeSetup& setup)
    {
        tinystl::shared_ptr<GameObject> object = tinystl::make_shared<GameObject>();
        object->tag = "grenade";
        object->AddComponent(tinystl::make_shared<Transform>());
        object->AddComponent(Sphere(0.1f));
        if (setup.withBody)
        {
            tinystl::shared_ptr<RigidBody> body = tinystl::make_shared<RigidBody>();
            body->layer = "grenade";
            body->activateOnCreation = true;
            object->AddComponent(body);
        }
        // Without this component the object is just a ball with a body: it has no fuse, deals no
        // damage and leaves no explosion behind.
        if (setup.withGrenade)
        {
            tinystl::shared_ptr<Grenade> grenade = tinystl::make_shared<Grenade>();
            grenade->radius = setup.radius;
            grenade->pushImpulse = setup.pushImpulse;
            grenade->explodeDelay = setup.explodeDelay;
            grenade->startSpeed = setup.startSpeed;
            grenade->damage = setup.damage;
            grenade->explodeOnCollision = setup.explodeOnCollision;
            grenade->explosionEffect = tinystl::make_shared<GameObject>();
            grenade->explosionEffect->tag = "explosion";
            grenade->explosionEffect->AddComponent(tinystl::make_shared<Transform>());
            object->AddComponent(grenade);
        }
        return object;
    }

    // A copy of the template at `at`, thrown at `target`.
    tinystl::shared_ptr<GameObject> Throw(Scene& scene, const tinystl::shared_ptr<GameObject>& prefab, ke::Vector3 at,
                                          ke::Vector3 target)
    {
        tinystl::shared_ptr<GameObject> grenade = Object::Instantiate(prefab);
        // Position comes before ThrowAt, since the throw leads from where the grenade stands to
        // the target. The launch velocity can be read from the body as soon as this function
        // returns, before a step has run.
        grenade->transform()->SetPosition(at);
        if (const tinystl::shared_ptr<Grenade> component = grenade->GetComponent<Grenade>())
        {
            // The effect is no asset here: the copy gets the template's object itself.
            component->explosionEffect = prefab->GetComponent<Grenade>()->explosionEffect;
            component->ThrowAt(target);
        }
        scene.AddGameObject(grenade);
        return grenade;
    }

    struct Target
    {
        tinystl::shared_ptr<RigidBody> body;
        tinystl::shared_ptr<Health> health;
    };

    // A floating 1 kg ball with plenty of health, its centre of mass at `at`.
    Target AddFloatingBall(Scene& scene, ke::Vector3 at)
    {
        BodyDesc desc;
        desc.position = at;
        desc.layer = "enemy";
        desc.colliders = {Sphere(0.3f)};
        desc.configure = [](RigidBody& body) { body.gravityFactor = 0.0f; };
        Target target{AddBody(scene, desc), tinystl::make_shared<Health>()};
        // Far above the 150 damage of a grenade, so a ball survives and `1000 - GetAmount()` is
        // the damage it took.
        target.health->amount = 1000;
        target.body->gameObject()->AddComponent(target.health);
        return target;
    }

    // Leaves out the vertical part, so a sideways push can be compared by itself.
    float HorizontalSpeed(const RigidBody& body)
    {
        const ke::Vector3 v = body.GetLinearVelocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
}

// The factor is 1 - (distance / radius)². With radius 4, the ball 2 units away gets 1 - 0.25 =
// 0.75: 150 damage becomes 112.5, rounded to 113, and an impulse of 40 becomes 30. At 4 units the
// factor is 0.
TEST_CASE("An explosion pushes and damages with a quadratic fall-off: full at the centre, 75 % at half the radius, 0 at it", "[grenade]")
{
    struct Case
    {
        const char* name;
        float pushImpulse;
        int damageAtCentre, damageAtHalf, damageAtEdge;
        // An impulse, not a speed: the check divides it by the ball's mass.
        float pushAtHalf;
    };
    const std::vector<Case> cases = {
        {"pushImpulse 40", 40.0f, 150, 113, 0, 30.0f},
        {"pushImpulse 0: the fall-off scales the damage directly", 0.0f, 150, 113, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        PlayerArena p;
        p.Step(2);
        const ke::Vector3 centre(10.0f, 3.0f, 10.0f);
        // The balls float without gravity, so they keep these distances of 0, 2 and 4 units until
        // the explosion.
        const Target atCentre = AddFloatingBall(*p.arena.scene, centre);
        const Target atHalf = AddFloatingBall(*p.arena.scene, centre + ke::Vector3(2.0f, 0.0f, 0.0f));
        const Target atEdge = AddFloatingBall(*p.arena.scene, centre + ke::Vector3(0.0f, 0.0f, -4.0f));
        const float mass = atHalf.body->GetMass();
        // The player stands within the radius and is spared.
        p.body->SetPosition(centre + ke::Vector3(-2.0f, -3.0f, 0.0f));
        p.Step();
        // Read after the step that follows the move, so the comparison at the end covers the
        // explosion alone.
        const int playerBefore = p.health->GetAmount();

        GrenadeSetup setup;
        setup.pushImpulse = c.pushImpulse;
        // Start and target coincide, so the throw has no direction and the grenade explodes where
        // it was placed.
        Throw(*p.arena.scene, MakeGrenade(setup), centre, centre);
        p.Step();
        CHECK_FALSE(p.arena.scene->FindGameObjectByTag(ke::string("grenade")));
        const tinystl::shared_ptr<GameObject> explosion = p.arena.scene->FindGameObjectByTag(ke::string("explosion"));
        REQUIRE(explosion);
        CHECK(ke::Vector3::Distance(explosion->transform()->GetPosition(), centre) < 0.01f);

        CHECK(1000 - atCentre.health->GetAmount() == c.damageAtCentre);
        CHECK(1000 - atHalf.health->GetAmount() == c.damageAtHalf);
        CHECK(1000 - atEdge.health->GetAmount() == c.damageAtEdge);
        CHECK(HorizontalSpeed(*atHalf.body) == Approx(c.pushAtHalf / mass).margin(0.01));
        // The ball lies on the +x side, so a push away from the centre can't be negative. Equality
        // lets the case with no impulse pass.
        CHECK(atHalf.body->GetLinearVelocity().x >= 0.0f);
        // At the exact centre there is no direction to push in: the ball takes full damage but
        // gains no horizontal speed.
        CHECK(HorizontalSpeed(*atCentre.body) == Approx(0.0f).margin(0.01));
        CHECK(HorizontalSpeed(*atEdge.body) == Approx(0.0f).margin(0.01));
        CHECK(p.health->GetAmount() == playerBefore);
    }
}

// Covering 20 units in a fuse of 2 seconds takes 10 units per second horizontally, before any
// lift. A startSpeed of 10 has nothing left for the climb and falls short, while 20 leaves room
// for it.
TEST_CASE("The launch reaches the target when the fuse runs out, or falls short when startSpeed is too low", "[grenade]")
{
    struct Case
    {
        float startSpeed;
        bool reaches;
    };
    for (const Case& c : {Case{20.0f, true}, Case{10.0f, false}})
    {
        INFO("startSpeed " << c.startSpeed);
        PlayerArena p;
        GrenadeSetup setup;
        setup.explodeDelay = 2.0f;
        setup.startSpeed = c.startSpeed;
        setup.pushImpulse = 0.0f;
        const ke::Vector3 start(-10.0f, 3.0f, 20.0f);
        const ke::Vector3 target(10.0f, 3.0f, 20.0f);
        const tinystl::shared_ptr<GameObject> grenade = Throw(*p.arena.scene, MakeGrenade(setup), start, target);
        const tinystl::shared_ptr<RigidBody> body = grenade->GetComponent<RigidBody>();
        const ke::Vector3 v = body->GetLinearVelocity();
        // startSpeed is an upper limit here, not the exact launch speed. The small tolerance
        // absorbs float rounding.
        CHECK(v.Length() <= c.startSpeed + 1e-3f);
        // The climb is no faster than the horizontal motion, so the launch is at most 45 degrees
        // steep.
        CHECK(v.y <= std::sqrt(v.x * v.x + v.z * v.z) + 1e-3f);
        // The fuse runs out in the update of the 121st step; the last pose is that of step 120.
        p.Step(120);
        REQUIRE(p.arena.scene->FindGameObjectByTag(ke::string("grenade")));
        const ke::Vector3 reached = body->GetPosition();
        // Compares two truths, so a slow grenade that arrives after all fails just as a fast one
        // that misses does.
        CHECK((ke::Vector3::Distance(reached, target) < 0.6f) == c.reaches);
        // A miss must be a short fall, at least 1 unit before the target along the throw, and not
        // an overshoot.
        if (!c.reaches)
            CHECK(reached.x < target.x - 1.0f);
        p.Step();
        CHECK_FALSE(p.arena.scene->FindGameObjectByTag(ke::string("grenade")));
    }
}

TEST_CASE("A grenade without a fuse flies straight along the aim at startSpeed and explodes at its first collision", "[grenade]")
{
    PlayerArena p;
    // 6 units ahead, low enough for the falling grenade to meet it.
    const Target target = AddFloatingBall(*p.arena.scene, {6.0f, 2.5f, 16.0f});
    GrenadeSetup setup;
    setup.explodeOnCollision = true;
    setup.startSpeed = 15.0f;
    setup.radius = 3.0f;
    setup.pushImpulse = 0.0f;
    const ke::Vector3 start(6.0f, 3.0f, 10.0f);
    // The target differs from the start in z alone, so the whole 15 units per second must show up
    // in v.z.
    const tinystl::shared_ptr<GameObject> grenade = Throw(*p.arena.scene, MakeGrenade(setup), start, {6.0f, 3.0f, 30.0f});
    const ke::Vector3 v = grenade->GetComponent<RigidBody>()->GetLinearVelocity();
    CHECK(v.z == Approx(15.0f));
    CHECK(std::fabs(v.x) + std::fabs(v.y) < 1e-4f);
    int steps = 0;
    // The limit of 120 steps ends the loop if the grenade never explodes; the bound of 30 below
    // then fails the test.
    while (p.arena.scene->FindGameObjectByTag(ke::string("grenade")) && steps < 120)
    {
        p.Step();
        ++steps;
    }
    // About 0.4 s to the ball.
    CHECK(steps > 15);
    // The centres are 6 units apart and the radii add up to 0.4, so contact comes after about 5.6
    // / 15 = 0.37 seconds, or 22 steps.
    CHECK(steps < 30);
    CHECK(p.arena.scene->FindGameObjectByTag(ke::string("explosion")));
    CHECK(target.health->GetAmount() < 1000);
}

// A fuse of 0 or -1 gives no flight time to spread an arc over, and a target at the start gives no
// direction. In each case the grenade must still go off and leave the scene.
TEST_CASE("Grenades whose fuse or target give no arc stay finite", "[grenade]")
{
    struct Case
    {
        const char* name;
        float explodeDelay;
        ke::Vector3 target;
    };
    const std::vector<Case> cases = {
        {"a fuse of 0", 0.0f, {5.0f, 0.0f, 5.0f}},
        {"the default fuse of -1", -1.0f, {5.0f, 0.0f, 5.0f}},
        {"a target at the start", 1.0f, {0.0f, 3.0f, 5.0f}},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        PlayerArena p;
        GrenadeSetup setup;
        setup.explodeDelay = c.explodeDelay;
        Throw(*p.arena.scene, MakeGrenade(setup), {0.0f, 3.0f, 5.0f}, c.target);
        // 90 steps are 1.5 seconds, longer than the longest fuse in the table, which is 1 second.
        p.Step(90);
        CHECK_FALSE(p.arena.scene->FindGameObjectByTag(ke::string("grenade")));
    }
}

TEST_CASE("The player throws at the ground under the cursor: G held throws one a tick, a miss throws none", "[grenade]")
{
    // Found with a throwaway arena, because the input record has to be ready before the arena
    // under test is built. The inner block destroys the probe first, so two arenas never share the
    // process's current scene and working directory.
    ke::Vector2 ahead;
    {
        PlayerArena probe;
        ahead = probe.ScreenPointOf({0.0f, 0.0f, 8.0f});
    }
    InputStep holdG = MouseAt(ahead);
    holdG.pressed = {SDL_SCANCODE_G};
    // G is held here too, but the cursor is far above the ground, so a throw has nothing to aim at
    // and the count must not drop.
    InputStep aboveHorizon = holdG;
    aboveHorizon.mousePos.y = -2000.0f;
    InputStep rightClick = MouseAt(ahead);
    rightClick.mouseState = 4;

    SECTION("G held with 3 grenades")
    {
        GrenadeSetup setup;
        // 5 seconds are 300 steps and this section runs 11, so no grenade explodes and the counts
        // by tag stay exact.
        setup.explodeDelay = 5.0f;
        PlayerSetup playerSetup;
        playerSetup.configure = [&setup](PlayerController& controller) {
            controller.grenadePrefab = MakeGrenade(setup);
            controller.AddGrenades(3);
        };
        PlayerArena p(Repeat(Idle(), 2) + Repeat(aboveHorizon, 3) + Repeat(holdG, 5), playerSetup);
        p.Step(2);
        CHECK(p.ShowsText("Grenades: 3"));
        CHECK(p.ShowsText("MOUSE RIGHT - Throw grenade"));
        // Components see the record's item of two steps before.
        p.Step(4);
        CHECK(p.controller->grenadesCount == 3);
        // The steps so far used up the idle and above-horizon input, so G with the cursor on the
        // ground takes effect from here: one throw per step, 3 to 0.
        for (int thrown = 1; thrown <= 3; ++thrown)
        {
            p.Step();
            CHECK(p.controller->grenadesCount == 3 - thrown);
            CHECK(p.arena.scene->FindAllGameObjectByTag(ke::string("grenade")).size() == size_t(thrown));
        }
        // G is still held in these two steps, but with none left the number of grenades must stay
        // at 3.
        p.Step(2);
        CHECK(p.arena.scene->FindAllGameObjectByTag(ke::string("grenade")).size() == 3);
        CHECK_FALSE(p.ShowsText("MOUSE RIGHT - Throw grenade"));
        const tinystl::shared_ptr<GameObject> first = p.arena.scene->FindGameObjectByTag(ke::string("grenade"));
        // The aim point lies 8 units ahead along +z, so the grenade must be moving that way.
        CHECK(first->GetComponent<RigidBody>()->GetLinearVelocity().z > 1.0f);
    }
    SECTION("the right button throws one per click; a prefab without Grenade flies as a plain object")
    {
        GrenadeSetup setup;
        setup.withGrenade = false;
        PlayerSetup playerSetup;
        playerSetup.configure = [&setup](PlayerController& controller) {
            controller.grenadePrefab = MakeGrenade(setup);
            controller.AddGrenades(2);
        };
        // The button stays down over four input items in a row, which counts as one click: of 2
        // grenades 1 remains. The thrown object has no fuse, so it is still there to be counted
        // after 8 steps.
        PlayerArena p(Repeat(Idle(), 2) + Repeat(rightClick, 4), playerSetup);
        p.Step(8);
        CHECK(p.controller->grenadesCount == 1);
        CHECK(p.arena.scene->FindAllGameObjectByTag(ke::string("grenade")).size() == 1);
    }
}
