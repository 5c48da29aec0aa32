#pragma once
// The component that gives a game object a body in its scene's physics world. Enabling gathers the
// object's colliders (disabled ones too), composes their shapes with the Transform's world scale
// into the body's shape, and adds the body; each fixed step copies the body's pose to the Transform; disabling
// removes the body. Fields other than friction, gravity factor, damping, degrees of freedom and
// centre of mass reach a live body only through the next enable.
//
// Poses: the body's position is the origin of its shape (the object's position), not its centre of
// mass; the world keeps the centre of mass at Bullet's body origin and every pose getter and setter
// converts through the offset.

#include "KEngine/Component.h"
#include "KEngine/GameEvent.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Physics/PhysicsEvents.h"
#include "KEngine/Physics/PhysicsTypes.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"

class GameObject;
class PhysicsWorld;
class RigidBody;
class Transform;
class btCollisionShape;
class btCompoundShape;
class btRigidBody;
class btTransform;
class Collider;

// A component that can carry a body; rebuilds it after its fields were read anew.
class PhysicsBody : public Component, public IOnAfterDeserializeCallback
{
    KE_REFLECTED_OBJECT()

    bool isRigidBody = false;

    RigidBody* AsRigidBody();
    const RigidBody* AsRigidBody() const;

    // An enabled component is disabled and enabled again; a disabled one is left alone.
    void OnAfterDeserializeCallback() override;
};

class RigidBody : public PhysicsBody
{
    KE_REFLECTED_OBJECT()

    static constexpr int updateOrder = 100;

    struct BodyAndCount
    {
        PhysicsBodyId mBodyID = kInvalidBodyId;
        int mCount = 0;

        bool operator<(const BodyAndCount& other) const { return mBodyID < other.mBodyID; }
    };

    // Stored fields.
    ke::string layer;
    float friction = 0.5f;
    bool isStatic = false;
    ke::Vector3 centerOfMass{0.0f, 0.0f, 0.0f};
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool activateOnCreation = false;

    // Contact counts per other body, kept by the world's contact listener.
    ke::vector<BodyAndCount> bodiesInContact;
    AllowedDOFs allowedDOFs = AllowedDOFs::All;

    GameEvent<const OnCollisionEvent&> onCollisionEnter;
    GameEvent<const OnCollisionEvent&> onCollision;
    GameEvent<const OnTriggerEnterEvent&> onTriggerEnter;

    // Runtime state of the live body.
    PhysicsBodyId pBody = kInvalidBodyId;
    Transform* transform = nullptr;
    // The body's shape: a lone collider shape that sits at the centre of mass is used as it is;
    // otherwise the compound of every collider shape placed around the centre of mass.
    tinystl::shared_ptr<btCollisionShape> bodyShape;
    tinystl::shared_ptr<btCompoundShape> compoundShape;  // empty when bodyShape is a lone shape
    // Every collider shape and scale wrapper of the body, newest first.
    ke::vector<tinystl::shared_ptr<btCollisionShape>> originalShapes;
    ke::Vector3 originalIntertia{0.0f, 0.0f, 0.0f};  // diagonal, after scaling to `mass`
    float originalMass = 0.0f;
    // The world that holds the body; kept so that a body never outlives its component.
    tinystl::weak_ptr<PhysicsWorld> bodyWorld;
    ke::Vector3 bodyScale{1.0f, 1.0f, 1.0f};
    // Mass centre of the collider shapes, and the body's centre of mass (that plus the scaled
    // centerOfMass), in the body's local space relative to the shape origin.
    ke::Vector3 shapesCenterOfMass{0.0f, 0.0f, 0.0f};
    ke::Vector3 comOffset{0.0f, 0.0f, 0.0f};

    bool isKinematic = false;  // stored only; no body is kinematic
    bool useLinearCastQuality = false;
    ke::Vector3 prevPos{0.0f, 0.0f, 0.0f};
    ke::Quaternion prevRot{0.0f, 0.0f, 0.0f, 1.0f};
    // The pose of the sleeping body is on the Transform already (as the matrix Update wrote there,
    // unless something else wrote the Transform since): Update has nothing to copy.
    bool isSleepingPoseCopied = false;
    ke::Matrix4 copiedMatrix = ke::Matrix4::Identity();

    float mass = 1.0f;
    float gravityFactor = 1.0f;
    float restitution = 0.0f;
    bool isTrigger = false;

    RigidBody();
    ~RigidBody() override;

    void RenderUpdate() override {}
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDrawGizmos() override {}
    int GetUpdateOrder() const override { return updateOrder; }

    void SetFriction(float value);
    void SetGravityFactor(float value);
    void SetLinearDamping(float value);
    void SetAngularDamping(float value);
    void SetAllowedDOFs(AllowedDOFs dofs);
    void SetCenterOfMassOffset(const ke::Vector3& offset);
    void SetIsStatic(bool value) { isStatic = value; }
    void SetLayer(const ke::string_view& name);

    float GetLinearDamping() const { return linearDamping; }
    float GetAngularDamping() const { return angularDamping; }
    float GetMass() const { return mass; }
    ke::Vector3 GetCenterOfMassOffset() const { return centerOfMass; }
    PhysicsBodyId& GetBodyHandle() { return pBody; }
    const PhysicsBodyId& GetBodyHandle() const { return pBody; }
    bool HasBody() const { return pBody != kInvalidBodyId; }

    // The live body's values; zero without a body.
    float GetFriction() const;
    void SetLinearVelocity(const ke::Vector3& velocity);
    ke::Vector3 GetLinearVelocity() const;
    void SetAngularVelocity(const ke::Vector3& velocity);
    ke::Vector3 GetAngularVelocity() const;
    void ApplyLinearImpulse(ke::Vector3 impulse);
    // `point` in world space.
    void ApplyLinearImpulse(ke::Vector3 impulse, ke::Vector3 point);
    ke::Vector3 GetCenterOfMassWorld() const;
    void Activate();
    bool IsActive() const;
    // Moves the body without waking it; the Transform is not touched.
    void SetPosition(const ke::Vector3& position);
    // Without a body: the world position of the transform taken at the last enable.
    ke::Vector3 GetPosition() const;
    // The scale of `m` is dropped; the Transform is not touched.
    void SetTransform(const ke::Matrix4& m);
    ke::Matrix4 GetTransform() const;

    // The game objects of the bodies this one touches, in list order.
    ke::vector<tinystl::shared_ptr<GameObject>> GetContactedObjects() const;

    // The live body was placed anew while it may sleep: the next Update copies its pose.
    void OnBodyMoved() { isSleepingPoseCopied = false; }

    // The world of the game object's scene; null outside a scene or before the scene's Init.
    PhysicsWorld* GetSceneWorld() const;

private:
    btRigidBody* GetLiveBody() const;
    // Fills bodyShape, compoundShape and originalShapes from the colliders; false when none gave
    // a shape.
    bool BuildBodyShape(const ke::vector<Collider*>& colliders);
    void ApplyAllowedDOFs(btRigidBody& body) const;
    // What of the transform and the settings a new body is made from is not finite, or null.
    const char* FirstNonFiniteInput() const;
    // False, with an Error naming the object, when finite is false: what keeps its old value.
    bool AcceptsFinite(bool finite, const char* what) const;
    // Places the body without waking it; its bounds follow at once.
    void MoveBody(btRigidBody& body, const btTransform& pose);
    void RemoveBody();
};

// Gravity of the current scene's world and layer masks by name.
namespace Physics
{
    // (0, 0, 0) when no scene is current.
    ke::Vector3 GetGravity();
    void SetGravity(const ke::Vector3& gravity);
    // The named layer's own bit, for query masks; 0 for an unknown name.
    int GetLayerAsMask(const ke::string& name);
    // The bits of the layers the named layer collides with; 0 for an unknown name.
    int GetLayerCollisionMask(const ke::string& name);
}
