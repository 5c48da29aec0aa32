/*
 * Owns a scene's Bullet world and the bodies in it. Bodies sit in slots and are addressed by ids
 * that carry the slot's generation; the methods that take an id resolve it through GetBody. Update
 * adapts damping to the delta, notes where swept bodies start, lets Bullet step, pulls those
 * bodies back to their first hit, and then passes contact changes to the listener, which fires the
 * callbacks. LayerOverlapFilter brings the layer rules into both Bullet's pairing and the sweeps.
 * Init must come before bodies are added, and Term releases them together with the world.
 */
#include "KEngine/Physics/PhysicsWorld.h"
#include <algorithm>
#include <cmath>
#include <btBulletDynamicsCommon.h>
#include "KEngine/Logging.h"
#include "KEngine/Physics/BulletConversions.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Physics/ContactListener.h"
#include "KEngine/Physics/ContactSolver.h"
#include "KEngine/Physics/ContactTracker.h"
#include "KEngine/Physics/PhysicsDebugDraw.h"
#include "KEngine/Physics/PhysicsLayers.h"
#include "KEngine/Physics/PhysicsSettings.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Profiler.h"
#include "KEngine/Scene.h"

ReflectedTypeBase* PhysicsWorld::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PhysicsWorld>(staticType, "PhysicsWorld", [](ReflectedTypeBase*) {});
}

namespace
{
    // Logs the gravity that Bullet must not take.
    bool IsFiniteGravity(const ke::Vector3& gravity)
    {
        if (std::isfinite(gravity.x) && std::isfinite(gravity.y) && std::isfinite(gravity.z))
            return true;
        Log(LogLevel::Error, "Gravity (%g, %g, %g) is not finite; it is not used", gravity.x, gravity.y, gravity.z);
        return false;
    }

    const ke::Vector3 kDefaultGravity{0.0f, -9.8f, 0.0f};

    // The layer rules of the world's layer objects, applied when the broad phase pairs two bodies.
    struct LayerOverlapFilter : public btOverlapFilterCallback
    {
        const PhysicsWorld* world = nullptr;

        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
        {
            const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
            const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
            // Two static bodies cannot push each other apart, so their pair is refused before the
            // layer look-ups. A kinematic body does not count as static here.
            if (!object0 || !object1 || (object0->isStaticObject() && object1->isStaticObject()))
                return false;
            const uint32_t layer0 = uint32_t(object0->getUserIndex());
            const uint32_t layer1 = uint32_t(object1->getUserIndex());
            const uint8_t broadPhase0 = world->layerInterface->GetBroadPhaseLayer(layer0);
            const uint8_t broadPhase1 = world->layerInterface->GetBroadPhaseLayer(layer1);
            // The broad-phase rule is asked from both sides. With a static layer0 and a moving
            // layer1, the first call asks static against MOVING and the second moving against
            // NON_MOVING, and both pass.
            return world->layerFilter->ShouldCollide(layer0, broadPhase1) &&
                   world->layerFilter->ShouldCollide(layer1, broadPhase0) && world->objectFilter->ShouldCollide(layer0, layer1);
        }
    };

    // The closest hit of a body's swept sphere against the bodies it may touch, ignoring hits
    // that it moves away from.
    struct BodySweep : public btCollisionWorld::ClosestConvexResultCallback
    {
        BodySweep(btRigidBody* body, const btVector3& from, const btVector3& to, const btOverlapFilterCallback* filter)
            : ClosestConvexResultCallback(from, to), me(body), overlapFilter(filter)
        {
        }

        // Leaves out the body itself, which the sweep would otherwise hit at its start, and pairs
        // without contact response, which must not stop a body.
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (other == me || !other || !other->hasContactResponse() || !me->hasContactResponse())
                return false;
            return overlapFilter->needBroadphaseCollision(me->getBroadphaseHandle(), proxy);
        }

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
        {
            const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                        : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
            // The difference of the two origins is the direction of travel. A normal that does not
            // point against it belongs to a surface the body is leaving or sliding along;
            // returning 1 keeps the sweep going without recording the hit.
            if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0)
                return 1;
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        }

        btRigidBody* me;
        const btOverlapFilterCallback* overlapFilter;
    };

    // Bullet sweeps only bodies whose own shape is convex, so the world sweeps every linear-cast
    // body itself after the step.
    constexpr btScalar kMinSweepFraction = 0.0001f;

}

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld()
{
    Term();
}

bool PhysicsWorld::Init(tinystl::weak_ptr<Scene> owner)
{
    // Makes a repeated Init start from an empty world; the slots survive it with raised
    // generations.
    Term();
    scene = owner;
    layerInterface = ke::make_unique<BPLayerInterfaceImpl>();
    layerFilter = ke::make_unique<ObjectVsBroadPhaseLayerFilterImpl>();
    objectFilter = ke::make_unique<ObjectLayerPairFilterImpl>();

    collisionConfiguration = ke::unique_ptr<btDefaultCollisionConfiguration>(new btDefaultCollisionConfiguration());
    contactTracker = ke::make_unique<ContactTracker>();
    dispatcher = ke::unique_ptr<btCollisionDispatcher>(new TrackingDispatcher(collisionConfiguration.get(), *contactTracker));
    broadphase = ke::unique_ptr<btBroadphaseInterface>(new btDbvtBroadphase());
    // A quarter of the moving tree is rebuilt each step (Bullet's default: one leaf), which keeps
    // it tight for pair finding and queries in a crowd that stays awake.
    static_cast<btDbvtBroadphase*>(broadphase.get())->m_dupdates = 25;
    solver = ke::unique_ptr<btSequentialImpulseConstraintSolver>(new ContactSolver());
    dynamicsWorld = ke::unique_ptr<btDiscreteDynamicsWorld>(
        new btDiscreteDynamicsWorld(dispatcher.get(), broadphase.get(), solver.get(), collisionConfiguration.get()));
    dynamicsWorld->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    // Linear-cast bodies are swept by the world itself (ClampSweptBodies), whatever their shape.
    dynamicsWorld->getDispatchInfo().m_useContinuous = false;
    // Only awake bodies move by themselves; every other move updates its bounds at once (MoveBody,
    // LoadWorldState), so resting bodies settle into the broad phase's fixed tree.
    dynamicsWorld->setForceUpdateAllAabbs(false);

    // The pair cache keeps a raw pointer, so overlapFilter owns the object. The filter points back
    // at this world, which must therefore stay at its address.
    LayerOverlapFilter* filter = new LayerOverlapFilter();
    filter->world = this;
    overlapFilter = ke::unique_ptr<btOverlapFilterCallback>(filter);
    dynamicsWorld->getPairCache()->setOverlapFilterCallback(overlapFilter.get());

    contactListerer = ke::make_unique<MyContactListener>(this);

    const PhysicsSystem* system = PhysicsSystem::GetInternal();
    ke::Vector3 gravity = system && system->settings ? system->settings->gravity : kDefaultGravity;
    if (!IsFiniteGravity(gravity))
        gravity = kDefaultGravity;
    dynamicsWorld->setGravity(ToBullet(gravity));
    return true;
}

void PhysicsWorld::Update()
{
    const tinystl::shared_ptr<Scene> owner = scene.lock();
    if (!owner || owner->IsInEditMode() || !dynamicsWorld)
        return;
    {
        KPROFILE_SCOPE("JoltPhysicsSystem::Update");
        const float dt = Time::deltaTime();
        // Damping and start positions must both be handled before the step: Bullet uses the
        // damping while integrating, and the old positions are lost once it has moved the bodies.
        ApplyDamping(dt);
        btAlignedObjectArray<SweptBody> swept;
        CollectSweptBodies(swept);
        // No substeps: exactly one step of the fixed delta.
        dynamicsWorld->stepSimulation(btScalar(dt), 0);
        ClampSweptBodies(swept);
    }
    // Changes are gathered after the clamp and the callbacks fire last, so a callback that adds or
    // removes bodies does not do so inside Bullet's step.
    contactTracker->ReportChanges(*contactListerer);
    contactListerer->ProcessThisFrameCallbacks();
}

void PhysicsWorld::RenderUpdate()
{
    if (scene.lock())
        interpolationFactor = 0.0f;
    if (dbg_drawPhysShapes && dynamicsWorld)
        Physics::DrawShapes(*dynamicsWorld);
}

void PhysicsWorld::OnAfterSceneLoaded()
{
    // Bodies added one by one can leave the trees loosely shaped; optimize rebuilds both top down
    // for later pairing and queries.
    if (broadphase)
        static_cast<btDbvtBroadphase*>(broadphase.get())->optimize();
}

void PhysicsWorld::Term()
{
    // Bodies go first, while the world they must be taken out of still exists. The world goes
    // before the solver, broad phase, dispatcher and configuration because it holds plain pointers
    // to them, and the tracker outlives the dispatcher built on it.
    ReleaseBodies();
    dynamicsWorld = {};
    overlapFilter = {};
    solver = {};
    broadphase = {};
    dispatcher = {};
    collisionConfiguration = {};
    contactTracker = {};
    // Zero makes the next world's first Update compute the damping afresh, even for the same
    // delta.
    dampingStep = 0.0f;
    scene = tinystl::weak_ptr<Scene>();
}

void PhysicsWorld::ReleaseBodies()
{
    // The slots stay, one generation on, so that ids held by components name no later body.
    for (uint32_t index = 0; index < uint32_t(slots.size()); ++index)
    {
        if (slots[index].body)
            RemoveBody((PhysicsBodyId(slots[index].generation) << 16) | index);
    }
}

ke::Vector3 PhysicsWorld::GetGravity() const
{
    return dynamicsWorld ? FromBullet(dynamicsWorld->getGravity()) : ke::Vector3();
}

void PhysicsWorld::SetGravity(const ke::Vector3& gravity)
{
    if (!dynamicsWorld || !IsFiniteGravity(gravity))
        return;
    // Bullet's own call skips these bodies, since they carry BT_DISABLE_WORLD_GRAVITY; the loop
    // below applies the factors. Gravity -10 with factor 0.5 gives a body -5.
    dynamicsWorld->setGravity(ToBullet(gravity));
    for (const BodySlot& slot : slots)
    {
        if (slot.body)
            slot.body->setGravity(ToBullet(gravity) * slot.gravityFactor);
    }
}

// Takes ownership of body: a refused one is deleted here, an accepted one in RemoveBody. Its
// motion threshold has to be set before the call, because it is read here once to decide whether
// the body joins sweptSlots.
PhysicsBodyId PhysicsWorld::AddBody(btRigidBody* body, RigidBody* owner, int objectLayer, bool activate, float gravityFactor)
{
    if (!dynamicsWorld || !body || bodyCount >= kMaxBodies)
    {
        delete body;
        return kInvalidBodyId;
    }
    uint32_t index;
    if (!freeSlots.empty())
    {
        index = freeSlots.back();
        freeSlots.pop_back();
    }
    else
    {
        index = uint32_t(slots.size());
        slots.push_back(BodySlot{});
    }
    BodySlot& slot = slots[index];
    PhysicsBodyId id = (PhysicsBodyId(slot.generation) << 16) | index;
    // Slot 0xFFFF at generation 0xFFFF would spell the id that means no body; the generation
    // restarts at 0 to avoid it.
    if (id == kInvalidBodyId)
    {
        slot.generation = 0;
        id = index;
    }
    slot.body = body;
    slot.gravityFactor = gravityFactor;
    slot.linearDamping = 0.0f;
    slot.angularDamping = 0.0f;
    ++bodyCount;
    if (body->getCcdSquareMotionThreshold() > 0)
        sweptSlots.push_back(index);

    // The owner and layer must be in place before addRigidBody, since inserting the body already
    // forms pairs and LayerOverlapFilter reads the layer for them.
    body->setUserPointer(owner);
    body->setUserIndex(objectLayer);
    body->setUserIndex2(int(id));
    // Keeps Bullet from overwriting the body's gravity with the world's, which would lose
    // gravityFactor.
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    dynamicsWorld->addRigidBody(body);
    body->setGravity(dynamicsWorld->getGravity() * gravityFactor);
    if (!body->isStaticObject())
    {
        if (activate)
            body->activate(true);
        else
            body->setActivationState(ISLAND_SLEEPING);
    }
    return id;
}

void PhysicsWorld::RemoveBody(PhysicsBodyId id)
{
    btRigidBody* body = GetBody(id);
    if (!body)
        return;
    BodySlot& slot = slots[id & 0xFFFFu];
    dynamicsWorld->removeRigidBody(body);
    // CollectSweptBodies uses these slots without a null check, so the entry has to go with the
    // body.
    const auto swept = std::find(sweptSlots.begin(), sweptSlots.end(), id & 0xFFFFu);
    if (swept != sweptSlots.end())
        sweptSlots.erase(swept);
    delete body;
    slot.body = nullptr;
    // Raising the generation is what makes ids still held elsewhere fail in GetBody.
    ++slot.generation;
    freeSlots.push_back(id & 0xFFFFu);
    --bodyCount;
}

// The generation must match as well as the slot: id 0x00020005 gives null once slot 5 has moved on
// to generation 3.
btRigidBody* PhysicsWorld::GetBody(PhysicsBodyId id) const
{
    const uint32_t index = id & 0xFFFFu;
    if (id == kInvalidBodyId || index >= slots.size())
        return nullptr;
    const BodySlot& slot = slots[index];
    return slot.generation == (id >> 16) ? slot.body : nullptr;
}

RigidBody* PhysicsWorld::GetUserData(PhysicsBodyId id) const
{
    const btRigidBody* body = GetBody(id);
    return body ? static_cast<RigidBody*>(body->getUserPointer()) : nullptr;
}

void PhysicsWorld::SetBodyShape(PhysicsBodyId id, btCollisionShape* shape)
{
    btRigidBody* body = GetBody(id);
    if (!body)
        return;
    body->setCollisionShape(shape);
    // The pairs' collision algorithms were made for the old shape.
    dynamicsWorld->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(body->getBroadphaseHandle(), dispatcher.get());
    // The new shape may have other bounds, and with setForceUpdateAllAabbs off a sleeping body
    // would keep the old ones.
    dynamicsWorld->updateSingleAabb(body);
}

void PhysicsWorld::SetGravityFactor(PhysicsBodyId id, float gravityFactor)
{
    btRigidBody* body = GetBody(id);
    if (!body)
        return;
    slots[id & 0xFFFFu].gravityFactor = gravityFactor;
    body->setGravity(dynamicsWorld->getGravity() * gravityFactor);
}

// Keeps the per-second coefficients in the slot and converts them at once when a step length is
// known; before the first step the conversion is left to Update.
void PhysicsWorld::SetDamping(PhysicsBodyId id, float linearDamping, float angularDamping)
{
    if (!GetBody(id))
        return;
    BodySlot& slot = slots[id & 0xFFFFu];
    slot.linearDamping = linearDamping;
    slot.angularDamping = angularDamping;
    if (dampingStep > 0.0f)
        ApplyDamping(slot, dampingStep);
}

void PhysicsWorld::ApplyDamping(const BodySlot& slot, float dt)
{
    // Bullet multiplies velocity by (1 - d)^dt per step; this picks d so that the factor becomes 1
    // - damping * dt. With damping 0.5 and dt 0.02, d = 1 - 0.99^50, about 0.395, and the step's
    // factor is 0.99. A product above 1 is clamped, giving d = 1 and a full stop.
    const auto toBullet = [dt](float damping) {
        return damping > 0.0f ? 1.0f - std::pow(std::max(0.0f, 1.0f - damping * dt), 1.0f / dt) : 0.0f;
    };
    slot.body->setDamping(toBullet(slot.linearDamping), toBullet(slot.angularDamping));
}

void PhysicsWorld::ApplyDamping(float dt)
{
    // Bullet's coefficients depend on the step only: they change with it, or with the body's.
    if (dt <= 0.0f || dt == dampingStep)
        return;
    dampingStep = dt;
    for (const BodySlot& slot : slots)
    {
        if (slot.body)
            ApplyDamping(slot, dt);
    }
}

void PhysicsWorld::CollectSweptBodies(btAlignedObjectArray<SweptBody>& out) const
{
    for (const uint32_t index : sweptSlots)
    {
        btRigidBody* body = slots[index].body;
        if (body->isActive() && !body->isStaticOrKinematicObject())
            out.push_back(SweptBody{body, body->getWorldTransform().getOrigin()});
    }
}

void PhysicsWorld::ClampSweptBodies(const btAlignedObjectArray<SweptBody>& swept)
{
    for (int i = 0; i < swept.size(); ++i)
    {
        btRigidBody* body = swept[i].body;
        btTransform pose = body->getWorldTransform();
        const btVector3 from = swept[i].from;
        const btVector3 delta = pose.getOrigin() - from;
        // A move no longer than the threshold is left to Bullet's ordinary contacts; both sides of
        // the comparison are squares.
        if (delta.length2() <= body->getCcdSquareMotionThreshold())
            continue;
        btSphereShape sphere(body->getCcdSweptSphereRadius());
        BodySweep sweep(body, from, pose.getOrigin(), overlapFilter.get());
        dynamicsWorld->convexSweepTest(&sphere, btTransform(pose.getRotation(), from), pose, sweep);
        // A hit at the very start, such as a surface already touched, would pin the body in place,
        // so fractions up to 0.0001 are ignored.
        if (!sweep.hasHit() || sweep.m_closestHitFraction <= kMinSweepFraction)
            continue;
        // Stop at the hit and keep the velocity: the next step's contact takes it from there.
        pose.setOrigin(from + delta * sweep.m_closestHitFraction);
        // Going from x = 0 to 10 with a hit at 0.3, the body ends at x = 3. The interpolation
        // transform is set too, so it does not keep the pose beyond the hit, and the bounds are
        // refreshed to match.
        body->setWorldTransform(pose);
        body->setInterpolationWorldTransform(pose);
        dynamicsWorld->updateSingleAabb(body);
    }
}

ke::vector<SubShapeContact> PhysicsWorld::GetCurrentContacts() const
{
    // Empty before Init and after Term, when there is no tracker.
    return contactTracker ? contactTracker->CurrentContacts(*dispatcher) : ke::vector<SubShapeContact>();
}
