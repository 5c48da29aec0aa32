#pragma once
// Places a game object in the world: a local matrix relative to the parent transform (the
// transform of the nearest ancestor that has one) and a lazily recomputed world matrix.
// Invariant: when a transform's world matrix is stale, every transform below it is stale too;
// setters mark the subtree, and the marking stops at transforms that are stale already.
// The world matrix of the last fixed update is kept so that rendering can blend between steps.
// Stored as "pos", "euler" (degrees) and "scale" of the local matrix.

#include <stdint.h>
#include "KEngine/Component.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"

class Transform : public Component, public ISerializable
{
    KE_REFLECTED_OBJECT()

    static constexpr int updateOrder = -200;

    ke::Matrix4 localMatrix = ke::Matrix4::Identity();
    ke::Matrix4 worldMatrix = ke::Matrix4::Identity();
    ke::Vector3 scale{1.0f, 1.0f, 1.0f};
    uint32_t isWorldMatrixDirty = 1;
    ke::Matrix4 prevWorldMatrix = ke::Matrix4::Identity();
    bool teleportedThisFrame = true;

    // World matrix, recomputed when stale.
    const ke::Matrix4& GetMatrix();
    const ke::Matrix4& GetLocalMatrix() const { return localMatrix; }
    ke::Vector3 GetPosition();
    ke::Quaternion GetRotation();
    // Radians.
    ke::Vector3 GetEulerAngles();
    // Columns of the world matrix, carrying its scale.
    ke::Vector3 GetRight();
    ke::Vector3 GetUp();
    ke::Vector3 GetForward();
    // The local scale as last set, not the world scale.
    ke::Vector3 GetScale() const { return scale; }

    void SetLocalPosition(const ke::Vector3& p);
    // Keeps the scale of the local matrix.
    void SetLocalRotation(const ke::Quaternion& q);
    void SetLocalMatrix(const ke::Matrix4& m);
    void SetScale(const ke::Vector3& s);
    void SetLocalScale(const ke::Vector3& s) { SetScale(s); }
    // World-space setters.
    void SetPosition(const ke::Vector3& p);
    void SetRotation(const ke::Quaternion& q);
    // Radians.
    void SetEulerAngles(const ke::Vector3& e);
    // Afterwards GetMatrix() returns `m` exactly.
    void SetMatrix(const ke::Matrix4& m);

    tinystl::shared_ptr<Transform> GetParentTransform() const;
    // Marks stale every transform under `go`, skipping subtrees that are stale already.
    static void SetChildrenDirty(const tinystl::shared_ptr<GameObject>& go);

    // Fixed update: remembers the world matrix for blending and ends a teleport.
    void Update() override;
    int GetUpdateOrder() const override { return updateOrder; }

    // Suspends blending until the next fixed update (after a jump).
    void SetTeleportedFlag() { teleportedThisFrame = true; }
    bool HasTeleportedFlag() const { return teleportedThisFrame; }
    // Blends from the last fixed update's world matrix: position and scale with t clamped to
    // [0, 1], rotation with t as given.
    ke::Matrix4 GetInterpolatedRenderMatrix(float t);

    void Serialize(SerializationContext& ctx) const override;
    void Deserialize(const SerializationContext& ctx) override;

    // The rotation of a matrix with its scale removed, normalised; an axis of zero length
    // counts as the unit axis.
    static ke::Quaternion RotationOf(const ke::Matrix4& m);

private:
    void SettleWorldMatrix();
};
