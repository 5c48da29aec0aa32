/*
 * Makes a camera follow a tagged object in two stages. Update eases currentPosWithoutCollision
 * towards target plus offset, lets GoalInFrontOfGeometry pull that point in front of a static
 * obstacle, then eases the transform towards the result. OnEnable places the camera at once and
 * starts a short window in which Update snaps instead of easing. Target and transform are looked
 * up anew on each call, and a missing one leaves the camera where it is.
 */
#include "Gloamrun/TopDownCameraRig.h"

#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

static TypeRegistrator topDownCameraRigTypeRegistrator(TopDownCameraRig::TypeOf());

namespace
{
    constexpr float snapDuration = 0.5f;
    constexpr float castRadius = 0.5f;

    tinystl::shared_ptr<GameObject> FindTarget(const Component& rig, const ke::string& tag)
    {
        const tinystl::shared_ptr<Scene> scene = rig.GetScene();
        return scene ? scene->FindGameObjectByTag(tag) : tinystl::shared_ptr<GameObject>();
    }

    tinystl::shared_ptr<Transform> TransformOf(const Component& component)
    {
        const tinystl::shared_ptr<GameObject> owner = component.gameObject();
        return owner ? owner->transform() : tinystl::shared_ptr<Transform>();
    }

    ke::Vector3 PositionOf(const GameObject& object)
    {
        const tinystl::shared_ptr<Transform> transform = object.transform();
        return transform ? transform->GetPosition() : ke::Vector3(0.0f, 0.0f, 0.0f);
    }
}

ReflectedTypeBase* TopDownCameraRig::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TopDownCameraRig>(staticType, "TopDownCameraRig", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<TopDownCameraRig, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(type, "targetTag", &TopDownCameraRig::targetTag);
        ReflectUtils::AddVar(type, "lerpT", &TopDownCameraRig::lerpT);
        ReflectUtils::AddVar(type, "collisionLerpT", &TopDownCameraRig::collisionLerpT);
        ReflectUtils::AddVar(type, "offset", &TopDownCameraRig::offset);
        ReflectUtils::AddVar(type, "sphereCast", &TopDownCameraRig::sphereCast);
    });
}

void TopDownCameraRig::OnEnable()
{
    const tinystl::shared_ptr<GameObject> target = FindTarget(*this, targetTag);
    const tinystl::shared_ptr<Transform> own = TransformOf(*this);
    if (!target || !own)
        return;
    own->SetPosition(PositionOf(*target) + offset);
    currentPosWithoutCollision = own->GetPosition();
    startTime = static_cast<float>(Time::time());
}

void TopDownCameraRig::Update()
{
    const tinystl::shared_ptr<GameObject> target = FindTarget(*this, targetTag);
    const tinystl::shared_ptr<Transform> own = TransformOf(*this);
    if (!target || !own)
        return;
    const float dt = static_cast<float>(Time::deltaTime());
    const ke::Vector3 targetPosition = PositionOf(*target);
    const ke::Vector3 wanted = targetPosition + offset;

    if (static_cast<float>(Time::time()) < startTime + snapDuration)
    {
        own->SetPosition(wanted);
        // The free position follows the snap, so easing starts from here without a jump once the
        // window ends.
        currentPosWithoutCollision = own->GetPosition();
        return;
    }

    // With lerpT 1 and dt 0.02 this closes 2% of the gap. The clamp keeps a long frame from
    // overshooting: at a product of 1 or more the point lands on wanted.
    currentPosWithoutCollision += (wanted - currentPosWithoutCollision) * Mathf::Clamp01(lerpT * dt);
    // The collision result is not written back to the free position, so the camera returns to its
    // plain trail when the obstacle is gone.
    const ke::Vector3 goal = GoalInFrontOfGeometry(targetPosition);
    const ke::Vector3 current = own->GetPosition();
    own->SetPosition(current + (goal - current) * Mathf::Clamp01(collisionLerpT * dt));
}

ke::Vector3 TopDownCameraRig::GoalInFrontOfGeometry(const ke::Vector3& targetPosition) const
{
    if (!sphereCast)
        return currentPosWithoutCollision;
    const tinystl::shared_ptr<Scene> scene = GetScene();
    if (!scene || !scene->physicsWorld)
        return currentPosWithoutCollision;

    // Takes the camera's x and y but the target's z, so the cast runs along z alone. For a free
    // position of (2, 3, -10) and a target at z = 0 it starts at (2, 3, 0) and covers 10 units.
    const ke::Vector3 safe(currentPosWithoutCollision.x, currentPosWithoutCollision.y, targetPosition.z);
    const ke::Vector3 toCamera = currentPosWithoutCollision - safe;
    const float distance = toCamera.Length();
    // Below this length the division is skipped, since a camera at the target's depth would divide
    // by zero.
    const ke::Vector3 direction = distance >= 0.000001f ? toCamera * (1.0f / distance) : toCamera;
    Physics::RaycastHit hit;
    if (scene->physicsWorld->SphereCast(hit, Ray(safe, direction), castRadius, distance, Physics::GetLayerAsMask("staticGeom")))
        return hit.point + hit.normal * castRadius;
    return currentPosWithoutCollision;
}
