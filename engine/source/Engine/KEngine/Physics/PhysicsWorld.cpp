#include "KEngine/Physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <btBulletDynamicsCommon.h>
#include "KEngine/Logging.h"
#include "KEngine/Physics/BulletConversions.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Physics/ContactListener.h"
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

    PhysicsBodyId BodyIdOf(const btCollisionObject* object)
    {
        return PhysicsBodyId(object->getUserIndex2());
    }

    bool IsSensor(const btCollisionObject* object)
    {
        return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    }

    // The layer rules of the world's layer objects, applied when the broad phase pairs two bodies.
    struct LayerOverlapFilter : public btOverlapFilterCallback
    {
        const PhysicsWorld* world = nullptr;

        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
        {
            const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
            const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
            if (!object0 || !object1 || (object0->isStaticObject() && object1->isStaticObject()))
                return false;
            const uint32_t layer0 = uint32_t(object0->getUserIndex());
            const uint32_t layer1 = uint32_t(object1->getUserIndex());
            const uint8_t broadPhase0 = world->layerInterface->GetBroadPhaseLayer(layer0);
            const uint8_t broadPhase1 = world->layerInterface->GetBroadPhaseLayer(layer1);
            return world->layerFilter->ShouldCollide(layer0, broadPhase1) &&
                   world->layerFilter->ShouldCollide(layer1, broadPhase0) && world->objectFilter->ShouldCollide(layer0, layer1);
        }
    };

    struct ContactSample
    {
        PhysicsWorld::SubShapeContact key;
        btVector3 impulse1;  // on key.body1
        bool isSensor;
    };

    // The closest hit of a body's swept sphere against the bodies it may touch, ignoring hits
    // that it moves away from.
    struct BodySweep : public btCollisionWorld::ClosestConvexResultCallback
    {
        BodySweep(btRigidBody* body, const btVector3& from, const btVector3& to, const btOverlapFilterCallback* filter)
            : ClosestConvexResultCallback(from, to), me(body), overlapFilter(filter)
        {
        }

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
            if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0)
                return 1;
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        }

        btRigidBody* me;
        const btOverlapFilterCallback* overlapFilter;
    };

    // Bullet sweeps only bodies whose own shape is convex; ours are compounds, so the world
    // sweeps the linear-cast bodies itself after the step.
    constexpr btScalar kMinSweepFraction = 0.0001f;

    bool KeyLess(const PhysicsWorld::SubShapeContact& a, const PhysicsWorld::SubShapeContact& b)
    {
        if (a.body1 != b.body1)
            return a.body1 < b.body1;
        if (a.body2 != b.body2)
            return a.body2 < b.body2;
        if (a.subShape1 != b.subShape1)
            return a.subShape1 < b.subShape1;
        return a.subShape2 < b.subShape2;
    }

    // Every contact point of the step as a sample keyed by its sub-shape pair, the smaller body id
    // first. The impulse Bullet applied to a manifold's body0 is n * C + t1 * F1 + t2 * F2 with n
    // pointing from body1 towards body0.
    void CollectContactSamples(btCollisionDispatcher& dispatcher, ke::vector<ContactSample>& out)
    {
        const int manifoldCount = dispatcher.getNumManifolds();
        for (int i = 0; i < manifoldCount; ++i)
        {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* object0 = manifold->getBody0();
            const btCollisionObject* object1 = manifold->getBody1();
            const PhysicsBodyId id0 = BodyIdOf(object0);
            const PhysicsBodyId id1 = BodyIdOf(object1);
            if (id0 == kInvalidBodyId || id1 == kInvalidBodyId)
                continue;
            const bool isSensor = IsSensor(object0) || IsSensor(object1);
            const bool swap = id1 < id0;
            for (int j = 0; j < manifold->getNumContacts(); ++j)
            {
                const btManifoldPoint& point = manifold->getContactPoint(j);
                const btVector3 impulse0 = point.m_normalWorldOnB * point.m_appliedImpulse +
                                           point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                           point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
                ContactSample sample;
                sample.key.body1 = swap ? id1 : id0;
                sample.key.body2 = swap ? id0 : id1;
                sample.key.subShape1 = swap ? point.m_index1 : point.m_index0;
                sample.key.subShape2 = swap ? point.m_index0 : point.m_index1;
                sample.impulse1 = swap ? -impulse0 : impulse0;
                sample.isSensor = isSensor;
                out.push_back(sample);
            }
        }
        std::stable_sort(out.begin(), out.end(), [](const ContactSample& a, const ContactSample& b) { return KeyLess(a.key, b.key); });
    }
}

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld()
{
    Term();
}

bool PhysicsWorld::Init(tinystl::weak_ptr<Scene> owner)
{
    Term();
    scene = owner;
    layerInterface = ke::make_unique<BPLayerInterfaceImpl>();
    layerFilter = ke::make_unique<ObjectVsBroadPhaseLayerFilterImpl>();
    objectFilter = ke::make_unique<ObjectLayerPairFilterImpl>();

    collisionConfiguration = ke::unique_ptr<btDefaultCollisionConfiguration>(new btDefaultCollisionConfiguration());
    dispatcher = ke::unique_ptr<btCollisionDispatcher>(new btCollisionDispatcher(collisionConfiguration.get()));
    broadphase = ke::unique_ptr<btBroadphaseInterface>(new btDbvtBroadphase());
    solver = ke::unique_ptr<btSequentialImpulseConstraintSolver>(new btSequentialImpulseConstraintSolver());
    dynamicsWorld = ke::unique_ptr<btDiscreteDynamicsWorld>(
        new btDiscreteDynamicsWorld(dispatcher.get(), broadphase.get(), solver.get(), collisionConfiguration.get()));
    dynamicsWorld->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;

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
        ApplyDamping(dt);
        btAlignedObjectArray<SweptBody> swept;
        CollectSweptBodies(swept);
        // No substeps: exactly one step of the fixed delta.
        dynamicsWorld->stepSimulation(btScalar(dt), 0);
        ClampSweptBodies(swept);
    }
    TrackContacts();
    contactListerer->ProcessThisFrameCallbacks();
}

void PhysicsWorld::RenderUpdate()
{
    if (scene.lock())
        interpolationFactor = 0.0f;
}

void PhysicsWorld::OnAfterSceneLoaded()
{
    if (broadphase)
        static_cast<btDbvtBroadphase*>(broadphase.get())->optimize();
}

void PhysicsWorld::Term()
{
    ReleaseBodies();
    dynamicsWorld = {};
    overlapFilter = {};
    solver = {};
    broadphase = {};
    dispatcher = {};
    collisionConfiguration = {};
    currentContacts.clear();
    previousContacts.clear();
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
    dynamicsWorld->setGravity(ToBullet(gravity));
    for (const BodySlot& slot : slots)
    {
        if (slot.body)
            slot.body->setGravity(ToBullet(gravity) * slot.gravityFactor);
    }
}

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

    body->setUserPointer(owner);
    body->setUserIndex(objectLayer);
    body->setUserIndex2(int(id));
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
    delete body;
    slot.body = nullptr;
    ++slot.generation;
    freeSlots.push_back(id & 0xFFFFu);
    --bodyCount;
}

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

void PhysicsWorld::SetGravityFactor(PhysicsBodyId id, float gravityFactor)
{
    btRigidBody* body = GetBody(id);
    if (!body)
        return;
    slots[id & 0xFFFFu].gravityFactor = gravityFactor;
    body->setGravity(dynamicsWorld->getGravity() * gravityFactor);
}

void PhysicsWorld::SetDamping(PhysicsBodyId id, float linearDamping, float angularDamping)
{
    if (!GetBody(id))
        return;
    BodySlot& slot = slots[id & 0xFFFFu];
    slot.linearDamping = linearDamping;
    slot.angularDamping = angularDamping;
}

void PhysicsWorld::ApplyDamping(float dt)
{
    if (dt <= 0.0f)
        return;
    const auto toBullet = [dt](float damping) {
        return damping > 0.0f ? 1.0f - std::pow(std::max(0.0f, 1.0f - damping * dt), 1.0f / dt) : 0.0f;
    };
    for (const BodySlot& slot : slots)
    {
        if (slot.body)
            slot.body->setDamping(toBullet(slot.linearDamping), toBullet(slot.angularDamping));
    }
}

void PhysicsWorld::CollectSweptBodies(btAlignedObjectArray<SweptBody>& out) const
{
    for (const BodySlot& slot : slots)
    {
        btRigidBody* body = slot.body;
        if (body && body->getCcdSquareMotionThreshold() > 0 && body->isActive() && !body->isStaticOrKinematicObject())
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
        if (delta.length2() <= body->getCcdSquareMotionThreshold())
            continue;
        btSphereShape sphere(body->getCcdSweptSphereRadius());
        BodySweep sweep(body, from, pose.getOrigin(), overlapFilter.get());
        dynamicsWorld->convexSweepTest(&sphere, btTransform(pose.getRotation(), from), pose, sweep);
        if (!sweep.hasHit() || sweep.m_closestHitFraction <= kMinSweepFraction)
            continue;
        // Stop at the hit and keep the velocity: the next step's contact takes it from there.
        pose.setOrigin(from + delta * sweep.m_closestHitFraction);
        body->setWorldTransform(pose);
        body->setInterpolationWorldTransform(pose);
        dynamicsWorld->updateSingleAabb(body);
    }
}

void PhysicsWorld::TrackContacts()
{
    ke::vector<ContactSample> samples;
    CollectContactSamples(*dispatcher, samples);

    // Merge the samples of one sub-shape pair and report the pairs that were not there before.
    previousContacts.swap(currentContacts);
    currentContacts.clear();
    size_t previous = 0;
    for (size_t i = 0; i < samples.size();)
    {
        const SubShapeContact key = samples[i].key;
        btVector3 impulse(0, 0, 0);
        const bool isSensor = samples[i].isSensor;
        for (; i < samples.size() && samples[i].key == key; ++i)
            impulse += samples[i].impulse1;
        currentContacts.push_back(key);

        while (previous < previousContacts.size() && KeyLess(previousContacts[previous], key))
            ++previous;
        const bool existed = previous < previousContacts.size() && previousContacts[previous] == key;
        if (!existed)
            contactListerer->OnContactAdded(key.body1, key.body2, FromBullet(impulse), isSensor);
    }

    // Then the pairs that ended.
    size_t current = 0;
    for (const SubShapeContact& key : previousContacts)
    {
        while (current < currentContacts.size() && KeyLess(currentContacts[current], key))
            ++current;
        if (current >= currentContacts.size() || !(currentContacts[current] == key))
            contactListerer->OnContactRemoved(key.body1, key.body2);
    }
}
