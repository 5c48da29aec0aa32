// A pile of spheres and boxes dropped onto a walled floor, stepped through the engine's scene and
// through a bare Bullet world built with the same shapes, masses and solver settings, in the same
// run; then rays and sphere casts into the settled pile through both.
#include "PhysicsTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <btBulletDynamicsCommon.h>

namespace
{
    // The measured run; with --skip-benchmarks a small pile runs through the same code once.
    struct Sizes
    {
        // Steps per run, timed runs for each pile size, and rays for each kind of query.
        int steps, runs, queries;
    };
    // 600 steps are ten seconds at 60 Hz, long enough for the pile to drop and settle before the
    // queries. The 20 steps of the small run are a third of a second, which exercises the code but
    // leaves bodies falling.
    constexpr Sizes kMeasured{600, 3, 20000};
    constexpr Sizes kOnce{20, 1, 200};
    // Only the Bullet pile is given this step. The engine's scene steps by its own settings, so
    // the two have to agree for the times to be comparable.
    constexpr float kStep = 1.0f / 60.0f;
    constexpr float kHalfWidth = 10.0f;
    constexpr float kWallHeight = 6.0f;

    struct PileItem
    {
        ke::Vector3 position;
        bool isSphere;
    };

    // The size is the full extent, as the engine's Box takes it; BulletPile halves it for Bullet's
    // half extents.
    struct StaticBox
    {
        ke::Vector3 position;
        ke::Vector3 size;
    };

    // The floor's top at y = 0, four walls around it.
    std::vector<StaticBox> Enclosure()
    {
        // The walls are 1 thick and centred half a unit outside w, so their inner faces lie
        // exactly at x and z = ±10. The floor is 2 * 10 + 2 = 22 wide and reaches under the walls.
        const float w = kHalfWidth, h = kWallHeight;
        return {{{0, -0.5f, 0}, {2 * w + 2, 1, 2 * w + 2}},
                {{w + 0.5f, h / 2, 0}, {1, h, 2 * w}},
                {{-w - 0.5f, h / 2, 0}, {1, h, 2 * w}},
                {{0, h / 2, w + 0.5f}, {2 * w, h, 1}},
                {{0, h / 2, -w - 0.5f}, {2 * w, h, 1}}};
    }

    // Unit spheres and cubes, alternating, in 12 x 12 layers 1.3 m apart with a little jitter.
    std::vector<PileItem> Pile(int count)
    {
        // The fixed seed makes each call return the same pile, and both EnginePile and BulletPile
        // rely on that to simulate identical starting positions.
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
        std::vector<PileItem> items;
        for (int i = 0; i < count; ++i)
        {
            // Item 157, for example, is in layer 1, row 13 % 12 = 1 and column 1, which puts it at
            // x = z = -4.5 * 1.3 = -5.85 before jitter and at y = 2.3.
            const int layer = i / 144, row = (i / 12) % 12, column = i % 12;
            // Neighbours can come 0.2 closer through jitter, leaving 1.1 between centres, so unit
            // bodies start without overlap. The outermost ones reach about 5.5 * 1.3 + 0.1 + 0.5 =
            // 7.75, inside the walls at 10. More jitter or less spacing has to keep both margins.
            const ke::Vector3 at{(float(column) - 5.5f) * 1.3f + jitter(random), 1.0f + float(layer) * 1.3f,
                                 (float(row) - 5.5f) * 1.3f + jitter(random)};
            // Since 12 and 144 are even, i % 2 equals column % 2: the kinds alternate along x,
            // while a whole column in z and y holds a single kind.
            items.push_back({at, i % 2 == 0});
        }
        return items;
    }

    struct QueryRay
    {
        ke::Vector3 origin;
        ke::Vector3 dir;
    };

    // Rays from above and beside the pile into it, in random directions towards its middle.
    std::vector<QueryRay> QueryRays(int count)
    {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<QueryRay> rays;
        for (int i = 0; i < count; ++i)
        {
            // Origins lie between y = 4 and 12 and targets at y = 0.5, so the difference is never
            // zero and can be normalised. Both ends stay within the walls' footprint, the targets
            // within its middle 80 percent.
            const ke::Vector3 origin{unit(random) * kHalfWidth, 8.0f + unit(random) * 4.0f, unit(random) * kHalfWidth};
            const ke::Vector3 target{unit(random) * kHalfWidth * 0.8f, 0.5f, unit(random) * kHalfWidth * 0.8f};
            rays.push_back({origin, (target - origin).Normalized()});
        }
        return rays;
    }

    double Seconds(std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    // Takes a copy so that sorting leaves the caller's list alone. Three values give the middle
    // one, index 1; an even count gives the upper of the two middle values. The list must not be
    // empty.
    double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    // The pile through the engine: game objects with colliders and rigid bodies in a scene.
    class EnginePile
    {
    public:
        explicit EnginePile(int count)
        {
            scene = MakePhysicsScene();
            for (const StaticBox& wall : Enclosure())
            {
                BodyDesc desc;
                desc.position = wall.position;
                desc.isStatic = true;
                desc.layer = "staticGeom";
                desc.colliders = {Box(wall.size)};
                AddBody(*scene, desc);
            }
            for (const PileItem& item : Pile(count))
            {
                // Mass, friction and the rest stay at the component's defaults, while
                // BulletPile::Add writes its values out by hand. A change to the defaults has to
                // be repeated there or the two piles stop being the same.
                BodyDesc desc;
                desc.position = item.position;
                // The conversions give both branches of the conditional one type; pointers to
                // different collider classes would not compile here.
                desc.colliders = {item.isSphere ? tinystl::shared_ptr<Collider>(Sphere(0.5f))
                                                : tinystl::shared_ptr<Collider>(Box({1, 1, 1}))};
                AddBody(*scene, desc);
            }
            // Called once all bodies are in, at the same point where BulletPile optimises its
            // broad phase, so both are ready before the timing starts.
            scene->physicsWorld->OnAfterSceneLoaded();
        }

        void Step() { scene->Update(); }
        PhysicsWorld& World() { return *scene->physicsWorld; }

        tinystl::shared_ptr<Scene> scene;
    };

    // The same pile in a bare Bullet world, set up as the engine sets up its world and bodies.
    class BulletPile
    {
    public:
        explicit BulletPile(int count)
            : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration), sphere(0.5f),
              box(btVector3(0.5f, 0.5f, 0.5f))
        {
            // Friction is solved along two tangent directions instead of one, which costs solver
            // time, so the setting has to match for a fair step time.
            world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
            world.setGravity(btVector3(0, -9.8f, 0));
            box.setMargin(0.05f);
            for (const StaticBox& wall : Enclosure())
            {
                // Bullet takes half extents: the floor's 22 x 1 x 22 becomes 11 x 0.5 x 11. Bullet
                // does not own the shapes it is given, so the walls vector keeps them alive.
                walls.emplace_back(new btBoxShape(ToBt(wall.size * 0.5f)));
                walls.back()->setMargin(0.05f);
                // A mass of zero makes the body static in Bullet, and its inertia is then zero as
                // well.
                Add(0.0f, walls.back().get(), btVector3(0, 0, 0), wall.position);
            }
            for (const PileItem& item : Pile(count))
            {
                // Inertia of a unit-mass sphere (2/5 m r^2) and cube (m/6).
                const float inertia = item.isSphere ? 0.1f : 1.0f / 6.0f;
                // All pile bodies share the two shape members, which is possible because they have
                // one size and Bullet only points at a shape.
                Add(1.0f, item.isSphere ? static_cast<btCollisionShape*>(&sphere) : &box, btVector3(inertia, inertia, inertia),
                    item.position);
            }
            // Rebuilds the bounding volume trees, which have grown by one insertion at a time and
            // may be poorly balanced.
            broadphase.optimize();
        }

        // The world does not delete its bodies, so each one made in Add is removed and deleted
        // here, while the world and the shapes still exist. Going from the last index down keeps
        // the remaining indices valid as the array shrinks.
        ~BulletPile()
        {
            for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            {
                btCollisionObject* object = world.getCollisionObjectArray()[i];
                world.removeCollisionObject(object);
                delete object;
            }
        }

        // With zero substeps Bullet makes exactly one step of the given length, with no
        // accumulated time and no interpolation, so each call is one unit of work.
        void Step() { world.stepSimulation(kStep, 0); }

        // The closest hit of Bullet's own world calls, as the engine's queries made them.
        bool Raycast(const QueryRay& ray, float length, float& fraction)
        {
            // The direction has unit length, so the fraction is a share of `length`: 0.5 at a
            // length of 30 means a hit 15 units along the ray. Without a hit it stays at 1.
            const btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.dir * length);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            fraction = result.m_closestHitFraction;
            return result.hasHit();
        }

        bool SphereCast(const QueryRay& ray, float radius, float length, float& fraction)
        {
            const btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.dir * length);
            btSphereShape probe(radius);
            btCollisionWorld::ClosestConvexResultCallback result(from, to);
            world.convexSweepTest(&probe, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                  result);
            fraction = result.m_closestHitFraction;
            return result.hasHit();
        }

    private:
        static btVector3 ToBt(const ke::Vector3& v) { return btVector3(v.x, v.y, v.z); }

        void Add(float mass, btCollisionShape* shape, const btVector3& inertia, const ke::Vector3& at)
        {
            // There is no motion state, so Bullet takes the starting pose from
            // m_startWorldTransform set below.
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_friction = 0.5f;
            info.m_restitution = 0.0f;
            // The sleeping thresholds decide when settled bodies stop costing time. Over a long
            // run they affect the measured average strongly, so they must match the engine's.
            info.m_linearSleepingThreshold = 0.05f;
            info.m_angularSleepingThreshold = 0.05f;
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), ToBt(at));
            world.addRigidBody(new btRigidBody(info));
        }

        // The order of these members matters. They are constructed from top to bottom, and the
        // world is given the addresses of the four above it, so they have to come first; they are
        // also destroyed after it.
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher;
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world;
        btSphereShape sphere;
        btBoxShape box;
        std::vector<std::unique_ptr<btBoxShape>> walls;
    };

    // Works for either pile, needing only a Step method. The result is the mean over the run, so
    // 600 steps in 1.2 s give 2 ms.
    template <class Pile>
    double StepMilliseconds(Pile& pile, int steps)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i)
            pile.Step();
        return Seconds(start) * 1e3 / steps;
    }

    // Queries per millisecond of `query` over the rays; `hits` counts the rays that hit.
    template <class Query>
    double QueriesPerMillisecond(const std::vector<QueryRay>& rays, Query query, int& hits)
    {
        // Starts from zero on each call, so PrintPile can pass the same counter for the rays and
        // then for the sphere casts.
        hits = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const QueryRay& ray : rays)
            hits += query(ray) ? 1 : 0;
        // For example, 20000 rays in 0.01 s are 20000 / 10 = 2000 per millisecond.
        return double(rays.size()) / (Seconds(start) * 1e3);
    }

    void PrintPile(int count, const Sizes& sizes)
    {
        std::vector<double> engineTimes, bulletTimes;
        for (int run = 0; run < sizes.runs; ++run)
        {
            // Both piles are built anew for each run, because stepping moves the bodies and a
            // second run would otherwise start from a settled pile. Construction is outside the
            // timed part.
            EnginePile engine(count);
            engineTimes.push_back(StepMilliseconds(engine, sizes.steps));
            BulletPile bullet(count);
            bulletTimes.push_back(StepMilliseconds(bullet, sizes.steps));
        }
        // These are times, so a ratio above 1 means the engine is slower. The query lines further
        // down print rates, where a ratio above 1 means it is faster.
        const double engineStep = Median(engineTimes), bulletStep = Median(bulletTimes);
        printf("  %4d bodies, %d steps: engine %7.3f ms/step   raw Bullet %7.3f ms/step   engine/Bullet %.3f\n", count, sizes.steps,
               engineStep, bulletStep, engineStep / bulletStep);

        // Queries into the settled piles.
        EnginePile engine(count);
        BulletPile bullet(count);
        // The query piles are fresh too and are stepped equally often, so that both sets of
        // queries meet piles of the same age.
        for (int i = 0; i < sizes.steps; ++i)
        {
            engine.Step();
            bullet.Step();
        }
        const std::vector<QueryRay> rays = QueryRays(sizes.queries);
        const float length = 30.0f, radius = 0.2f;
        int engineHits = 0, bulletHits = 0;
        Physics::RaycastHit hit;
        const double engineRays = QueriesPerMillisecond(
            rays, [&](const QueryRay& r) { return engine.World().Raycast(hit, Ray(r.origin, r.dir), length, -1); }, engineHits);
        float fraction = 0.0f;
        const double bulletRays =
            QueriesPerMillisecond(rays, [&](const QueryRay& r) { return bullet.Raycast(r, length, fraction); }, bulletHits);
        // The ray counts are printed here because the sphere casts below overwrite both counters.
        printf("  %4d bodies: rays         engine %8.0f /ms   Bullet world %8.0f /ms   engine/Bullet %.2f   (hits %d, %d)\n",
               count, engineRays, bulletRays, engineRays / bulletRays, engineHits, bulletHits);
        const double engineCasts = QueriesPerMillisecond(
            rays, [&](const QueryRay& r) { return engine.World().SphereCast(hit, Ray(r.origin, r.dir), radius, length, -1); },
            engineHits);
        const double bulletCasts = QueriesPerMillisecond(
            rays, [&](const QueryRay& r) { return bullet.SphereCast(r, radius, length, fraction); }, bulletHits);
        printf("  %4d bodies: sphere casts engine %8.0f /ms   Bullet world %8.0f /ms   engine/Bullet %.2f   (hits %d, %d)\n",
               count, engineCasts, bulletCasts, engineCasts / bulletCasts, engineHits, bulletHits);
        // Both worlds hold the same pile, so the casts find it alike.
        CHECK(std::abs(engineHits - bulletHits) <= int(rays.size()) / 50);
    }
}

TEST_CASE("A pile of spheres and boxes: the engine's step and queries beside raw Bullet", "[!benchmark]")
{
    ScopedPhysics physics;
    // The short path checks that both piles build, step and answer queries; its printed times come
    // from a single run.
    if (ke::test::SkipBenchmarks())
    {
        PrintPile(100, kOnce);
        return;
    }
    printf("Pile of spheres and boxes on a walled floor, median of %d runs of %d steps at 60 Hz\n", kMeasured.runs, kMeasured.steps);
    for (int count : {500, 2000})
        PrintPile(count, kMeasured);
}
