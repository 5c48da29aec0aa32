// The rigid body: its compound of collider shapes, the centre of mass, stored and live setters,
// and rebuilding after its fields are read again.
#include "PhysicsTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <btBulletDynamicsCommon.h>

namespace
{
    // The compound's origin is the centre of mass, so add comOffset to the result to get a
    // position relative to the object.
    btVector3 ChildOrigin(const RigidBody& body, int child)
    {
        return body.compoundShape->getChildTransform(child).getOrigin();
    }

    // Call this only while the body is enabled in a living world, since the locked pointer is used
    // without a check. Fetch the pointer again after a rebuild, because that replaces the Bullet
    // body.
    btRigidBody* LiveBody(const RigidBody& body)
    {
        return body.bodyWorld.lock()->GetBody(body.pBody);
    }
}

TEST_CASE("A rigid body without a collider has no body and answers from its transform")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    BodyDesc desc;
    desc.position = {1.0f, 2.0f, 3.0f};
    auto body = AddBody(*scene, desc);
    CHECK_FALSE(body->HasBody());
    CHECK(body->GetPosition() == ke::Vector3(1.0f, 2.0f, 3.0f));
    // With no Bullet body to take the velocity, the call has no effect and the getter answers
    // zero.
    body->SetLinearVelocity({0.0f, 5.0f, 0.0f});
    CHECK(body->GetLinearVelocity() == ke::Vector3());
    StepScene(*scene, 5);
    CHECK(body->GetPosition() == ke::Vector3(1.0f, 2.0f, 3.0f));
    CHECK(scene->physicsWorld->GetBodyCount() == 0);
}

TEST_CASE("Colliders become sub-shapes in component order, disabled ones included, placed with the scale")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    BodyDesc desc;
    desc.scale = {2.0f, 2.0f, 2.0f};
    desc.colliders = {Box({1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f}), Box({1.0f, 1.0f, 1.0f}, {0.0f, -1.0f, 0.0f}),
                      Sphere(0.5f, {3.0f, 0.0f, 0.0f})};
    // The configure callback sets fields before the Bullet body is created, so the values take
    // part in building it.
    desc.configure = [](RigidBody& rb) { rb.centerOfMass = {1.0f, 0.0f, 0.0f}; };
    auto body = AddBody(*scene, desc);
    REQUIRE(body->HasBody());
    REQUIRE(body->compoundShape->getNumChildShapes() == 3);
    CHECK(body->originalShapes.size() == 3);

    // Children sit at center * scale relative to the body's centre of mass.
    const btVector3 com(body->comOffset.x, body->comOffset.y, body->comOffset.z);
    // Each child is stored relative to the centre of mass, so adding com gives back center *
    // scale: 1 * 2 = 2, -1 * 2 = -2 and, for the sphere, 3 * 2 = 6.
    CHECK((ChildOrigin(*body, 0) + com).y() == Approx(2.0f));
    CHECK((ChildOrigin(*body, 1) + com).y() == Approx(-2.0f));
    CHECK((ChildOrigin(*body, 2) + com).x() == Approx(6.0f));
    // The shapes' mass centre plus centerOfMass * scale.
    CHECK(body->comOffset.x == Approx(body->shapesCenterOfMass.x + 2.0f));
    CHECK(body->compoundShape->getChildShape(2)->getShapeType() == SPHERE_SHAPE_PROXYTYPE);
    // The uniform scale also applies to the radius: 0.5 * 2 = 1.
    CHECK(static_cast<btSphereShape*>(body->compoundShape->getChildShape(2))->getRadius() == Approx(1.0f));
    // The body's position stays the object's position, not its centre of mass.
    CHECK(body->GetPosition().x == Approx(0.0f).margin(1e-5f));
    CHECK(body->GetCenterOfMassWorld().x == Approx(body->comOffset.x));

    SECTION("a disabled collider still counts at the next enable")
    {
        body->gameObject()->GetComponents()[1]->SetEnabled(false);
        // Turning the rigid body off and on builds the compound again from the components. A count
        // of 3 afterwards shows that the disabled collider was not skipped.
        body->SetEnabled(false);
        body->SetEnabled(true);
        CHECK(body->compoundShape->getNumChildShapes() == 3);
    }
}

TEST_CASE("Scale: meshes get a scaled wrapper only beyond the threshold")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    const auto mesh = MakeQuadMesh(1.0f, 2);
    struct Case
    {
        ke::Vector3 scale;
        size_t shapes;
    };
    // A z scale of 1.001 is close enough to 1 to use the mesh shape directly, while 1.01 adds a
    // scaled wrapper around it. Both objects are then held in originalShapes, hence the count of
    // 2.
    for (const Case& c : {Case{{1.0f, 1.0f, 1.0f}, 1}, Case{{1.0f, 1.0f, 1.001f}, 1}, Case{{1.0f, 1.0f, 1.01f}, 2}})
    {
        auto collider = tinystl::make_shared<MeshCollider>();
        collider->mesh = mesh;
        BodyDesc desc;
        desc.isStatic = true;
        desc.scale = c.scale;
        desc.colliders = {collider};
        auto body = AddBody(*scene, desc);
        INFO("scale z " << c.scale.z);
        CHECK(body->originalShapes.size() == c.shapes);
    }
}

TEST_CASE("Mass and inertia: scaled to the mass, kept by a live centre-of-mass change")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    BodyDesc desc;
    desc.colliders = {Box({1.0f, 2.0f, 3.0f})};
    desc.configure = [](RigidBody& rb) {
        rb.mass = 12.0f;
        // The body starts asleep, so the later IsActive check can tell whether moving the centre
        // of mass wakes it.
        rb.activateOnCreation = false;
    };
    auto body = AddBody(*scene, desc);
    btRigidBody* live = LiveBody(*body);
    // Bullet keeps the inverse of the mass, so it is inverted back for the comparison.
    CHECK(1.0f / live->getInvMass() == Approx(12.0f));
    // I = m / 12 * (b^2 + c^2, a^2 + c^2, a^2 + b^2).
    CHECK(body->originalIntertia.x == Approx(13.0f));
    // With a mass of 12 the factor m / 12 is 1, and the sides 1, 2 and 3 give 4 + 9 = 13, 1 + 9 =
    // 10 and 1 + 4 = 5.
    CHECK(body->originalIntertia.y == Approx(10.0f));
    CHECK(body->originalIntertia.z == Approx(5.0f));
    CHECK_FALSE(body->IsActive());

    // Moving the centre of mass must leave the object where it is: the world centre goes to y =
    // 0.5 while GetPosition stays at 0. Mass, local inertia and the sleeping state have to survive
    // the change too.
    body->SetCenterOfMassOffset({0.0f, 0.5f, 0.0f});
    CHECK(body->GetCenterOfMassWorld().y == Approx(0.5f));
    CHECK(body->GetPosition().y == Approx(0.0f).margin(1e-5f));
    CHECK(1.0f / live->getInvMass() == Approx(12.0f));
    CHECK(live->getLocalInertia().x() == Approx(13.0f));
    CHECK_FALSE(body->IsActive());
    CHECK(body->GetCenterOfMassOffset() == ke::Vector3(0.0f, 0.5f, 0.0f));
}

TEST_CASE("A convex mesh collider's mass centre is that of its points, not its origin")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    // A unit cube whose origin is a corner, as meshes pivoted at their base are.
    std::vector<ke::Vector3> corners;
    // The three low bits of i choose x, y and z, so i = 5 (binary 101) gives the corner (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        corners.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f});
    auto hull = tinystl::make_shared<MeshCollider>();
    // The one triangle names three of the eight corners. The hull has to use all the points, or
    // the centre checked below would not come out in the middle of the cube.
    hull->mesh = MakeMesh(corners, {0, 1, 2}, 2);
    hull->isConvex = true;
    BodyDesc desc;
    desc.position = {0.0f, 5.0f, 0.0f};
    desc.scale = {2.0f, 2.0f, 2.0f};
    desc.colliders = {hull};
    desc.configure = [](RigidBody& rb) { rb.activateOnCreation = false; };
    auto body = AddBody(*scene, desc);
    REQUIRE(body->HasBody());
    // The cube's middle is 0.5 from its corner on each axis, and the scale of 2 makes that 1. A
    // centre left at the mesh origin would give 0.
    CHECK(body->shapesCenterOfMass.x == Approx(1.0f).margin(0.02f));
    CHECK(body->shapesCenterOfMass.y == Approx(1.0f).margin(0.02f));
    // The object stands at y = 5 and the mass centre is 1 above it, hence 6, while the position
    // itself stays at 5.
    CHECK(body->GetCenterOfMassWorld().y == Approx(6.0f).margin(0.02f));
    CHECK(body->GetPosition().y == Approx(5.0f));
    // Inertia about that centre: a cube of side 2.
    CHECK(body->originalIntertia.x == Approx(body->mass * 8.0f / 12.0f).epsilon(0.05));
}

TEST_CASE("A convex hull's mass and inertia are those of its solid, not of its bounds")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    // The octahedron |x| + |y| + |z| <= 1: volume 4/3, inertia 0.2 m about every axis.
    auto hull = tinystl::make_shared<MeshCollider>();
    // The six points are the tips of the octahedron, one on each half axis. Its bounding box has a
    // volume of 8, six times that of the solid, so using the bounds would shift the results far
    // beyond the tolerances.
    hull->mesh = MakeMesh({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, {0, 2, 4}, 2);
    hull->isConvex = true;
    // A unit box beside it at x = 3: the hull holds 4/7 of the volume.
    BodyDesc desc;
    // The volumes 4/3 and 1 add up to 7/3, which gives the hull 4/7 and the box 3/7 of the mass.
    // The common centre is then at x = 3 * 3/7 = 9/7. With the hull's bounds it would be at 3 *
    // 1/9, about 0.33.
    desc.colliders = {hull, Box({1.0f, 1.0f, 1.0f}, {3.0f, 0.0f, 0.0f})};
    desc.configure = [](RigidBody& rb) {
        // A mass of 7 makes the two shares whole numbers, 4 for the hull and 3 for the box.
        rb.mass = 7.0f;
        rb.activateOnCreation = false;
    };
    auto body = AddBody(*scene, desc);
    REQUIRE(body->HasBody());
    CHECK(body->shapesCenterOfMass.x == Approx(3.0f * 3.0f / 7.0f).epsilon(0.01));
    // Hull: mass 4, inertia 0.8 about x; box: mass 3, inertia 0.5; plus the parallel axes for y.
    CHECK(body->originalIntertia.x == Approx(0.8f + 0.5f).epsilon(0.02));
    // The distances of the two parts from the common centre are 9/7 and 12/7. The parallel axis
    // theorem adds 4 * 81/49 + 3 * 144/49, about 15.43, to the 1.3 of the parts themselves, so the
    // inertia about y is about 16.73. Both parts lie on the x axis, which is why x gets no such
    // term.
    const float dHull = 9.0f / 7.0f, dBox = 3.0f - 9.0f / 7.0f;
    CHECK(body->originalIntertia.y == Approx(0.8f + 0.5f + 4.0f * dHull * dHull + 3.0f * dBox * dBox).epsilon(0.02));
}

TEST_CASE("Setters: stored fields reach the next body, live ones act at once")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    BodyDesc desc;
    desc.colliders = {Box({1.0f, 1.0f, 1.0f})};

    SECTION("friction set before the first enable")
    {
        auto body = tinystl::make_shared<RigidBody>();
        // The value goes into the field, but the getter reads the Bullet body. There is none yet,
        // so it answers 0 and not 0.2.
        body->SetFriction(0.2f);
        CHECK(body->GetFriction() == 0.0f);
        desc.configure = [](RigidBody& rb) { rb.SetFriction(0.2f); };
        auto live = AddBody(*scene, desc);
        CHECK(live->GetFriction() == Approx(0.2f));
        // Once a body exists the setter writes through to Bullet, with no need to disable and
        // enable.
        live->SetFriction(0.7f);
        CHECK(LiveBody(*live)->getFriction() == Approx(0.7f));
    }
    SECTION("static flag and layer wait for the next enable")
    {
        auto body = AddBody(*scene, desc);
        CHECK_FALSE(body->isStatic);
        // Both setters store their value at once, but Bullet's flags and the layer number are
        // taken from the fields when the body is created. The checks before the re-enable
        // therefore still see the old state.
        body->SetIsStatic(true);
        body->SetLayer("staticGeom");
        CHECK_FALSE(LiveBody(*body)->isStaticObject());
        // The user index carries the layer's number: 0 for the layer the body began in, 1 for
        // staticGeom.
        CHECK(LiveBody(*body)->getUserIndex() == 0);
        body->SetEnabled(false);
        body->SetEnabled(true);
        CHECK(LiveBody(*body)->isStaticObject());
        CHECK(LiveBody(*body)->getUserIndex() == 1);
        // The static body also gets the flag that leaves it out of updates.
        CHECK(body->HasFlag(Component::IGNORE_UPDATE));
    }
    SECTION("degrees of freedom: a static body only stores them")
    {
        desc.isStatic = true;
        auto body = AddBody(*scene, desc);
        body->SetAllowedDOFs(AllowedDOFs::Plane2D);
        CHECK(body->allowedDOFs == AllowedDOFs::Plane2D);
        // A linear factor of 1 on each axis means that Bullet's body was left unrestricted, even
        // though the field now says Plane2D.
        CHECK(LiveBody(*body)->getLinearFactor() == btVector3(1, 1, 1));
    }
    SECTION("degrees of freedom of a dynamic body lock motion")
    {
        auto body = AddBody(*scene, desc);
        // The flags combine as bits, and the cast is needed because the result is not a named
        // value. Without the TranslationY bit gravity cannot pull the body down, while a push
        // along x still moves it.
        body->SetAllowedDOFs(AllowedDOFs(uint8_t(AllowedDOFs::TranslationX) | uint8_t(AllowedDOFs::TranslationZ)));
        StepScene(*scene, 10);
        CHECK(body->GetPosition().y == Approx(0.0f).margin(1e-5f));
        body->SetLinearVelocity({1.0f, 0.0f, 0.0f});
        StepScene(*scene, 6);
        // Six steps of 1/60 s at 1 m/s cover about 0.1 m. The bound is half of that, which leaves
        // room for damping.
        CHECK(body->GetPosition().x > 0.05f);
    }
    SECTION("gravity factor and impulses")
    {
        auto body = AddBody(*scene, desc);
        body->SetGravityFactor(0.0f);
        StepScene(*scene, 10);
        CHECK(body->GetPosition().y == Approx(0.0f).margin(1e-5f));
        // The mass was not set, and an impulse of 2 gives a velocity of 2, so this check also
        // relies on a default mass of 1.
        body->ApplyLinearImpulse({0.0f, 2.0f, 0.0f});
        CHECK(body->GetLinearVelocity().y == Approx(2.0f));
        scene->physicsWorld->SetGravity({0.0f, -20.0f, 0.0f});
        // The factor is applied to the world's gravity as it stands at this call: 0.5 * -20 = -10.
        // The world's gravity is therefore changed first.
        body->SetGravityFactor(0.5f);
        CHECK(LiveBody(*body)->getGravity().y() == Approx(-10.0f));
    }
    SECTION("poses: SetPosition and SetTransform move the body, not the transform")
    {
        auto body = AddBody(*scene, desc);
        // GetPosition reads the Bullet body, so it shows the new place at once. The object's
        // transform still has the old one, as no step has run since.
        body->SetPosition({4.0f, 5.0f, 6.0f});
        CHECK(body->GetPosition() == ke::Vector3(4.0f, 5.0f, 6.0f));
        CHECK(body->gameObject()->transform()->GetPosition() == ke::Vector3());
        const ke::Quaternion turn = ke::Quaternion::FromAngleAxis(1.0f, {0.0f, 1.0f, 0.0f});
        // A rigid body has no scale of its own, so the 3 in this matrix is dropped: the pose read
        // back has scale 1 and the same rotation.
        body->SetTransform(ke::Matrix4::Transform({1.0f, 0.0f, 0.0f}, turn.ToMatrix(), {3.0f, 3.0f, 3.0f}));
        const ke::Matrix4 pose = body->GetTransform();
        CHECK(pose.GetColumn(3).x == Approx(1.0f));
        CHECK(pose.ScaleVector3D().x == Approx(1.0f));
        CHECK(pose(0, 0) == Approx(turn.ToMatrix()(0, 0)));
    }
}

TEST_CASE("Damping slows a body by 1 - damping * dt per step")
{
    struct Case
    {
        float linear, angular;
    };
    // For a damping of 0.6 each step multiplies the speed by 1 - 0.6 / 60 = 0.99, so 30 steps take
    // 10 down to about 7.4. An angular damping of 0 covers the case where the spin must stay
    // unchanged.
    for (const Case& c : {Case{0.6f, 0.8f}, Case{0.1f, 0.4f}, Case{2.0f, 0.0f}})
    {
        INFO("damping " << c.linear << ", " << c.angular);
        ScopedPhysics physics;
        auto scene = MakePhysicsScene();
        BodyDesc desc;
        desc.colliders = {Sphere(0.5f)};
        desc.configure = [&](RigidBody& rb) {
            // Without gravity or contacts, damping is the only thing that changes the speed.
            rb.gravityFactor = 0.0f;
            rb.linearDamping = c.linear;
        };
        auto body = AddBody(*scene, desc);
        // Linear damping is set as a field before creation and angular damping through the live
        // setter, so one run covers both ways in.
        body->SetAngularDamping(c.angular);
        body->SetLinearVelocity({10.0f, 0.0f, 0.0f});
        body->SetAngularVelocity({0.0f, 5.0f, 0.0f});
        const int steps = 30;
        StepScene(*scene, steps);
        const float dt = 1.0f / 60.0f;
        CHECK(body->GetLinearVelocity().x == Approx(10.0f * std::pow(1.0f - c.linear * dt, float(steps))).epsilon(0.01));
        CHECK(body->GetAngularVelocity().y == Approx(5.0f * std::pow(1.0f - c.angular * dt, float(steps))).epsilon(0.01));
        CHECK(body->GetLinearDamping() == c.linear);

        // Damping set back to zero stops slowing the body.
        body->SetLinearDamping(0.0f);
        const float speed = body->GetLinearVelocity().x;
        StepScene(*scene, 5);
        CHECK(body->GetLinearVelocity().x == Approx(speed));
    }
}

TEST_CASE("Reading the fields again rebuilds an enabled body, a disabled one stays without")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    BodyDesc desc;
    desc.colliders = {Box({1.0f, 1.0f, 1.0f})};
    auto body = AddBody(*scene, desc);
    // The id is kept so that a rebuild can be told from a body that was merely updated: a rebuild
    // gives a different id.
    const PhysicsBodyId first = body->pBody;
    body->isKinematic = true;
    body->OnAfterDeserializeCallback();
    CHECK(body->HasBody());
    CHECK(body->pBody != first);
    CHECK_FALSE(LiveBody(*body)->isKinematicObject());
    body->SetEnabled(false);
    // For a disabled component the callback must not create a body, or reading a scene would put
    // disabled objects into the world.
    body->OnAfterDeserializeCallback();
    CHECK_FALSE(body->HasBody());
}

TEST_CASE("Collision events flip to the other body's view and back")
{
    OnCollisionEvent event;
    event.bodyA = tinystl::make_shared<RigidBody>();
    event.bodyB = tinystl::make_shared<RigidBody>();
    event.impulseA = {1.0f, -2.0f, 3.0f};
    // Flip works in place, so a copy is kept for the comparisons.
    const OnCollisionEvent original = event;
    event.Flip();
    CHECK(event.bodyA == original.bodyB);
    // The impulse is negated along with the swap, so impulseA still belongs to whichever body is
    // now in bodyA. A second flip negates and swaps once more, which restores the event.
    CHECK(event.impulseA == ke::Vector3(-1.0f, 2.0f, -3.0f));
    event.Flip();
    CHECK(event.bodyA == original.bodyA);
    CHECK(event.impulseA == original.impulseA);
}

TEST_CASE("Linear-cast quality keeps a fast body from passing through a thin wall")
{
    for (bool linearCast : {false, true})
    {
        INFO("linear cast " << linearCast);
        ScopedPhysics physics;
        auto scene = MakePhysicsScene();
        BodyDesc wall;
        wall.position = {5.0f, 0.0f, 0.0f};
        wall.isStatic = true;
        wall.layer = "staticGeom";
        wall.colliders = {Box({0.1f, 4.0f, 4.0f})};
        AddBody(*scene, wall);
        BodyDesc bullet;
        bullet.colliders = {Sphere(0.1f)};
        bullet.configure = [linearCast](RigidBody& rb) {
            rb.useLinearCastQuality = linearCast;
            rb.gravityFactor = 0.0f;
        };
        auto body = AddBody(*scene, bullet);
        // At 600 m/s a step of 1/60 s covers 10 m, so without a sweep the sphere is tested near x
        // = 0, 10 and 20. It is 0.2 across and the wall is 0.1 thick at x = 5, so the two do not
        // overlap at any of these places.
        body->SetLinearVelocity({600.0f, 0.0f, 0.0f});
        StepScene(*scene, 3);
        // One check serves both runs: the body has to be stopped before the wall with the linear
        // cast and be beyond it without.
        CHECK((body->GetPosition().x < 5.0f) == linearCast);
    }
}

TEST_CASE("A body below a scaled parent takes the world scale, and its pose copies keep the child's own scale")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    // The child gets all its components first and its parent last. Attaching it to a parent that
    // is already in the scene brings the body to life, so by then the collider and the parent's
    // scale must be in place.
    const auto addChild = [&](const tinystl::shared_ptr<GameObject>& parent, bool isStatic) {
        auto child = tinystl::make_shared<GameObject>();
        child->AddComponent(tinystl::make_shared<Transform>());
        child->AddComponent(Box({1.0f, 1.0f, 1.0f}));
        auto body = tinystl::make_shared<RigidBody>();
        body->isStatic = isStatic;
        body->activateOnCreation = true;
        child->AddComponent(body);
        child->SetParent(parent);
        return body;
    };
    const auto addParent = [&](ke::Vector3 position, ke::Vector3 scale) {
        auto parent = tinystl::make_shared<GameObject>();
        auto transform = tinystl::make_shared<Transform>();
        transform->SetPosition(position);
        transform->SetScale(scale);
        parent->AddComponent(transform);
        scene->AddGameObject(parent);
        return parent;
    };

    // A ground drawn 20 x 1 x 20 by its parent's scale is as large for rays and bodies.
    auto ground = addChild(addParent({0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f}), true);
    REQUIRE(ground->HasBody());
    Physics::RaycastHit hit;
    // The ground spans 10 to each side of the centre, so a ray at 9.5 hits and one at 10.5 misses.
    // With the parent's scale ignored it would end at 0.5. Its top is at -0.5 + 0.5 = 0.
    REQUIRE(scene->physicsWorld->Raycast(hit, Ray({9.5f, 5.0f, -9.5f}, {0.0f, -1.0f, 0.0f}), 10.0f, -1));
    CHECK(hit.point.y == Approx(0.0f).margin(1e-4f));
    CHECK(hit.rigidBody == ground.get());
    CHECK_FALSE(scene->physicsWorld->Raycast(hit, Ray({10.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}), 10.0f, -1));

    // A falling cube below a parent of scale 2 is a 2 m cube, and stays one.
    auto cube = addChild(addParent({0.0f, 3.0f, 0.0f}, {2.0f, 2.0f, 2.0f}), false);
    // Two seconds are enough to fall and come to rest on the ground. The cube is 2 m high, so its
    // centre ends at y = 1; an unscaled one would rest at 0.5.
    StepScene(*scene, 120);
    CHECK(cube->GetPosition().y == Approx(1.0f).margin(0.02f));
    const tinystl::shared_ptr<Transform> cubeTransform = cube->gameObject()->transform();
    // The step writes the body's pose back into the child's transform. If the world scale of 2
    // were written as the child's own, the parent's scale would apply on top of it and the cube
    // would grow.
    CHECK(cubeTransform->GetScale().x == Approx(1.0f));
    CHECK(cubeTransform->GetMatrix().ScaleVector3D().y == Approx(2.0f));
}

TEST_CASE("Numbers that are not finite never reach Bullet: no body is made, and a live one keeps its state")
{
    ScopedPhysics physics;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct MakeCase
    {
        const char* what;
        BodyDesc desc;
        const char* message;
    };
    BodyDesc nanPosition;
    nanPosition.position = {0.0f, nan, 0.0f};
    BodyDesc infiniteScale;
    infiniteScale.scale = {INFINITY, 1.0f, 1.0f};
    BodyDesc nanMass;
    nanMass.configure = [nan](RigidBody& rb) { rb.mass = nan; };
    BodyDesc infiniteCentre;
    infiniteCentre.configure = [](RigidBody& rb) { rb.centerOfMass = {0.0f, 0.0f, -INFINITY}; };
    BodyDesc nanDamping;
    nanDamping.configure = [nan](RigidBody& rb) { rb.linearDamping = nan; };
    const MakeCase makeCases[] = {
        {"a NaN position", nanPosition, "transform"},
        {"an infinite scale", infiniteScale, "transform"},
        {"a NaN mass", nanMass, "mass or centre of mass"},
        {"an infinite centre of mass", infiniteCentre, "mass or centre of mass"},
        {"a NaN damping", nanDamping, "friction, restitution, damping or gravity factor"},
    };
    // The row is copied because a collider is added to its description below.
    for (MakeCase c : makeCases)
    {
        INFO(c.what);
        auto scene = MakePhysicsScene();
        // The collider is essential: without one no body would be made anyway, and the check for a
        // missing body would hold for the wrong reason.
        c.desc.colliders = {Box({1.0f, 1.0f, 1.0f})};
        // The sink is created after the scene, so it holds just what adding the body logs.
        CaptureSink sink;
        auto body = AddBody(*scene, c.desc);
        CHECK_FALSE(body->HasBody());
        CHECK(scene->physicsWorld->GetBodyCount() == 0);
        REQUIRE(sink.messages.size() == 1);
        CHECK(sink.messages[0].level == LogLevel::Error);
        CHECK(sink.messages[0].text == std::string("Failed to create the rigid body of GameObject '': its ") + c.message + " is not finite");
        // The scene has to step normally with an object whose body was refused.
        StepScene(*scene, 2);
    }

    auto scene = MakePhysicsScene();
    BodyDesc desc;
    desc.position = {1.0f, 2.0f, 3.0f};
    desc.colliders = {Box({1.0f, 1.0f, 1.0f})};
    auto body = AddBody(*scene, desc);
    REQUIRE(body->HasBody());
    body->SetLinearVelocity({0.0f, 1.0f, 0.0f});
    // One component stays finite, so a check that looked at that one alone would let the vector
    // through.
    const ke::Vector3 bad{nan, 0.0f, INFINITY};
    ke::Matrix4 badMatrix = ke::Matrix4::Identity();
    badMatrix(13) = nan;
    struct LiveCase
    {
        const char* what;
        std::function<void()> call;
    };
    // Each name is pasted into the expected message, so it has to match the setter's wording
    // exactly. The second impulse call has a finite impulse and a bad second argument, and is
    // refused under the same name.
    const LiveCase liveCases[] = {
        {"position", [&] { body->SetPosition(bad); }},
        {"transform", [&] { body->SetTransform(badMatrix); }},
        {"linear velocity", [&] { body->SetLinearVelocity(bad); }},
        {"angular velocity", [&] { body->SetAngularVelocity(bad); }},
        {"impulse", [&] { body->ApplyLinearImpulse(bad); }},
        {"impulse", [&] { body->ApplyLinearImpulse({0, 1, 0}, bad); }},
        {"centre of mass", [&] { body->SetCenterOfMassOffset(bad); }},
        {"friction", [&] { body->SetFriction(nan); }},
        {"gravity factor", [&] { body->SetGravityFactor(INFINITY); }},
        {"linear damping", [&] { body->SetLinearDamping(nan); }},
        {"angular damping", [&] { body->SetAngularDamping(-INFINITY); }},
    };
    for (const LiveCase& c : liveCases)
    {
        INFO(c.what);
        CaptureSink sink;
        // The transform is read for each case and compared exactly, so even a slight change by a
        // refused call shows up. No step runs in this loop, so nothing else can move the body.
        const btTransform before = LiveBody(*body)->getWorldTransform();
        c.call();
        REQUIRE(sink.messages.size() == 1);
        CHECK(sink.messages[0].text ==
              std::string("Rigid body of GameObject '' keeps its ") + c.what + ": the new one is not finite");
        CHECK(LiveBody(*body)->getWorldTransform() == before);
        CHECK(body->GetLinearVelocity() == ke::Vector3(0.0f, 1.0f, 0.0f));
        // This also guards the stored field: NaN equals nothing, so the check would fail if the
        // refused friction had been kept for the next body.
        CHECK(body->GetFriction() == Approx(body->friction));
    }

    CaptureSink sink;
    const ke::Vector3 gravity = scene->physicsWorld->GetGravity();
    scene->physicsWorld->SetGravity(bad);
    CHECK(scene->physicsWorld->GetGravity() == gravity);
    Physics::RaycastHit hit;
    // A query with numbers that are not finite ends as a miss or an empty list, whether the bad
    // value is in the direction, the radius or the centre. Together with the refused gravity that
    // makes four messages.
    CHECK_FALSE(scene->physicsWorld->Raycast(hit, Ray{{0, 10, 0}, {0, nan, 0}}, 100.0f, -1));
    CHECK_FALSE(scene->physicsWorld->SphereCast(hit, Ray{{0, 10, 0}, {0, -1, 0}}, INFINITY, 100.0f, -1));
    CHECK(scene->physicsWorld->OverlapSphere(bad, 1.0f, -1).empty());
    CHECK(sink.messages.size() == 4);
    // A bad value that slipped into Bullet's state might show up only after some steps, so the
    // world runs on before the position is checked.
    StepScene(*scene, 5);
    const ke::Vector3 position = body->GetPosition();
    CHECK((std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)));
}
