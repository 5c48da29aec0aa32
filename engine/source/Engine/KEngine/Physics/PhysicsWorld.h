#pragma once
// One rigid-body world per scene on Bullet. The scene creates it at Init, steps it once per fixed
// update (never in edit mode), tells it once the loaded objects' bodies exist and terminates it
// after its objects are gone. The world steps on the main thread; after each step its contact
// tracker hands the sub-shape contacts that began and ended to the contact listener, which then
// delivers the events.
//
// Bodies are named by PhysicsBodyId; a removed body's id never names another body. Layers are
// applied by a broad-phase filter (PhysicsLayers.h); at most kMaxBodies bodies live at once.

#include <TINYSTL/shared_ptr.h>
#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btVector3.h>
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Physics/PhysicsTypes.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/UniquePtr.h"
#include "KEngine/Types/Vector.h"

class Scene;
class RigidBody;

namespace Physics
{
    // The closest hit of a ray or sphere cast.
    struct RaycastHit
    {
        // The hit point of a ray; the sphere's centre at impact for a sphere cast.
        ke::Vector3 point{0.0f, 0.0f, 0.0f};
        // Unit surface normal of the hit body; (0, 0, 0) when it has no rigid body.
        ke::Vector3 normal{0.0f, 0.0f, 0.0f};
        RigidBody* rigidBody = nullptr;
        // 0 at the origin, 1 at origin + dir * maxDistance.
        float fraction = 0.0f;
    };
}
class MyContactListener;
class ContactTracker;
class BPLayerInterfaceImpl;
class ObjectVsBroadPhaseLayerFilterImpl;
class ObjectLayerPairFilterImpl;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btCollisionShape;
class btCollisionObject;
struct btDbvtNode;
struct ShapeCast;
struct btOverlapFilterCallback;

class PhysicsWorld : public Object
{
    KE_REFLECTED_OBJECT()

    static constexpr uint32_t kMaxBodies = 65536;

    tinystl::weak_ptr<Scene> scene;
    ke::unique_ptr<MyContactListener> contactListerer;
    ke::unique_ptr<ObjectVsBroadPhaseLayerFilterImpl> layerFilter;
    ke::unique_ptr<BPLayerInterfaceImpl> layerInterface;
    ke::unique_ptr<ObjectLayerPairFilterImpl> objectFilter;
    float timeSincePrevSimulation = 0.0f;
    float interpolationFactor = 0.0f;

    PhysicsWorld();
    ~PhysicsWorld() override;

    // Builds the Bullet world with the settings' gravity. Returns true.
    bool Init(tinystl::weak_ptr<Scene> owner);
    // One step of Time::deltaTime(), then event delivery; nothing in edit mode or without a scene.
    void Update();
    void RenderUpdate();
    void OnAfterSceneLoaded();
    // Releases the Bullet world; the listener and layer objects stay until destruction.
    void Term();
    bool IsLive() const { return dynamicsWorld != nullptr; }

    ke::Vector3 GetGravity() const;
    // Also re-applies every body's gravity (world gravity times its gravity factor).
    void SetGravity(const ke::Vector3& gravity);

    // Adds a body built by the caller (shape, mass, flags set) with its owner and object layer;
    // kInvalidBodyId when the world is full or not live. The world owns the body from then on.
    PhysicsBodyId AddBody(btRigidBody* body, RigidBody* owner, int objectLayer, bool activate, float gravityFactor);
    // Removes and deletes the body; nothing for an unknown id.
    void RemoveBody(PhysicsBodyId id);
    // Null for an unknown or removed id.
    btRigidBody* GetBody(PhysicsBodyId id) const;
    RigidBody* GetUserData(PhysicsBodyId id) const;
    // Gives a live body another shape; its mass properties stay and its pairs are found anew.
    void SetBodyShape(PhysicsBodyId id, btCollisionShape* shape);
    // Re-applies gravity times the factor to one body.
    void SetGravityFactor(PhysicsBodyId id, float gravityFactor);
    // Damping slows a body by max(0, 1 - damping * dt) each step; 0 for a new body.
    void SetDamping(PhysicsBodyId id, float linearDamping, float angularDamping);
    size_t GetBodyCount() const { return bodyCount; }

    // Queries between steps. The casts cover dir * maxDistance (dir need not be unit length), see
    // only bodies whose layer bit is in layerMask, and leave `hit` untouched when they miss.
    bool Raycast(Physics::RaycastHit& hit, Ray ray, float maxDistance, int layerMask) const;
    bool SphereCast(Physics::RaycastHit& hit, Ray ray, float radius, float maxDistance, int layerMask) const;
    // Every body overlapping the sphere, once per overlapping sub-shape; null for objects that
    // carry no rigid body.
    ke::vector<RigidBody*> OverlapSphere(const ke::Vector3& pos, float radius, int layerMask) const;

    // A debugging aid: every body's pose, velocities and sleep state, and the gravity, written to
    // or restored from a file (our versioned format, see PhysicsWorldState.cpp). A load changes
    // nothing unless the whole file is valid and names only bodies of this world. Both log and
    // return false on failure.
    bool DumpWorldState(const ke::string_view& filename) const;
    bool LoadWorldState(const ke::string_view& filename);

    btDiscreteDynamicsWorld* GetDynamicsWorld() const { return dynamicsWorld.get(); }
    // The sub-shape pairs that touched after the last step, in key order.
    ke::vector<SubShapeContact> GetCurrentContacts() const;

private:
    struct BodySlot
    {
        btRigidBody* body = nullptr;
        float gravityFactor = 1.0f;
        float linearDamping = 0.0f;
        float angularDamping = 0.0f;
        uint16_t generation = 0;
    };

    // A linear-cast body and where it was before the step.
    struct SweptBody
    {
        btRigidBody* body;
        btVector3 from;
    };

    // Hands Bullet, whose damping factor per step is (1 - c)^dt, the coefficients that give the
    // bodies' own factor for a step of dt.
    void ApplyDamping(float dt);
    void ApplyDamping(const BodySlot& slot, float dt);
    // The awake linear-cast bodies and where they are.
    void CollectSweptBodies(btAlignedObjectArray<SweptBody>& out) const;
    // Moves each body that passed something during the step back to where its sweep hit it.
    void ClampSweptBodies(const btAlignedObjectArray<SweptBody>& swept);
    void ReleaseBodies();
    // The closest object the cast hits among those on the mask's layers; null when none.
    const btCollisionObject* CastClosest(ShapeCast& cast, int layerMask) const;

    ke::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration;
    ke::unique_ptr<ContactTracker> contactTracker;  // outlives the dispatcher that feeds it
    ke::unique_ptr<btCollisionDispatcher> dispatcher;
    ke::unique_ptr<btBroadphaseInterface> broadphase;
    ke::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    ke::unique_ptr<btOverlapFilterCallback> overlapFilter;
    ke::unique_ptr<btDiscreteDynamicsWorld> dynamicsWorld;

    // Scratch of the tree walk of CastClosest.
    struct QueryNode
    {
        const btDbvtNode* node;
        btScalar entry;
    };
    mutable ke::vector<QueryNode> queryStack;

    ke::vector<BodySlot> slots;
    ke::vector<uint32_t> freeSlots;
    ke::vector<uint32_t> sweptSlots;  // the slots of linear-cast bodies
    float dampingStep = 0.0f;  // the step Bullet's damping coefficients were made for
    size_t bodyCount = 0;
};
