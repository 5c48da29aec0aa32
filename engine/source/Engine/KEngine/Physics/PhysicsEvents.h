#pragma once
// Records of the per-body physics events. The contact listener fills them after a step and fires
// each once per body, with the receiving body as bodyA.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Math/Vector.h"

class RigidBody;
class ReflectedTypeBase;

struct OnCollisionEvent
{
    tinystl::shared_ptr<RigidBody> bodyA;
    tinystl::shared_ptr<RigidBody> bodyB;
    // Contact impulse acting on bodyA.
    ke::Vector3 impulseA{0.0f, 0.0f, 0.0f};

    // Swaps the bodies and negates the impulse: the same contact seen from bodyB.
    void Flip();
};

struct OnTriggerEnterEvent
{
    tinystl::shared_ptr<RigidBody> bodyA;
    tinystl::shared_ptr<RigidBody> bodyB;

    void Flip();

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }
};
