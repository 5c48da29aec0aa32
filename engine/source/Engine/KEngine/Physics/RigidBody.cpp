/*
 * Turns a game object's colliders into one Bullet rigid body and afterwards keeps that body and
 * the object's Transform in step. OnEnable reads the Transform, checks the inputs, lets
 * BuildBodyShape compose the shape and its mass properties, and gives the body to the
 * PhysicsWorld. From then on the component holds only an id and a weak world pointer, and
 * GetLiveBody turns them back into a body or null. Bullet's body origin is the centre of mass, so
 * comOffset must always match the way the shapes are placed around that origin. RemoveBody undoes
 * it all and must detach the body before the shapes are freed.
 */
#include "KEngine/Physics/RigidBody.h"

#include <cmath>

#include <btBulletDynamicsCommon.h>
#include "KEngine/Physics/BulletConversions.h"
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <LinearMath/btConvexHullComputer.h>
#include "KEngine/Engine.h"
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Physics/Collider.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/Scene.h"
#include "KEngine/SimpleFieldAttributes.h"
#include "KEngine/Transform.h"

template <>
ReflectedTypeBase* GetReflectedType<AllowedDOFs>()
{
    return GetEnumDescription<AllowedDOFs, false>("AllowedDOFs");
}

ReflectedTypeBase* PhysicsBody::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PhysicsBody>(staticType, "PhysicsBody", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<PhysicsBody, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        // No ExecuteInEditModeAttribute: derived types inherit attributes, and rigid bodies must
        // stay disabled in scenes opened for editing.
    });
}

ReflectedTypeBase* RigidBody::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RigidBody>(staticType, "RigidBody", [](ReflectedTypeBase* type) {
        using T = RigidBody;
        using V = ke::Vector3;
        using M = ke::Matrix4;
        ReflectUtils::SetParentType<T, PhysicsBody>(type);
        type->AddAttribute<ComponentAttribute>(true, true);
        // Variables are bound as plain member pointers, so a write through reflection bypasses the
        // setters and their finite checks. FirstNonFiniteInput therefore checks the fields again
        // when a body is made.
        ReflectUtils::AddVar(type, "mass", &T::mass).AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Min(0.0f));
        ReflectUtils::AddVar(type, "isStatic", &T::isStatic);
        ReflectUtils::AddVar(type, "isKinematic", &T::isKinematic);
        ReflectUtils::AddVar(type, "friction", &T::friction)
            .AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Range(0.0f, 1.0f, true));
        ReflectUtils::AddVar(type, "restitution", &T::restitution)
            .AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Range(0.0f, 1.0f, true));
        ReflectUtils::AddVar(type, "centerOfMass", &T::centerOfMass);
        ReflectUtils::AddVar(type, "layer", &T::layer);
        ReflectUtils::AddVar(type, "linearDamping", &T::linearDamping);
        ReflectUtils::AddVar(type, "angularDamping", &T::angularDamping);
        ReflectUtils::AddVar(type, "activateOnCreation", &T::activateOnCreation);
        ReflectUtils::AddVar(type, "isTrigger", &T::isTrigger);
        ReflectUtils::AddVar(type, "allowedDOFs", &T::allowedDOFs);
        ReflectUtils::AddVar(type, "gravityFactor", &T::gravityFactor);
        ReflectUtils::AddVar(type, "useLinearCastQuality", &T::useLinearCastQuality);
        // The types list gives the return type, then the class, then the arguments, and has to
        // match the method's signature.
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetLinearVelocity", types<V, T>{}, &T::GetLinearVelocity));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetLinearVelocity", types<void, T, const V&>{}, &T::SetLinearVelocity));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetAngularVelocity", types<void, T, const V&>{}, &T::SetAngularVelocity));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("Activate", types<void, T>{}, &T::Activate));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetPosition", types<V, T>{}, &T::GetPosition));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetPosition", types<void, T, const V&>{}, &T::SetPosition));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GetTransform", types<M, T>{}, &T::GetTransform));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("SetTransform", types<void, T, const M&>{}, &T::SetTransform));
    });
}

ReflectedTypeBase* OnTriggerEnterEvent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<OnTriggerEnterEvent>(staticType, "OnTriggerEnterEvent", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "bodyA", &OnTriggerEnterEvent::bodyA);
        ReflectUtils::AddVar(type, "bodyB", &OnTriggerEnterEvent::bodyB);
    });
}

// The registrators run during static initialisation, so the TypeOf functions they call cannot
// count on a running engine.
static TypeRegistrator onTriggerEnterEventRegistrator(OnTriggerEnterEvent::TypeOf());
static TypeRegistrator allowedDOFsRegistrator(GetReflectedType<AllowedDOFs>());
static TypeRegistrator rigidBodyRegistrator(RigidBody::TypeOf());
static TypeRegistrator physicsBodyRegistrator(PhysicsBody::TypeOf());

namespace
{
    // Scales closer than this (squared distance to (1, 1, 1)) to one use the shapes unscaled.
    constexpr float kScaleWrapperThreshold = 0.00001f;
    // A lone shape this close (squared) to the centre of mass is used without a compound.
    constexpr float kSameOriginDistance2 = 1e-12f;
    // Bodies moving slower than these for Bullet's deactivation time fall asleep.
    constexpr float kSleepLinearVelocity = 0.05f;
    constexpr float kSleepAngularVelocity = 0.05f;
    constexpr float kPi = 3.14159265f;

    // The scale a body takes from its transform: that of the world matrix, so that a parent's
    // scale counts, with the signs of the transform's own scale.
    ke::Vector3 WorldScaleOf(Transform& transform)
    {
        // The matrix yields only the lengths of its axes, which lose a mirroring, so the signs
        // come from the transform's own scale. An own scale of (-1, 1, 1) under a parent scaled by
        // 2 has lengths (2, 2, 2) and gives (-2, 2, 2).
        const ke::Vector3 lengths = transform.GetMatrix().ScaleVector3D();
        const ke::Vector3 own = transform.GetScale();
        return ke::Vector3(std::copysign(lengths.x, own.x), std::copysign(lengths.y, own.y), std::copysign(lengths.z, own.z));
    }

    // The overloads below build on this one: a single NaN or infinite component makes the whole
    // vector or quaternion count as not finite.
    bool IsFinite(float value) { return std::isfinite(value); }
    bool IsFinite(const ke::Vector3& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
    bool IsFinite(const ke::Quaternion& q) { return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w); }

    bool IsEditorMode()
    {
        // Without an engine this is false, so the code then acts as in a running game.
        const Engine* engine = Engine::GetInternal();
        return engine && engine->IsEditorMode();
    }

    // Volume (unit density), mass centre in the shape's own frame and diagonal inertia about it.
    struct ShapeMass
    {
        // At unit density the volume is also the mass. Zero means the shape adds nothing to the
        // body's mass distribution.
        float volume = 0.0f;
        btVector3 center{0, 0, 0};
        btVector3 inertia{0, 0, 0};
    };

    // Extents are full side lengths, and the first argument acts as the mass. For a mass of 12 and
    // extents (1, 2, 3) the result is (4 + 9, 1 + 9, 1 + 4) = (13, 10, 5).
    btVector3 BoxInertia(float volume, const btVector3& extents)
    {
        // Bullet multiplies two vectors component by component, so this squares each side; it is
        // not a dot product. The same holds for the squares taken further down.
        const btVector3 e2 = extents * extents;
        return btVector3(e2.y() + e2.z(), e2.x() + e2.z(), e2.x() + e2.y()) * (volume / 12.0f);
    }

    // Adds the solid tetrahedron (p0, p1, p2, p3): its volume, its volume-weighted centre and the
    // integrals of x^2, y^2 and z^2 over it.
    void AddTetrahedron(const btVector3 (&p)[4], ShapeMass& sum, btVector3& weightedCenter, btVector3& squares)
    {
        // The absolute value makes the winding of the corners irrelevant, so callers need not
        // order them.
        const float volume = btFabs((p[1] - p[0]).dot((p[2] - p[0]).cross(p[3] - p[0]))) / 6.0f;
        const btVector3 total = p[0] + p[1] + p[2] + p[3];
        const btVector3 ownSquares = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3];
        sum.volume += volume;
        weightedCenter += total * (volume * 0.25f);
        // The integral of x^2 over a tetrahedron is volume / 20 times (the sum of the squared
        // corner x plus the square of their sum). For corners at the origin and at 1 on each axis,
        // the volume is 1/6 and each component is (1 + 1) / 120 = 1/60.
        squares += (ownSquares + total * total) * (volume / 20.0f);
    }

    // The solid hull of the shape's scaled points, in tetrahedra fanned from a point inside it.
    ShapeMass HullMass(const btConvexHullShape& hull)
    {
        // Returned as it is, with zero volume, when the hull has no points or cannot be computed;
        // the shape then counts as massless.
        ShapeMass result;
        btAlignedObjectArray<btVector3> points;
        points.resize(hull.getNumPoints());
        for (int i = 0; i < points.size(); ++i)
            points[i] = hull.getScaledPoint(i);
        // The shape holds only a point cloud, so the hull is computed again to get faces to
        // integrate over. Both shrink arguments are 0 to keep the points' full size.
        btConvexHullComputer computer;
        if (points.size() == 0 || computer.compute(&points[0].x(), sizeof(btVector3), points.size(), 0, 0) < 0 ||
            computer.vertices.size() == 0)
            return result;
        // The mean of the hull's vertices lies inside the hull because it is convex. Tetrahedra
        // from it to the faces therefore do not overlap and together fill the hull, which is what
        // lets AddTetrahedron sum absolute volumes.
        btVector3 inside(0, 0, 0);
        for (int i = 0; i < computer.vertices.size(); ++i)
            inside += computer.vertices[i];
        inside /= btScalar(computer.vertices.size());

        btVector3 weightedCenter(0, 0, 0), squares(0, 0, 0);
        for (int face = 0; face < computer.faces.size(); ++face)
        {
            const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[face]];
            const int corner = first->getSourceVertex();
            // Fans the face into triangles from its first corner. The walk starts at the second
            // edge and stops at the edge leading back to that corner, so a face of n corners gives
            // n - 2 triangles: one for a triangle, two for a quad.
            for (const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace(); edge->getTargetVertex() != corner;
                 edge = edge->getNextEdgeOfFace())
            {
                const btVector3 tetrahedron[4] = {inside, computer.vertices[corner], computer.vertices[edge->getSourceVertex()],
                                                  computer.vertices[edge->getTargetVertex()]};
                AddTetrahedron(tetrahedron, result, weightedCenter, squares);
            }
        }
        // A flat hull, with all its points in one plane, has no volume; leaving here avoids
        // dividing by zero below.
        if (result.volume <= 0.0f)
            return ShapeMass();
        // Weighted by volume, the tetrahedra's centres average to the centre of the whole solid,
        // in the shape's own frame.
        result.center = weightedCenter / result.volume;
        // Second moments about the centre, then the inertia about its axes.
        const btVector3 central = squares - result.center * result.center * result.volume;
        // The moment about an axis integrates the squared distance from it, so the x entry is the
        // sum of the y and z second moments, and so on.
        result.inertia = btVector3(central.y() + central.z(), central.x() + central.z(), central.x() + central.y());
        return result;
    }

    // Boxes, spheres, capsules and hulls exactly (hulls' points need not be centred on their
    // origin); other convex shapes as their bounding box; triangle meshes have no mass.
    ShapeMass MassOf(const btCollisionShape& shape)
    {
        ShapeMass result;
        switch (shape.getShapeType())
        {
        case BOX_SHAPE_PROXYTYPE:
        {
            // Bullet stores a box's half extents less the collision margin, so the margin is added
            // back to get the real size.
            const btVector3 extents = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin() * 2.0f;
            result.volume = extents.x() * extents.y() * extents.z();
            result.inertia = BoxInertia(result.volume, extents);
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
        {
            const float r = static_cast<const btSphereShape&>(shape).getRadius();
            result.volume = 4.0f / 3.0f * kPi * r * r * r;
            const float i = 0.4f * result.volume * r * r;
            result.inertia = btVector3(i, i, i);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE:
        {
            const btCapsuleShape& capsule = static_cast<const btCapsuleShape&>(shape);
            const float r = capsule.getRadius();
            // The half height covers only the cylindrical part, without the caps. With a radius of
            // 1 and h = 2 the capsule is 4 long.
            const float h = capsule.getHalfHeight() * 2.0f;
            const float cylinder = kPi * r * r * h;
            const float caps = 4.0f / 3.0f * kPi * r * r * r;
            result.volume = cylinder + caps;
            // The axial moment adds a solid cylinder's r^2 / 2 and a sphere's 2/5 r^2, since the
            // two caps together make one sphere.
            const float axial = cylinder * r * r * 0.5f + caps * 0.4f * r * r;
            // Across the axis the caps sit away from the middle, which adds the h^2 / 4 and 3/8 h
            // r terms to the sphere's own 2/5 r^2. Setting h to 0 leaves just the sphere's moment.
            const float lateral = cylinder * (3.0f * r * r + h * h) / 12.0f + caps * (0.4f * r * r + h * h * 0.25f + 0.375f * h * r);
            // The axial moment goes to y, the axis a plain btCapsuleShape runs along.
            result.inertia = btVector3(lateral, axial, lateral);
            break;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE:
            result = HullMass(static_cast<const btConvexHullShape&>(shape));
            break;
        default:
            // A shape that is not convex, such as a triangle mesh or its scaled wrapper, keeps the
            // zero result. BuildBodyShape relies on that to recognise a body made of meshes only.
            if (shape.isConvex())
            {
                btVector3 aabbMin, aabbMax;
                shape.getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
                const btVector3 extents = aabbMax - aabbMin;
                result.volume = extents.x() * extents.y() * extents.z();
                result.center = (aabbMin + aabbMax) * 0.5f;
                result.inertia = BoxInertia(result.volume, extents);
            }
            break;
        }
        return result;
    }

    // The inertia of a solid box filling the shape's bounds, as Bullet gives a compound's.
    btVector3 BoundsInertia(const btCollisionShape& shape, float mass)
    {
        btVector3 aabbMin, aabbMax;
        shape.getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
        const btVector3 extents = aabbMax - aabbMin;
        // The mass takes the place of the volume, so the result needs no further scaling by the
        // caller.
        return BoxInertia(mass, extents);
    }

    // Pairs a collider shape with its place relative to the object's position. The shape pointer
    // does not own: originalShapes keeps the shape alive, and Bullet's compound stores raw child
    // pointers as well.
    struct CompoundChild
    {
        btCollisionShape* shape;
        btVector3 position;
        ShapeMass mass;

        // In the body's local space, while mass.center is relative to the shape. The two differ
        // for hulls whose points are not centred on their origin.
        btVector3 MassCenter() const { return position + mass.center; }
    };
}

void OnCollisionEvent::Flip()
{
    bodyA.swap(bodyB);
    // The impulse belongs to bodyA, and after the swap that is the other body, which received the
    // opposite one.
    impulseA = -impulseA;
}

void OnTriggerEnterEvent::Flip()
{
    bodyA.swap(bodyB);
}

RigidBody* PhysicsBody::AsRigidBody()
{
    // The flag replaces a dynamic cast, so the static cast holds only while nothing but
    // RigidBody's constructor sets it.
    return isRigidBody ? static_cast<RigidBody*>(this) : nullptr;
}

const RigidBody* PhysicsBody::AsRigidBody() const
{
    return isRigidBody ? static_cast<const RigidBody*>(this) : nullptr;
}

void PhysicsBody::OnAfterDeserializeCallback()
{
    if (!IsEnabled())
        return;
    // The order matters: disabling drops the old body and its contacts, then enabling builds a new
    // one from the fields just read.
    OnDisable();
    OnEnable();
}

RigidBody::RigidBody()
{
    isRigidBody = true;
}

RigidBody::~RigidBody()
{
    RemoveBody();
}

PhysicsWorld* RigidBody::GetSceneWorld() const
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    return scene ? scene->physicsWorld.get() : nullptr;
}

btRigidBody* RigidBody::GetLiveBody() const
{
    // Null means there is no body, or that the world holding it is gone. The pointer is meant for
    // use at once and not for storing, because the world can remove the body later.
    if (pBody == kInvalidBodyId)
        return nullptr;
    const tinystl::shared_ptr<PhysicsWorld> world = bodyWorld.lock();
    return world ? world->GetBody(pBody) : nullptr;
}

bool RigidBody::BuildBodyShape(const ke::vector<Collider*>& colliders)
{
    const btVector3 scale = ToBullet(bodyScale);
    // The limit applies to the squared distance: (1.002, 1, 1) gives 0.000004 and counts as
    // unscaled, while (1.01, 1, 1) gives 0.0001 and is scaled.
    const bool isScaled = (bodyScale - ke::Vector3(1.0f, 1.0f, 1.0f)).LengthSquared() > kScaleWrapperThreshold;

    originalShapes.clear();
    originalShapes.reserve(colliders.size());
    ke::vector<CompoundChild> children;
    for (const Collider* collider : colliders)
    {
        tinystl::shared_ptr<btCollisionShape> shape = collider->CreateShape();
        if (!shape)
            continue;
        // Inserting at the front puts a wrapper, added after its mesh, ahead of it. RemoveBody
        // depends on this order, and for a single child front() is the very shape the child uses.
        originalShapes.insert(originalShapes.begin(), shape);
        if (isScaled && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
        {
            // The mesh shape is shared: it gets a scaled wrapper of its own.
            tinystl::shared_ptr<btCollisionShape> wrapper(
                new btScaledBvhTriangleMeshShape(static_cast<btBvhTriangleMeshShape*>(shape.get()), scale));
            originalShapes.insert(originalShapes.begin(), wrapper);
            shape = wrapper;
        }
        else if (isScaled)
        {
            // Convex shapes are made for this body alone.
            shape->setLocalScaling(scale);
        }
        // MassOf runs after the scaling, so volumes and inertias are those of the scaled shape.
        // The collider's centre is scaled too, to keep the layout in proportion.
        children.push_back(CompoundChild{shape.get(), ToBullet(collider->center) * scale, MassOf(*shape)});
    }
    if (children.empty())
        return false;

    // Density is taken as equal in all the shapes, so volume serves as weight. Volumes 1 and 3
    // centred at x = 0 and x = 4 give a centre at x = 12 / 4 = 3. A mesh next to a box has no
    // weight, leaving the box alone to decide.
    float totalVolume = 0.0f;
    btVector3 weightedCenter(0, 0, 0);
    for (const CompoundChild& child : children)
    {
        totalVolume += child.mass.volume;
        weightedCenter += child.MassCenter() * child.mass.volume;
    }
    const btVector3 shapesCenter = totalVolume > 0.0f ? weightedCenter / totalVolume : btVector3(0, 0, 0);
    shapesCenterOfMass = FromBullet(shapesCenter);
    // The user's offset is in unscaled units and counts from the shapes' own mass centre, not from
    // the object's position. With that centre at x = 3, an offset of 1 and a scale of 2, the
    // body's centre lies at x = 5.
    comOffset = shapesCenterOfMass + centerOfMass * bodyScale;

    // Diagonal inertia about the shapes' mass centre (parallel axes), scaled to the body's mass.
    btVector3 inertia(0, 0, 0);
    // The inertia stays about the shapes' mass centre even when centerOfMass moves the body's
    // centre away from it. SetCenterOfMassOffset can therefore leave the inertia alone.
    for (const CompoundChild& child : children)
    {
        const btVector3 d = child.MassCenter() - shapesCenter;
        const btVector3 d2 = d * d;
        inertia += child.mass.inertia + btVector3(d2.y() + d2.z(), d2.x() + d2.z(), d2.x() + d2.y()) * child.mass.volume;
    }
    originalMass = mass;
    // Dividing by the total volume turns unit density into the body's real density: a mass of 8
    // over a volume of 4 doubles the summed inertia.
    originalIntertia = totalVolume > 0.0f ? FromBullet(inertia * (mass / totalVolume)) : ke::Vector3();

    const btVector3 toCenterOfMass = ToBullet(comOffset);
    compoundShape = {};
    // The test uses the shape's position and not its mass centre. A box at (1, 0, 0) with no
    // offset has its centre of mass there too and passes; a hull with off-centre points does not
    // and gets a compound.
    if (children.size() == 1 && (children[0].position - toCenterOfMass).length2() <= kSameOriginDistance2)
    {
        // One shape at the centre of mass needs no compound around it.
        bodyShape = originalShapes.front();
    }
    else
    {
        compoundShape = tinystl::shared_ptr<btCompoundShape>(new btCompoundShape());
        for (const CompoundChild& child : children)
        {
            btTransform local;
            local.setIdentity();
            local.setOrigin(child.position - toCenterOfMass);
            compoundShape->addChildShape(local, child.shape);
        }
        bodyShape = compoundShape;
    }
    // This has to wait until bodyShape is chosen, because its bounds are measured here.
    if (totalVolume <= 0.0f)
    {
        // Only triangle meshes: the bounds stand in for the mass distribution.
        originalIntertia = FromBullet(BoundsInertia(*bodyShape, mass));
    }
    return true;
}

void RigidBody::ApplyAllowedDOFs(btRigidBody& body) const
{
    // A factor of 0 cancels the motion along or about that world axis, and 1 leaves it free.
    const auto factor = [this](AllowedDOFs dof) { return HasDOF(allowedDOFs, dof) ? 1.0f : 0.0f; };
    body.setLinearFactor(btVector3(factor(AllowedDOFs::TranslationX), factor(AllowedDOFs::TranslationY),
                                   factor(AllowedDOFs::TranslationZ)));
    body.setAngularFactor(btVector3(factor(AllowedDOFs::RotationX), factor(AllowedDOFs::RotationY), factor(AllowedDOFs::RotationZ)));
}

void RigidBody::OnEnable()
{
    // Enabling twice in a row must not leave a second body in the world, so an earlier one is
    // removed first.
    RemoveBody();
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<Scene> scene = GetScene();
    const tinystl::shared_ptr<PhysicsWorld> world = scene ? scene->physicsWorld : tinystl::shared_ptr<PhysicsWorld>();
    if (!world || !world->IsLive())
        return;

    // The transform is taken first, so that a body without colliders still answers its position.
    const tinystl::shared_ptr<Transform> ownerTransform = owner->transform();
    transform = ownerTransform.get();
    ke::vector<Collider*> colliders;
    for (const tinystl::shared_ptr<Component>& component : owner->GetComponents())
    {
        if (component && ReflectedTypeBase::IsAssignable(Collider::TypeOf(), component->GetType()))
            colliders.push_back(static_cast<Collider*>(component.get()));
    }
    if (colliders.empty() || !transform)
        return;
    // FirstNonFiniteInput reads the scale and pose stored here, so these three lines have to come
    // before it.
    bodyScale = WorldScaleOf(*transform);
    prevPos = transform->GetMatrix().GetColumn(3).xyz();
    prevRot = transform->GetRotation();
    // Bullet takes non-finite numbers without a word and then corrupts its own state.
    if (const char* notFinite = FirstNonFiniteInput())
    {
        Log(LogLevel::Error, "Failed to create the rigid body of %s: its %s is not finite", owner->GetDbgName().c_str(), notFinite);
        return;
    }
    if (!BuildBodyShape(colliders))
        return;

    // Bullet treats a body with zero mass as static, and a static body needs no inertia either.
    const float bodyMass = isStatic ? 0.0f : mass;
    const btVector3 inertia = isStatic ? btVector3(0, 0, 0) : ToBullet(originalIntertia);
    btRigidBody::btRigidBodyConstructionInfo info(bodyMass, nullptr, bodyShape.get(), inertia);
    info.m_friction = friction;
    info.m_restitution = restitution;
    info.m_linearSleepingThreshold = kSleepLinearVelocity;
    info.m_angularSleepingThreshold = kSleepAngularVelocity;
    // Places the centre of mass: the offset is turned by the rotation and added to the position.
    // At (10, 0, 0), turned 90 degrees about z, an offset of (1, 0, 0) gives (10, 1, 0).
    // GetPosition reverses this.
    info.m_startWorldTransform = btTransform(ToBullet(prevRot), ToBullet(prevPos) + quatRotate(ToBullet(prevRot), ToBullet(comOffset)));

    btRigidBody* body = new btRigidBody(info);
    // The flag keeps contacts being detected but stops them from pushing either body.
    if (isTrigger)
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (!isStatic)
        ApplyAllowedDOFs(*body);
    if (useLinearCastQuality)
    {
        btVector3 center;
        btScalar radius;
        bodyShape->getBoundingSphere(center, radius);
        // Bullet sweeps a sphere along the path once a step's motion exceeds this threshold, so a
        // fast body does not pass through thin ones. A bounding radius of 1 gives a threshold and
        // a sphere radius of 0.5.
        body->setCcdMotionThreshold(radius * 0.5f);
        body->setCcdSweptSphereRadius(radius * 0.5f);
    }
    const PhysicsSystem* physics = PhysicsSystem::GetInternal();
    // Without a physics system the body falls back to layer 0.
    const int objectLayer = physics ? physics->GetLayerIndex(ke::string_view(layer.c_str(), layer.size())) : 0;
    pBody = world->AddBody(body, this, objectLayer, activateOnCreation, gravityFactor);
    // Makes the first Update copy the pose even when the body starts asleep.
    isSleepingPoseCopied = false;
    world->SetDamping(pBody, linearDamping, angularDamping);
    bodyWorld = world;

    const FLAGS skipFlags = IGNORE_RENDER_UPDATE | IGNORE_UPDATE;
    // A static body does not move, so outside the editor it is left out of updates. The other
    // branch clears the flags again, for a body that was static at an earlier enable.
    SetFlags(isStatic && !IsEditorMode() ? FLAGS(GetFlags() | skipFlags) : FLAGS(GetFlags() & ~skipFlags));
}

void RigidBody::RemoveBody()
{
    // Bullet bodies point to their shapes without owning them, so the body has to leave the world
    // before any shape is released. If the world is already gone, only the local state is reset. A
    // second call finds no id and has nothing to remove.
    if (pBody != kInvalidBodyId)
    {
        if (const tinystl::shared_ptr<PhysicsWorld> world = bodyWorld.lock())
            world->RemoveBody(pBody);
    }
    pBody = kInvalidBodyId;
    bodyWorld = tinystl::weak_ptr<PhysicsWorld>();
    // The body is gone: its shapes may go too, wrappers before what they wrap.
    bodyShape = {};
    // The compound goes before its children, since it refers to them by raw pointer.
    compoundShape = {};
    // Erasing from the front follows the newest-first order, so each wrapper dies before its mesh.
    while (!originalShapes.empty())
        originalShapes.erase(originalShapes.begin());
}

void RigidBody::OnDisable()
{
    RemoveBody();
    // A new body starts without contacts; its partners lose theirs when the step reports the
    // old body's contacts ended.
    bodiesInContact.clear();
}

void RigidBody::Update()
{
    const btRigidBody* body = GetLiveBody();
    if (!body || isStatic || IsEditorMode() || !transform)
        return;
    // Only awake bodies move by themselves.
    const bool isAwake = body->isActive();
    // Skips work for a sleeping body whose pose is already on the Transform. The matrix comparison
    // notices when something else has written the Transform; the body's pose then overwrites that
    // change.
    if (!isAwake && isSleepingPoseCopied && transform->GetMatrix() == copiedMatrix)
        return;
    // The first Update after the body falls asleep still copies the final pose; later ones can be
    // skipped.
    isSleepingPoseCopied = !isAwake;
    prevPos = GetPosition();
    prevRot = FromBullet(body->getWorldTransform().getRotation());
    // The scale is read from the Transform and not from bodyScale, so a scale changed after
    // enabling survives this write although the body's shape keeps the old one.
    copiedMatrix = ke::Matrix4::Transform(prevPos, prevRot.ToMatrix(), WorldScaleOf(*transform));
    transform->SetMatrix(copiedMatrix);
}

void RigidBody::SetFriction(float value)
{
    if (!AcceptsFinite(IsFinite(value), "friction"))
        return;
    // The field is set even without a body, so the value is ready for the next enable. The other
    // setters of stored settings do the same.
    friction = value;
    if (btRigidBody* body = GetLiveBody())
        body->setFriction(value);
}

void RigidBody::SetGravityFactor(float value)
{
    if (!AcceptsFinite(IsFinite(value), "gravity factor"))
        return;
    gravityFactor = value;
    // The id and bodyWorld are set and cleared together, so a world that can be locked here is the
    // one that holds pBody.
    if (const tinystl::shared_ptr<PhysicsWorld> world = bodyWorld.lock())
        world->SetGravityFactor(pBody, value);
}

void RigidBody::SetLinearDamping(float value)
{
    if (!AcceptsFinite(IsFinite(value), "linear damping"))
        return;
    linearDamping = value;
    if (const tinystl::shared_ptr<PhysicsWorld> world = bodyWorld.lock())
        world->SetDamping(pBody, linearDamping, angularDamping);
}

void RigidBody::SetAngularDamping(float value)
{
    if (!AcceptsFinite(IsFinite(value), "angular damping"))
        return;
    angularDamping = value;
    if (const tinystl::shared_ptr<PhysicsWorld> world = bodyWorld.lock())
        world->SetDamping(pBody, linearDamping, angularDamping);
}

void RigidBody::SetAllowedDOFs(AllowedDOFs dofs)
{
    allowedDOFs = dofs;
    btRigidBody* body = GetLiveBody();
    // Asks the live body and not the isStatic field, which may have changed since the body was
    // made.
    if (!body || body->isStaticObject())
        return;
    // Uses the mass stored when the body was built, because the mass field may hold a newer value
    // meant for the next enable.
    body->setMassProps(originalMass, ToBullet(originalIntertia));
    ApplyAllowedDOFs(*body);
    // The world-space inertia is derived from the local one and the rotation, so it is refreshed
    // after setMassProps.
    body->updateInertiaTensor();
}

void RigidBody::SetCenterOfMassOffset(const ke::Vector3& offset)
{
    if (!AcceptsFinite(IsFinite(offset), "centre of mass"))
        return;
    centerOfMass = offset;
    btRigidBody* body = GetLiveBody();
    if (!body || !bodyShape)
        return;
    // Move the shapes and the body origin so that the shapes stay where they are; mass, inertia
    // and sleep state are kept.
    const ke::Vector3 position = GetPosition();
    // GetPosition above must run while comOffset still has its old value, and SetPosition below
    // only once it has the new one. Only then does the object's position come out unchanged.
    const ke::Vector3 newOffset = shapesCenterOfMass + offset * bodyScale;
    // The shapes move against the change of the centre. Going from offset 0 to (1, 0, 0) shifts
    // them by (-1, 0, 0) in the body's frame, while SetPosition moves the body origin by +1 along
    // the body's x, so they stay in place.
    const btVector3 shift = ToBullet(comOffset - newOffset);
    if (!compoundShape && shift.length2() > kSameOriginDistance2)
    {
        // The lone shape leaves the centre of mass: from now on it sits in a compound.
        compoundShape = tinystl::shared_ptr<btCompoundShape>(new btCompoundShape());
        // The child starts at identity because the loop below applies the shift. The lone shape
        // remains owned by originalShapes after bodyShape is replaced.
        compoundShape->addChildShape(btTransform::getIdentity(), bodyShape.get());
        bodyShape = compoundShape;
        // The lock cannot fail here, since GetLiveBody has just found the body through the same
        // world.
        bodyWorld.lock()->SetBodyShape(pBody, bodyShape.get());
    }
    for (int i = 0; compoundShape && i < compoundShape->getNumChildShapes(); ++i)
    {
        btTransform local = compoundShape->getChildTransform(i);
        local.setOrigin(local.getOrigin() + shift);
        // The compound's bounds are recalculated only with the last child, once instead of for
        // every child.
        compoundShape->updateChildTransform(i, local, i + 1 == compoundShape->getNumChildShapes());
    }
    comOffset = newOffset;
    SetPosition(position);
}

void RigidBody::SetLayer(const ke::string_view& name)
{
    // Only the name is kept; OnEnable looks up the layer index.
    layer = ke::string(name.data(), name.size());
}

float RigidBody::GetFriction() const
{
    const btRigidBody* body = GetLiveBody();
    // Without a body this is 0 and not the stored friction field.
    return body ? body->getFriction() : 0.0f;
}

void RigidBody::SetLinearVelocity(const ke::Vector3& velocity)
{
    if (!AcceptsFinite(IsFinite(velocity), "linear velocity"))
        return;
    btRigidBody* body = GetLiveBody();
    if (!body)
        return;
    body->setLinearVelocity(ToBullet(velocity));
    // A zero velocity does not wake a sleeping body, so stopping a body at rest leaves it asleep.
    if (velocity.LengthSquared() > 0.0f)
        body->activate(true);
}

ke::Vector3 RigidBody::GetLinearVelocity() const
{
    const btRigidBody* body = GetLiveBody();
    return body ? FromBullet(body->getLinearVelocity()) : ke::Vector3();
}

void RigidBody::SetAngularVelocity(const ke::Vector3& velocity)
{
    if (!AcceptsFinite(IsFinite(velocity), "angular velocity"))
        return;
    btRigidBody* body = GetLiveBody();
    if (!body)
        return;
    body->setAngularVelocity(ToBullet(velocity));
    if (velocity.LengthSquared() > 0.0f)
        body->activate(true);
}

ke::Vector3 RigidBody::GetAngularVelocity() const
{
    const btRigidBody* body = GetLiveBody();
    return body ? FromBullet(body->getAngularVelocity()) : ke::Vector3();
}

void RigidBody::ApplyLinearImpulse(ke::Vector3 impulse)
{
    if (!AcceptsFinite(IsFinite(impulse), "impulse"))
        return;
    btRigidBody* body = GetLiveBody();
    if (!body || body->isStaticObject())
        return;
    body->applyCentralImpulse(ToBullet(impulse));
    body->activate(true);
}

void RigidBody::ApplyLinearImpulse(ke::Vector3 impulse, ke::Vector3 point)
{
    if (!AcceptsFinite(IsFinite(impulse) && IsFinite(point), "impulse"))
        return;
    btRigidBody* body = GetLiveBody();
    if (!body || body->isStaticObject())
        return;
    // Bullet expects the point relative to the centre of mass. For a centre at (10, 0, 0), the
    // world point (10, 1, 0) becomes the arm (0, 1, 0).
    body->applyImpulse(ToBullet(impulse), ToBullet(point) - body->getCenterOfMassPosition());
    body->activate(true);
}

ke::Vector3 RigidBody::GetCenterOfMassWorld() const
{
    const btRigidBody* body = GetLiveBody();
    return body ? FromBullet(body->getCenterOfMassPosition()) : ke::Vector3();
}

void RigidBody::Activate()
{
    if (btRigidBody* body = GetLiveBody())
        body->activate(true);
}

bool RigidBody::IsActive() const
{
    const btRigidBody* body = GetLiveBody();
    return body && body->isActive();
}

const char* RigidBody::FirstNonFiniteInput() const
{
    // Call this only after OnEnable has stored the pose and scale. The first bad group is
    // reported, so a body with both a NaN position and a NaN mass names the transform.
    if (!IsFinite(prevPos) || !IsFinite(prevRot) || !IsFinite(bodyScale))
        return "transform";
    if (!IsFinite(mass) || !IsFinite(centerOfMass))
        return "mass or centre of mass";
    if (!IsFinite(friction) || !IsFinite(restitution) || !IsFinite(linearDamping) || !IsFinite(angularDamping) ||
        !IsFinite(gravityFactor))
        return "friction, restitution, damping or gravity factor";
    return nullptr;
}

// Passes its argument through so that a setter can test and report in one line. Callers must do
// this before they change a field or the body, or the old value would be lost.
bool RigidBody::AcceptsFinite(bool finite, const char* what) const
{
    if (!finite)
    {
        const tinystl::shared_ptr<GameObject> owner = gameObject();
        Log(LogLevel::Error, "Rigid body of %s keeps its %s: the new one is not finite",
            owner ? owner->GetDbgName().c_str() : "no game object", what);
    }
    return finite;
}

void RigidBody::MoveBody(btRigidBody& body, const btTransform& pose)
{
    // Resets the sleeping flag so that a body moved while asleep still has its new pose copied to
    // the Transform by the next Update.
    OnBodyMoved();
    body.setWorldTransform(pose);
    // The interpolated pose is set as well, so that Bullet does not keep the old place there.
    body.setInterpolationWorldTransform(pose);
    if (const tinystl::shared_ptr<PhysicsWorld> world = bodyWorld.lock())
        world->GetDynamicsWorld()->updateSingleAabb(&body);
}

void RigidBody::SetPosition(const ke::Vector3& position)
{
    if (!AcceptsFinite(IsFinite(position), "position"))
        return;
    btRigidBody* body = GetLiveBody();
    if (!body)
        return;
    btTransform pose = body->getWorldTransform();
    // The current rotation is kept, and the offset is turned by it to get from the object's
    // position to the centre of mass.
    pose.setOrigin(ToBullet(position) + pose.getBasis() * ToBullet(comOffset));
    MoveBody(*body, pose);
}

ke::Vector3 RigidBody::GetPosition() const
{
    if (const btRigidBody* body = GetLiveBody())
    {
        const btTransform& pose = body->getWorldTransform();
        // Takes the turned offset off again: for a centre of mass at (10, 1, 0), turned 90 degrees
        // about z with an offset of (1, 0, 0), the position is (10, 0, 0).
        return FromBullet(pose.getOrigin() - pose.getBasis() * ToBullet(comOffset));
    }
    return transform ? transform->GetMatrix().GetColumn(3).xyz() : ke::Vector3();
}

void RigidBody::SetTransform(const ke::Matrix4& m)
{
    btRigidBody* body = GetLiveBody();
    if (!body)
        return;
    const ke::Quaternion matrixRotation = Transform::RotationOf(m);
    // Checked after the rotation is extracted, so that a matrix from which no finite rotation
    // results is refused too.
    if (!AcceptsFinite(IsFinite(m.GetColumn(3).xyz()) && IsFinite(matrixRotation), "transform"))
        return;
    const btQuaternion rotation = ToBullet(matrixRotation);
    MoveBody(*body, btTransform(rotation, ToBullet(m.GetColumn(3).xyz()) + quatRotate(rotation, ToBullet(comOffset))));
}

ke::Matrix4 RigidBody::GetTransform() const
{
    if (const btRigidBody* body = GetLiveBody())
    {
        const ke::Quaternion rotation = FromBullet(body->getWorldTransform().getRotation());
        // With a body the matrix has unit scale, while the fallback below returns the Transform's
        // matrix with its scale included.
        return ke::Matrix4::Transform(GetPosition(), rotation.ToMatrix(), ke::Vector3(1.0f, 1.0f, 1.0f));
    }
    return transform ? transform->GetMatrix() : ke::Matrix4::Identity();
}

ke::vector<tinystl::shared_ptr<GameObject>> RigidBody::GetContactedObjects() const
{
    ke::vector<tinystl::shared_ptr<GameObject>> result;
    const tinystl::shared_ptr<PhysicsWorld> world = bodyWorld.lock();
    if (!world)
        return result;
    for (const BodyAndCount& entry : bodiesInContact)
    {
        // An id for which the world gives no component is left out, so the result can be shorter
        // than the contact list.
        if (const RigidBody* other = world->GetUserData(entry.mBodyID))
            result.push_back(other->gameObject());
    }
    return result;
}
