/*
 * Launches a grenade, waits for its fuse or first contact, and applies the blast. Enabling turns
 * the stored target into one launch velocity and a spin; after that the physics body carries the
 * flight and nothing here steers it. Update either counts the fuse down or polls a flag set by the
 * collision callback, and both routes end in Explode, which takes the owner out of the scene. The
 * target therefore has to be stored before the component is enabled.
 */
#include "Gloamrun/Grenade.h"

#include <cfloat>
#include <cmath>

#include "Gloamrun/Health.h"
#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

static TypeRegistrator grenadeTypeRegistrator(Grenade::TypeOf());

namespace
{
    bool IsFinite(const ke::Vector3& v)
    {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }

    ke::Vector3 PositionOf(const Component& component)
    {
        const tinystl::shared_ptr<GameObject> owner = component.gameObject();
        const tinystl::shared_ptr<Transform> transform = owner ? owner->transform() : tinystl::shared_ptr<Transform>();
        return transform ? transform->GetPosition() : ke::Vector3(0.0f, 0.0f, 0.0f);
    }

    // Straight at the target at `speed`; nothing when the target is the start.
    ke::Vector3 AimedLaunch(const ke::Vector3& from, const ke::Vector3& target, float speed)
    {
        const ke::Vector3 aim = target - from;
        const float distance = aim.Length();
        // The negated comparison also catches NaN, which a plain "less than" test would let
        // through to the division.
        if (!(distance >= 0.000001f) || !std::isfinite(distance))
            return ke::Vector3(0.0f, 0.0f, 0.0f);
        return aim * (speed / distance);
    }

    // The velocity that reaches the target after flightTime under gravity, at most 45 degrees up
    // and at most maxSpeed fast.
    ke::Vector3 BallisticLaunch(const ke::Vector3& from, const ke::Vector3& target, float flightTime, const ke::Vector3& gravity,
                                float maxSpeed)
    {
        // Solves target = from + v * t + gravity * t * t / 2 for v. With a target 10 away on x, t
        // = 2 and gravity -10 on y, v is (5, 10, 0); the next line lowers y to the horizontal
        // speed, giving (5, 5, 0). A throw lowered or slowed this way no longer meets the target
        // when the fuse ends. A flight time of 0 yields a non-finite result, which OnEnable
        // replaces.
        ke::Vector3 v = (target - from - gravity * (flightTime * flightTime * 0.5f)) * (1.0f / flightTime);
        v.y = Mathf::Min(v.y, ke::Vector2(v.x, v.z).Length());
        const float length = v.Length();
        if (length > maxSpeed)
            v = v * (maxSpeed / length);
        return v;
    }
}

ReflectedTypeBase* Grenade::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Grenade>(staticType, "Grenade", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<Grenade, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, true);
        // explodeTimer and throwTarget are not described here: OnEnable and ThrowAt set them at
        // run time.
        ReflectUtils::AddVar(type, "radius", &Grenade::radius);
        ReflectUtils::AddVar(type, "pushImpulse", &Grenade::pushImpulse);
        ReflectUtils::AddVar(type, "explodeOnCollision", &Grenade::explodeOnCollision);
        ReflectUtils::AddVar(type, "explodeDelay", &Grenade::explodeDelay);
        ReflectUtils::AddVar(type, "startSpeed", &Grenade::startSpeed);
        ReflectUtils::AddVar(type, "damage", &Grenade::damage);
        ReflectUtils::AddVar(type, "explosionEffect", &Grenade::explosionEffect);
    });
}

void Grenade::ThrowAt(ke::Vector3 target)
{
    // Only stores the point; a call during flight changes nothing until the next OnEnable.
    throwTarget = target;
}

void Grenade::FlyAt(ke::Vector3)
{
}

void Grenade::OnEnable()
{
    const float flightTime = explodeOnCollision ? FLT_MAX : explodeDelay;
    explodeTimer = flightTime;
    // Cleared so that a contact from an earlier enable cannot set the grenade off at once.
    hasCollided = false;

    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<RigidBody> body = owner ? owner->GetComponent<RigidBody>() : tinystl::shared_ptr<RigidBody>();
    // The timer is already set, so a fused grenade without a body still explodes where it stands.
    if (!body)
        return;
    const ke::Vector3 start = PositionOf(*this);
    // Without a fuse the arc has no flight time: the grenade flies straight at the target. A
    // fuse of 0 has no arc either.
    ke::Vector3 v = explodeOnCollision ? AimedLaunch(start, throwTarget, startSpeed)
                                       : BallisticLaunch(start, throwTarget, flightTime, Physics::GetGravity(), startSpeed);
    if (!IsFinite(v))
        v = AimedLaunch(start, throwTarget, startSpeed);
    // The straight launch can itself be non-finite, for example with an infinite startSpeed; the
    // body then starts at rest.
    if (!IsFinite(v))
        v = ke::Vector3(0.0f, 0.0f, 0.0f);
    body->SetLinearVelocity(v);

    // For level flight this axis is horizontal and at right angles to the velocity, so the grenade
    // tumbles end over end: v = (0, 0, 4) gives the x axis. The spin grows with launch speed. A
    // grenade at rest keeps the near-zero axis, since normalising it would divide by almost
    // nothing.
    ke::Vector3 axis(v.z, v.y, -v.x);
    if (axis.Length() >= 0.000001f)
        axis = axis.Normalized();
    const ke::Vector3 spin = ke::Quaternion::FromAngleAxis(Mathf::pi * 0.5f, axis).ToEulerAngles();
    const ke::Vector3 angularVelocity = spin * (v.Length() * 0.5f);
    if (IsFinite(angularVelocity))
        body->SetAngularVelocity(angularVelocity);

    // The callback captures a raw this, so OnDisable has to unsubscribe before the component goes
    // away.
    if (explodeOnCollision)
        collisionHandle = body->onCollisionEnter.Subscribe([this](const OnCollisionEvent&) { hasCollided = true; });
}

void Grenade::OnDisable()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<RigidBody> body = owner ? owner->GetComponent<RigidBody>() : tinystl::shared_ptr<RigidBody>();
    if (body && collisionHandle.id >= 0)
        body->onCollisionEnter.Unsubscribe(collisionHandle);
    // Back to -1, the mark for no subscription, so a repeated disable does not unsubscribe twice.
    collisionHandle = GameEventHandle{-1};
}

void Grenade::Update()
{
    // The contact is delivered after the step; the grenade leaves the scene in its own update.
    if (explodeOnCollision)
    {
        if (hasCollided)
            Explode();
        return;
    }
    explodeTimer -= static_cast<float>(Time::deltaTime());
    // If Explode returns early for lack of a scene, the timer stays negative and the next update
    // tries again.
    if (explodeTimer < 0.0f)
        Explode();
}

void Grenade::Explode()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    // This local pointer keeps the object alive until the function returns, even after the scene
    // lets go of it.
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    if (!scene || !owner)
        return;
    const ke::Vector3 pos = PositionOf(*this);
    const tinystl::shared_ptr<GameObject> player = scene->FindGameObjectByTag(ke::string("Player"));
    // Without a physics world nothing is pushed or hurt, but the effect still appears and the
    // grenade is still removed.
    const ke::vector<RigidBody*> bodies =
        scene->physicsWorld ? scene->physicsWorld->OverlapSphere(pos, radius, -1) : ke::vector<RigidBody*>();
    for (RigidBody* body : bodies)
    {
        const tinystl::shared_ptr<GameObject> object = body ? body->gameObject() : tinystl::shared_ptr<GameObject>();
        if (!object || object == player)
            continue;
        // Distance is taken to the centre of mass, so a large body that only dips into the sphere
        // may get no push. With radius 4 and distance 2 the fall-off is 1 - 4/16 = 0.75.
        const ke::Vector3 d = body->GetCenterOfMassWorld() - pos;
        // Quadratic fall-off: 1 at the centre, 0 at the radius and beyond.
        const float falloff = radius > 0.0f ? 1.0f - Mathf::Clamp01(d.LengthSquared() / (radius * radius)) : 0.0f;
        const float impulse = pushImpulse * falloff;
        // A body right at the centre has no direction to be pushed in; the tiny vector is kept as
        // it is, so the push all but vanishes while the damage stays full.
        const ke::Vector3 dir = d.Length() < 0.000001f ? d : d.Normalized();
        body->ApplyLinearImpulse(dir * impulse);
        if (const tinystl::shared_ptr<Health> health = object->GetComponent<Health>())
        {
            // Without a push the damage takes the fall-off directly.
            const float share = pushImpulse != 0.0f ? impulse / pushImpulse : falloff;
            // Adding 0.5 before the floor rounds to the nearest whole number: damage 10 at a share
            // of 0.75 is 7.5 and becomes 8.
            health->DoDamage(Mathf::FloorToInt(float(damage) * share + 0.5f));
        }
    }

    if (explosionEffect)
    {
        if (const tinystl::shared_ptr<GameObject> effect = Object::Instantiate(explosionEffect))
        {
            // Placed before it joins the scene, so whatever runs on joining already sees the blast
            // position.
            if (const tinystl::shared_ptr<Transform> transform = effect->transform())
                transform->SetPosition(pos);
            scene->AddGameObject(effect);
        }
    }
    scene->RemoveGameObject(owner);
}
