// The contact solver leaves out the friction rows of frictionless contacts. A crowd of spheres,
// some with friction and most without, pushed together on a floor, is stepped in two bare Bullet
// worlds, one with Bullet's own solver and one with the contact solver: every body must move the
// same, bit for bit, in every step.
#include <memory>
#include <vector>
#include <btBulletDynamicsCommon.h>
#include "KEngine/Physics/ContactSolver.h"
#include "TestSupport.h"

namespace
{
    // A complete Bullet world with its own dispatcher, broadphase and solver, so two of them share
    // nothing that could influence the result. The world holds plain pointers to those parts and
    // is declared after them, which means it is destroyed before them.
    struct CrowdWorld
    {
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher{&configuration};
        btDbvtBroadphase broadphase;
        std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
        std::unique_ptr<btDiscreteDynamicsWorld> world;
        btBoxShape floorShape{btVector3(20, 1, 20)};
        btSphereShape sphereShape{0.5f};
        std::vector<std::unique_ptr<btRigidBody>> bodies;

        // Takes ownership of the solver passed in. A caller that keeps its own pointer may use it
        // only while this object lives.
        CrowdWorld(btSequentialImpulseConstraintSolver* chosen, int solverMode) : solver(chosen)
        {
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &configuration);
            world->getSolverInfo().m_solverMode = solverMode;
            // The floor is 1 thick to either side of y = -1, so its top is at 0, where spheres of
            // radius 0.5 centred at y = 0.5 just touch it. Mass 0 makes it static.
            Add(floorShape, 0.0f, btVector3(0, -1, 0), 0.8f, btVector3(0, 0, 0));
            btVector3 inertia;
            sphereShape.calculateLocalInertia(70.0f, inertia);
            // 12 x 12 spheres a little closer than their diameter, each third one with friction,
            // all heading for the middle.
            for (int i = 0; i < 144; ++i)
            {
                // Columns and rows run from -5.5 to 5.5 times 0.95, so neighbours are 0.95 apart
                // with a diameter of 1 and overlap from the first step.
                const btVector3 at((float(i % 12) - 5.5f) * 0.95f, 0.5f, (float(i / 12) - 5.5f) * 0.95f);
                // Bullet multiplies the friction of both bodies by default, so a sphere with 0 has
                // a frictionless contact even with the floor's 0.8. The velocity points to the
                // origin and grows with distance: 5.225 * 0.5, about 2.6, along each axis at a
                // corner.
                Add(sphereShape, 70.0f, at, i % 3 == 0 ? 0.5f : 0.0f, -at * 0.5f);
            }
        }

        void Add(btCollisionShape& shape, float mass, const btVector3& at, float friction, const btVector3& velocity)
        {
            btVector3 inertia(0, 0, 0);
            if (mass > 0.0f)
                shape.calculateLocalInertia(mass, inertia);
            // Without a motion state the world transform comes straight from the start transform
            // set below.
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
            info.m_friction = friction;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setLinearVelocity(velocity);
            world->addRigidBody(bodies.back().get());
        }

        // The bodies are declared after the world and would be freed before it, so they are taken
        // out first; otherwise the world would be left with dangling pointers.
        ~CrowdWorld()
        {
            for (const std::unique_ptr<btRigidBody>& body : bodies)
                world->removeRigidBody(body.get());
        }
    };

    // Compares exactly, with no tolerance. A NaN is unequal even to itself, so a simulation that
    // blows up in both worlds also counts as differing.
    bool SameMotion(const btRigidBody& a, const btRigidBody& b)
    {
        const btTransform& ta = a.getWorldTransform();
        const btTransform& tb = b.getWorldTransform();
        return ta.getOrigin() == tb.getOrigin() && ta.getRotation() == tb.getRotation() &&
               a.getLinearVelocity() == b.getLinearVelocity() && a.getAngularVelocity() == b.getAngularVelocity();
    }
}

TEST_CASE("The contact solver moves bodies exactly as Bullet's solver, without the frictionless rows", "[physics]")
{
    struct Mode
    {
        const char* what;
        int solverMode;
    };
    const Mode modes[] = {
        {"two friction directions", SOLVER_USE_WARMSTARTING | SOLVER_SIMD | SOLVER_USE_2_FRICTION_DIRECTIONS},
        {"one friction direction", SOLVER_USE_WARMSTARTING | SOLVER_SIMD},
        {"random order: nothing is left out", SOLVER_USE_WARMSTARTING | SOLVER_SIMD | SOLVER_RANDMIZE_ORDER},
    };
    for (const Mode& mode : modes)
    {
        INFO(mode.what);
        CrowdWorld bullet(new btSequentialImpulseConstraintSolver(), mode.solverMode);
        // Kept as a separate pointer to read the row count later; the world on the next line owns
        // the solver and deletes it.
        auto* contactSolver = new ContactSolver();
        CrowdWorld ours(contactSolver, mode.solverMode);
        int mostDropped = 0;
        for (int step = 0; step < 120; ++step)
        {
            // With 0 as the maximum number of substeps, Bullet advances by exactly the time given,
            // once, without interpolation.
            bullet.world->stepSimulation(1.0f / 60.0f, 0);
            ours.world->stepSimulation(1.0f / 60.0f, 0);
            // The count describes the latest step, so the highest value over the run is kept.
            mostDropped = std::max(mostDropped, contactSolver->LastDroppedRowCount());
            size_t differing = 0;
            for (size_t i = 0; i < bullet.bodies.size(); ++i)
                differing += SameMotion(*bullet.bodies[i], *ours.bodies[i]) ? 0 : 1;
            INFO("step " << step);
            // Stops at the first step that differs, because one deviation would spread to later
            // steps and hide where it began.
            REQUIRE(differing == 0);
        }
        // Guards against an empty success: if the spheres hardly touched, both solvers would agree
        // without having been put to work.
        CHECK(bullet.dispatcher.getNumManifolds() > 100);
        // In random order no rows may be dropped. In the other modes more than 20 must go in at
        // least one step, or the solver would be doing nothing different from Bullet's.
        if (mode.solverMode & SOLVER_RANDMIZE_ORDER)
            CHECK(mostDropped == 0);
        else
            CHECK(mostDropped > 20);
    }
}
