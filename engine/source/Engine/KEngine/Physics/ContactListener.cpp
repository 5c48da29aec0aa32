/*
 * Keeps on each rigid body a count of its contacts per other body, and turns new contacts into
 * queued events that are fired later together. Adding and removing adjust the counts of both
 * bodies, so each added contact needs one matching removal. Only adding queues events; the end of
 * a contact changes counts and nothing else.
 */
#include "KEngine/Physics/ContactListener.h"

#include "KEngine/GameObject.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/RigidBody.h"

// Two contacts added with the same body return true, then false, and leave a count of 2. The entry
// goes at the second removal, so the next contact returns true again. Removing a body that is not
// listed does nothing.
bool MyContactListener::ChangeContact(RigidBody* rb, PhysicsBodyId bodyId, bool isIncrease)
{
    ke::vector<RigidBody::BodyAndCount>& contacts = rb->bodiesInContact;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        if (contacts[i].mBodyID != bodyId)
            continue;
        if (isIncrease)
        {
            ++contacts[i].mCount;
        }
        else if (--contacts[i].mCount <= 0)
        {
            // The last entry fills the gap, so the order of the list is not kept.
            contacts[i] = contacts.back();
            contacts.pop_back();
        }
        return false;
    }
    if (!isIncrease)
        return false;
    contacts.push_back(RigidBody::BodyAndCount{bodyId, 1});
    return true;
}

OnCollisionEvent MyContactListener::MakeCollisionEvent(RigidBody* a, RigidBody* b, const ke::Vector3& impulseA)
{
    OnCollisionEvent event;
    event.bodyA = Component::ToShared(a);
    event.bodyB = Component::ToShared(b);
    event.impulseA = impulseA;
    return event;
}

void MyContactListener::OnContactAdded(PhysicsBodyId body1, PhysicsBodyId body2, const ke::Vector3& impulse1, bool isSensor)
{
    RigidBody* a = world->GetUserData(body1);
    RigidBody* b = world->GetUserData(body2);
    // The count on body1 alone decides whether the pair is new. If body1 has no component, no
    // enter event of either kind is queued.
    const bool isFirst = a ? ChangeContact(a, body2, true) : false;
    if (b)
        ChangeContact(b, body1, true);

    const OnCollisionEvent event = MakeCollisionEvent(a, b, impulse1);
    // Queued for repeated and sensor contacts too: a pair that begins three contacts with no
    // removal between them gets three of these, but at most one enter event.
    thisFrameOnCollisionEvents.push_back(event);
    if (!isFirst)
        return;
    if (isSensor)
        thisFrameOnTriggerEnterEvents.push_back(OnTriggerEnterEvent{event.bodyA, event.bodyB});
    else
        thisFrameOnCollisionEnterEvents.push_back(event);
}

void MyContactListener::OnContactRemoved(PhysicsBodyId body1, PhysicsBodyId body2)
{
    if (RigidBody* a = world->GetUserData(body1))
        ChangeContact(a, body2, false);
    if (RigidBody* b = world->GetUserData(body2))
        ChangeContact(b, body1, false);
}

namespace
{
    // Fires `event` of both bodies, each seeing itself as bodyA. Records with a body that has no
    // component left (its game object is gone) are dropped.
    template <class Record, class EventOf>
    void DeliverToBoth(ke::vector<Record>& queue, EventOf eventOf)
    {
        for (Record& record : queue)
        {
            if (!record.bodyA || !record.bodyB)
                continue;
            Record copy = record;
            eventOf(*copy.bodyA).Invoke(copy);
            // After the flip the same expression picks the other body, while the queued record
            // stays as it was.
            copy.Flip();
            eventOf(*copy.bodyA).Invoke(copy);
        }
    }
}

void MyContactListener::ProcessThisFrameCallbacks()
{
    // Handlers may step nothing but may add or remove bodies: the queues are taken out first, so
    // contacts reported meanwhile wait for the next delivery.
    ke::vector<OnCollisionEvent> enterEvents;
    ke::vector<OnCollisionEvent> collisionEvents;
    ke::vector<OnTriggerEnterEvent> triggerEvents;
    enterEvents.swap(thisFrameOnCollisionEnterEvents);
    collisionEvents.swap(thisFrameOnCollisionEvents);
    triggerEvents.swap(thisFrameOnTriggerEnterEvents);

    DeliverToBoth(enterEvents, [](RigidBody& rb) -> GameEvent<const OnCollisionEvent&>& { return rb.onCollisionEnter; });
    DeliverToBoth(collisionEvents, [](RigidBody& rb) -> GameEvent<const OnCollisionEvent&>& { return rb.onCollision; });
    DeliverToBoth(triggerEvents, [](RigidBody& rb) -> GameEvent<const OnTriggerEnterEvent&>& { return rb.onTriggerEnter; });
}
