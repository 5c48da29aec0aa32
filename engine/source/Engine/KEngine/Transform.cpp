/*
 * Keeps an object's placement as a local matrix and derives the world matrix from it on demand.
 * Setters change the local matrix and mark the transforms below as dirty; GetMatrix recomputes a
 * dirty world matrix from the nearest ancestor that has a transform. World-space setters convert
 * their value into the parent's space first and then use the local ones. Update takes a snapshot
 * of the world matrix, from which GetInterpolatedRenderMatrix blends towards the current one.
 */
#include "KEngine/Transform.h"

#include "KEngine/GameObject.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/SerializationContext.h"

namespace
{
    // Stored Euler angles are in degrees while the quaternion functions work in radians: a stored
    // 90 becomes about 1.5708 on reading.
    constexpr float kRadiansToDegrees = 57.295776f;
    constexpr float kDegreesToRadians = 0.017453292f;

    // The translation sits in the fourth column, which is why matrices combine as parent * local.
    ke::Vector3 PositionOf(const ke::Matrix4& m)
    {
        return m.GetColumn(3).xyz();
    }

    ke::Matrix4 Trs(const ke::Vector3& position, const ke::Quaternion& rotation, const ke::Vector3& scale)
    {
        return ke::Matrix4::Transform(position, rotation.ToMatrix(), scale);
    }

    // Does not limit t; the caller passes a value already clamped to 0..1.
    ke::Vector3 Lerp(const ke::Vector3& a, const ke::Vector3& b, float t)
    {
        return a + (b - a) * t;
    }

    ke::Vector3 LocalEulerDegrees(const ke::Matrix4& local)
    {
        return Transform::RotationOf(local).ToEulerAngles() * kRadiansToDegrees;
    }
}

ReflectedTypeBase* Transform::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Transform>(staticType, "Transform", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<Transform, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, true);
        type->AddAttribute<ExecuteInEditModeAttribute>();
        using V = ke::Vector3;
        using Q = ke::Quaternion;
        using M = ke::Matrix4;
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetScale", types<V, Transform>{}, &Transform::GetScale));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetScale", types<void, Transform, const V&>{}, &Transform::SetScale));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetPosition", types<void, Transform, const V&>{}, &Transform::SetPosition));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetPosition", types<V, Transform>{}, &Transform::GetPosition));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetRotation", types<Q, Transform>{}, &Transform::GetRotation));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetRotation", types<void, Transform, const Q&>{}, &Transform::SetRotation));
        ReflectUtils::AddMethod(type,
                                GenerateMethodBinding("SetEulerAngles", types<void, Transform, const V&>{}, &Transform::SetEulerAngles));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetMatrix", types<const M&, Transform>{}, &Transform::GetMatrix));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetMatrix", types<void, Transform, const M&>{}, &Transform::SetMatrix));
    });
}

// Extracts the rotation by dividing the scale out of each column, since a quaternion can only be
// taken from a pure rotation. With a scale of 2, the column (0, 2, 0) is multiplied by 0.5 and
// becomes (0, 1, 0).
ke::Quaternion Transform::RotationOf(const ke::Matrix4& m)
{
    static const ke::Vector3 unitAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    ke::Matrix3 rotation = ke::Matrix4::ToRotationMatrix(m);
    const ke::Vector3 scales = m.ScaleVector3D();
    const float lengths[3] = {scales.x, scales.y, scales.z};
    for (int i = 0; i < 3; ++i)
    {
        // An axis scaled to zero has no direction left and would cause a division by zero, so it
        // gets its unit axis instead.
        if (lengths[i] > 0.0f)
            rotation.GetColumn(i) = rotation.GetColumn(i) * (1.0f / lengths[i]);
        else
            rotation.GetColumn(i) = unitAxes[i];
    }
    ke::Quaternion q = ke::Quaternion::FromMatrix(rotation);
    q.Normalize();
    return q;
}

// Brings the world matrix up to date if needed. The recursion through the parent's GetMatrix also
// settles every dirty ancestor on the way, so the product uses a current parent matrix. Without a
// parent transform, world and local are equal.
const ke::Matrix4& Transform::GetMatrix()
{
    if (isWorldMatrixDirty)
    {
        isWorldMatrixDirty = 0;
        const tinystl::shared_ptr<Transform> parentTransform = GetParentTransform();
        worldMatrix = parentTransform ? parentTransform->GetMatrix() * localMatrix : localMatrix;
    }
    return worldMatrix;
}

ke::Vector3 Transform::GetPosition()
{
    return PositionOf(GetMatrix());
}

ke::Quaternion Transform::GetRotation()
{
    return RotationOf(GetMatrix());
}

ke::Vector3 Transform::GetEulerAngles()
{
    return GetRotation().ToEulerAngles();
}

// The three axis getters return raw matrix columns, so their length includes the world scale: a
// scale of 2 gives a vector of length 2.
ke::Vector3 Transform::GetRight()
{
    return GetMatrix().GetColumn(0).xyz();
}

ke::Vector3 Transform::GetUp()
{
    return GetMatrix().GetColumn(1).xyz();
}

ke::Vector3 Transform::GetForward()
{
    return GetMatrix().GetColumn(2).xyz();
}

// Has to follow a change of localMatrix. Without a parent the world matrix is a plain copy and can
// be set at once; with one, the product is put off until GetMatrix needs it. The children depend
// on this matrix in both cases, so they are marked either way.
void Transform::SettleWorldMatrix()
{
    if (GetParentTransform())
        isWorldMatrixDirty = 1;
    else
    {
        worldMatrix = localMatrix;
        isWorldMatrixDirty = 0;
    }
    SetChildrenDirty(gameObject());
}

void Transform::SetLocalPosition(const ke::Vector3& p)
{
    // Replaces only the translation column, leaving rotation and scale exactly as they were; w is
    // 1 as for any affine matrix.
    localMatrix.GetColumn(3) = ke::Vector4(p, 1.0f);
    SettleWorldMatrix();
}

void Transform::SetLocalRotation(const ke::Quaternion& q)
{
    localMatrix = Trs(PositionOf(localMatrix), q, localMatrix.ScaleVector3D());
    SettleWorldMatrix();
}

void Transform::SetLocalMatrix(const ke::Matrix4& m)
{
    localMatrix = m;
    // scale is stored beside the matrix and has to follow it, because Deserialize starts from this
    // field.
    scale = m.ScaleVector3D();
    SettleWorldMatrix();
}

// Sets the local scale, keeping local position and rotation. The world matrix is only marked here,
// even without a parent, and the next GetMatrix rebuilds it.
void Transform::SetScale(const ke::Vector3& s)
{
    isWorldMatrixDirty = 1;
    SetChildrenDirty(gameObject());
    localMatrix = Trs(PositionOf(localMatrix), RotationOf(localMatrix), s);
    scale = s;
}

// Takes a world position. With a parent at (10, 0, 0) that is neither rotated nor scaled, p = (12,
// 0, 0) is stored as the local position (2, 0, 0).
void Transform::SetPosition(const ke::Vector3& p)
{
    if (const tinystl::shared_ptr<Transform> parentTransform = GetParentTransform())
        SetLocalPosition(parentTransform->GetMatrix().Inverse() * p);
    else
        SetLocalPosition(p);
}

void Transform::SetRotation(const ke::Quaternion& q)
{
    // Solves parent * local = q for the local rotation; if the parent already has the rotation q,
    // the local one becomes the identity.
    if (const tinystl::shared_ptr<Transform> parentTransform = GetParentTransform())
        SetLocalRotation(parentTransform->GetRotation().Inverse() * q);
    else
        SetLocalRotation(q);
}

// Takes world angles in radians, unlike the degrees that Serialize writes.
void Transform::SetEulerAngles(const ke::Vector3& e)
{
    SetRotation(ke::Quaternion::FromEulerAngles(e));
}

void Transform::SetMatrix(const ke::Matrix4& m)
{
    if (const tinystl::shared_ptr<Transform> parentTransform = GetParentTransform())
        SetLocalMatrix(parentTransform->GetMatrix().Inverse() * m);
    else
        SetLocalMatrix(m);
    // m is the wanted world matrix itself, so it is kept as given instead of being multiplied back
    // from the local matrix with rounding. This has to come after SetLocalMatrix, which may set
    // the dirty flag; that call has also marked the children.
    worldMatrix = m;
    isWorldMatrixDirty = 0;
}

tinystl::shared_ptr<Transform> Transform::GetParentTransform() const
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    if (!owner)
        return tinystl::shared_ptr<Transform>();
    // Ancestors without a transform are skipped, so the result may belong to a grandparent or
    // higher. It is null when no ancestor has one, or when there is no owner.
    for (tinystl::shared_ptr<GameObject> ancestor = owner->GetParent(); ancestor; ancestor = ancestor->GetParent())
    {
        if (tinystl::shared_ptr<Transform> found = ancestor->transform())
            return found;
    }
    return tinystl::shared_ptr<Transform>();
}

void Transform::SetChildrenDirty(const tinystl::shared_ptr<GameObject>& go)
{
    if (!go)
        return;
    for (const tinystl::shared_ptr<GameObject>& child : go->GetDirectChildren())
    {
        const tinystl::shared_ptr<Transform> childTransform = child->transform();
        if (childTransform)
        {
            // A child that is already dirty ends the descent here, as its subtree is taken to be
            // marked already. This keeps repeated setter calls from walking the whole hierarchy
            // each time.
            if (childTransform->isWorldMatrixDirty)
                continue;
            childTransform->isWorldMatrixDirty = 1;
        }
        // Also reached for a child without a transform: its descendants look past it in
        // GetParentTransform and so still depend on the transform above.
        SetChildrenDirty(child);
    }
}

// Makes the present world matrix the starting point for interpolation. Moves made after this call
// are blended in from here, and an earlier teleport no longer suppresses blending.
void Transform::Update()
{
    prevWorldMatrix = GetMatrix();
    teleportedThisFrame = false;
}

ke::Matrix4 Transform::GetInterpolatedRenderMatrix(float t)
{
    const ke::Matrix4& current = GetMatrix();
    if (teleportedThisFrame)
        return current;
    const float clamped = t < 0.0f ? 0.0f : (t < 1.0f ? t : 1.0f);
    const ke::Vector3 position = Lerp(PositionOf(prevWorldMatrix), PositionOf(current), clamped);
    const ke::Quaternion rotation = ke::Quaternion::Slerp(RotationOf(prevWorldMatrix), RotationOf(current), t);
    const ke::Vector3 blendedScale = Lerp(prevWorldMatrix.ScaleVector3D(), current.ScaleVector3D(), clamped);
    return Trs(position, rotation, blendedScale);
}

// Writes local values, so a stored child stays relative to its parent.
void Transform::Serialize(SerializationContext& ctx) const
{
    // The writer and reader of the reflected ke::Vector3 type.
    SerializationContext posCtx = ctx.Child("pos");
    SerializeVector(posCtx, PositionOf(localMatrix));
    SerializationContext eulerCtx = ctx.Child("euler");
    SerializeVector(eulerCtx, LocalEulerDegrees(localMatrix));
    SerializationContext scaleCtx = ctx.Child("scale");
    SerializeVector(scaleCtx, localMatrix.ScaleVector3D());
}

void Transform::Deserialize(const SerializationContext& ctx)
{
    // Starts from the present values, so an entry that DeserializeVector leaves untouched keeps
    // its old value.
    ke::Vector3 position = PositionOf(localMatrix);
    ke::Vector3 euler = LocalEulerDegrees(localMatrix);
    ke::Vector3 localScale = scale;
    DeserializeVector(ctx.Child("pos"), position);
    DeserializeVector(ctx.Child("euler"), euler);
    DeserializeVector(ctx.Child("scale"), localScale);
    localMatrix = Trs(position, ke::Quaternion::FromEulerAngles(euler * kDegreesToRadians), localScale);
    scale = localScale;
    // The world matrix is not computed during loading; the next GetMatrix builds it from the
    // parent found at that time.
    isWorldMatrixDirty = 1;
}

static TypeRegistrator transformRegistrator(Transform::TypeOf());
