#pragma once
// Counts each body's contacts per other body and queues the events of a step; the world calls it
// after the step for every sub-shape contact that began or ended, then lets it deliver. Delivery
// fires all collision-enter events, then all collision events, then all trigger-enter events, each
// once per body with the receiving body as bodyA. Main thread only.

#include "KEngine/Math/Vector.h"
#include "KEngine/Physics/PhysicsEvents.h"
#include "KEngine/Physics/PhysicsTypes.h"
#include "KEngine/Types/Vector.h"

class PhysicsWorld;
class RigidBody;

class MyContactListener
{
public:
    explicit MyContactListener(PhysicsWorld* world) : world(world) {}

    // A sub-shape contact between body1 and body2 began; `impulse1` acts on body1. Sensor contacts
    // queue a trigger-enter event instead of a collision-enter one.
    void OnContactAdded(PhysicsBodyId body1, PhysicsBodyId body2, const ke::Vector3& impulse1, bool isSensor);
    // A sub-shape contact ended; a body that no longer exists is skipped.
    void OnContactRemoved(PhysicsBodyId body1, PhysicsBodyId body2);
    // Delivers and clears the queues.
    void ProcessThisFrameCallbacks();

    // Counts one contact of `rb` with `bodyId` up or down; true only for the first contact.
    static bool ChangeContact(RigidBody* rb, PhysicsBodyId bodyId, bool isIncrease);
    static OnCollisionEvent MakeCollisionEvent(RigidBody* a, RigidBody* b, const ke::Vector3& impulseA);

    ke::vector<OnCollisionEvent> thisFrameOnCollisionEnterEvents;
    ke::vector<OnCollisionEvent> thisFrameOnCollisionEvents;
    ke::vector<OnTriggerEnterEvent> thisFrameOnTriggerEnterEvents;

private:
    PhysicsWorld* world;
};
