/*
 * Turns the manifolds that Bullet fills and releases during a step into reports of sub-shape
 * contacts that began or ended. The dispatcher hands over each manifold it processed or is about
 * to release, the tracker queues the differences from what it remembers, and ReportChanges cancels
 * opposite ones and calls the listener. Part of the memory sits in the manifolds: m_companionIdB
 * marks a touching pair of lone shapes, and m_companionIdA holds a record's index plus one for
 * pairs with sub-shapes.
 */
#include "KEngine/Physics/ContactTracker.h"

#include <algorithm>
#include "KEngine/Physics/BulletConversions.h"
#include "KEngine/Physics/ContactListener.h"

namespace
{
    PhysicsBodyId BodyIdOf(const btCollisionObject* object)
    {
        return PhysicsBodyId(object->getUserIndex2());
    }

    bool IsSensor(const btCollisionObject* object)
    {
        return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    }

    // Only compound and concave shapes set the sub-shape index of their side of a point.
    bool HasSubShapes(const btCollisionObject* object)
    {
        const btCollisionShape* shape = object->getCollisionShape();
        return shape->isCompound() || shape->isConcave();
    }

    // The impulse Bullet applied to the manifold's body0: n * C + t1 * F1 + t2 * F2, with n
    // pointing from body1 towards body0.
    btVector3 ImpulseOnBody0(const btManifoldPoint& point)
    {
        return point.m_normalWorldOnB * point.m_appliedImpulse + point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
               point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
    }
}

// ReportChanges walks two lists sorted by this in step, so it has to tell apart the same keys as
// == does.
bool SubShapeContact::operator<(const SubShapeContact& o) const
{
    if (body1 != o.body1)
        return body1 < o.body1;
    if (body2 != o.body2)
        return body2 < o.body2;
    if (subShape1 != o.subShape1)
        return subShape1 < o.subShape1;
    return subShape2 < o.subShape2;
}

ContactTracker::ManifoldBodies::ManifoldBodies(const btPersistentManifold& manifold)
{
    const PhysicsBodyId id0 = BodyIdOf(manifold.getBody0());
    const PhysicsBodyId id1 = BodyIdOf(manifold.getBody1());
    // The lower id becomes body1, so a pair has one key whichever side Bullet puts first: ids 7
    // and 3 give swapped, body1 = 3 and body2 = 7.
    swapped = id1 < id0;
    body1 = swapped ? id1 : id0;
    body2 = swapped ? id0 : id1;
    indexed0 = HasSubShapes(manifold.getBody0());
    indexed1 = HasSubShapes(manifold.getBody1());
}

SubShapeContact ContactTracker::ManifoldBodies::KeyOf(const btManifoldPoint& point) const
{
    // The index of a side without sub-shapes is not set, so 0 replaces it; otherwise one contact
    // could appear under several keys.
    const int sub0 = indexed0 ? point.m_index0 : 0;
    const int sub1 = indexed1 ? point.m_index1 : 0;
    return SubShapeContact{body1, body2, swapped ? sub1 : sub0, swapped ? sub0 : sub1};
}

int ContactTracker::RecordIndexOf(const btPersistentManifold* manifold) const
{
    // Clear empties the records without resetting the ids in the manifolds, so an id counts only
    // if it is in range and its record points back at this manifold.
    const int index = manifold->m_companionIdA - 1;
    return index >= 0 && index < int(records.size()) && records[size_t(index)].manifold == manifold ? index : -1;
}

void ContactTracker::OnManifoldProcessed(btPersistentManifold* manifold)
{
    // Most manifolds keep touching or keep apart: a marked one with points, or one with neither
    // mark, record nor points, is unchanged.
    const bool hasPoints = manifold->getNumContacts() > 0;
    // A manifold with a record goes on even when it still has points, because they may have moved
    // to other sub-shapes.
    if (manifold->m_companionIdB != 0 ? hasPoints : (!hasPoints && manifold->m_companionIdA == 0))
        return;
    if (HasSubShapes(manifold->getBody0()) || HasSubShapes(manifold->getBody1()))
    {
        const ManifoldBodies bodies(*manifold);
        if (bodies.IsTracked())
            UpdateRecord(manifold, bodies);
        return;
    }
    // Two lone shapes: one contact while the manifold has points, marked in m_companionIdB.
    const bool touches = manifold->getNumContacts() > 0;
    if (touches == (manifold->m_companionIdB != 0))
        return;
    const ManifoldBodies bodies(*manifold);
    if (!bodies.IsTracked())
        return;
    manifold->m_companionIdB = touches ? 1 : 0;
    const SubShapeContact key{bodies.body1, bodies.body2, 0, 0};
    if (touches)
        added.push_back(AddedContact{key, manifold, IsSensor(manifold->getBody0()) || IsSensor(manifold->getBody1())});
    else
        removed.push_back(key);
}

void ContactTracker::UpdateRecord(btPersistentManifold* manifold, const ManifoldBodies& bodies)
{
    // Points on the same pair of sub-shapes share one key. Each point adds at most one, so
    // kMaxKeys must not be less than the points a manifold can hold.
    SubShapeContact keys[kMaxKeys];
    int keyCount = 0;
    for (int i = 0; i < manifold->getNumContacts(); ++i)
    {
        const SubShapeContact key = bodies.KeyOf(manifold->getContactPoint(i));
        if (std::find(keys, keys + keyCount, key) == keys + keyCount)
            keys[keyCount++] = key;
    }

    int index = RecordIndexOf(manifold);
    if (index < 0)
    {
        // Without a record and without keys there is nothing to begin or end, so no slot is used
        // up.
        if (keyCount == 0)
            return;
        if (!freeRecords.empty())
        {
            index = freeRecords.back();
            freeRecords.pop_back();
        }
        else
        {
            index = int(records.size());
            records.push_back(ManifoldRecord{});
        }
        records[size_t(index)] = ManifoldRecord{};
        records[size_t(index)].manifold = manifold;
        manifold->m_companionIdA = index + 1;
    }
    // Taken only now, since the push_back above can move the records in memory.
    ManifoldRecord& record = records[size_t(index)];
    const SubShapeContact* recordEnd = record.keys + record.keyCount;
    const bool isSensor = IsSensor(manifold->getBody0()) || IsSensor(manifold->getBody1());
    // Compares old and new keys both ways before the record is overwritten: with A and B recorded
    // and B and C found, C is added, A is removed and B is not reported.
    for (int k = 0; k < keyCount; ++k)
    {
        if (std::find(static_cast<const SubShapeContact*>(record.keys), recordEnd, keys[k]) == recordEnd)
            added.push_back(AddedContact{keys[k], manifold, isSensor});
    }
    for (int k = 0; k < record.keyCount; ++k)
    {
        if (std::find(keys, keys + keyCount, record.keys[k]) == keys + keyCount)
            removed.push_back(record.keys[k]);
    }
    std::copy(keys, keys + keyCount, record.keys);
    record.keyCount = keyCount;
    if (keyCount == 0)
        Release(index);
}

// Ends whatever is remembered of the manifold, by mark or by record. It reads the manifold's
// bodies and ids, so it must run before Bullet frees it.
void ContactTracker::OnManifoldReleased(btPersistentManifold* manifold)
{
    if (manifold->m_companionIdB != 0)
    {
        const ManifoldBodies bodies(*manifold);
        removed.push_back(SubShapeContact{bodies.body1, bodies.body2, 0, 0});
        manifold->m_companionIdB = 0;
    }
    const int index = RecordIndexOf(manifold);
    if (index < 0)
        return;
    ManifoldRecord& record = records[size_t(index)];
    removed.insert(removed.end(), record.keys, record.keys + record.keyCount);
    Release(index);
}

void ContactTracker::Release(int index)
{
    ManifoldRecord& record = records[size_t(index)];
    // Must come before the pointer is cleared, as the record is the way to the manifold here. With
    // the id at 0, later calls find no record.
    record.manifold->m_companionIdA = 0;
    record.manifold = nullptr;
    record.keyCount = 0;
    freeRecords.push_back(index);
}

void ContactTracker::ReportChanges(MyContactListener& listener)
{
    if (added.empty() && removed.empty())
        return;

    // A contact that moved from a released manifold to a new one neither ends nor begins.
    std::sort(added.begin(), added.end(), [](const AddedContact& a, const AddedContact& b) { return a.key < b.key; });
    std::sort(removed.begin(), removed.end());
    // Each removal cancels one addition of the same key: with A and C added and A and B removed, A
    // cancels out, B has ended and C remains.
    size_t r = 0;
    // Additions that remain are packed to the front of the list being read; keptAdded never passes
    // the entry in hand, so nothing unread is overwritten.
    size_t keptAdded = 0;
    ke::vector<SubShapeContact> ended;
    for (const AddedContact& contact : added)
    {
        while (r < removed.size() && removed[r] < contact.key)
            ended.push_back(removed[r++]);
        if (r < removed.size() && removed[r] == contact.key)
            ++r;
        else
            added[keptAdded++] = contact;
    }
    // Keys left after the last addition have no partner, so they have ended too.
    ended.insert(ended.end(), removed.begin() + ptrdiff_t(r), removed.end());
    added.resize(keptAdded);

    for (const AddedContact& contact : added)
    {
        // The impulse of the step, summed over the contact's points.
        const ManifoldBodies bodies(*contact.manifold);
        btVector3 impulse(0, 0, 0);
        for (int i = 0; i < contact.manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& point = contact.manifold->getContactPoint(i);
            // The listener expects the impulse on the key's body1. When swapped, that is Bullet's
            // body1, which receives the opposite of body0's impulse.
            if (bodies.KeyOf(point) == contact.key)
                impulse += bodies.swapped ? -ImpulseOnBody0(point) : ImpulseOnBody0(point);
        }
        listener.OnContactAdded(contact.key.body1, contact.key.body2, FromBullet(impulse), contact.isSensor);
    }
    // Ends come after beginnings, so a pair that trades one sub-shape contact for another in a
    // step counts 1, 2, 1. The other way round it would reach 0 and fire a second enter event.
    for (const SubShapeContact& key : ended)
        listener.OnContactRemoved(key.body1, key.body2);
    added.clear();
    removed.clear();
}

// Reads marks and records rather than the points, so it gives the contacts as the tracker last saw
// them. Two manifolds with the same key give two entries.
ke::vector<SubShapeContact> ContactTracker::CurrentContacts(btDispatcher& dispatcher) const
{
    ke::vector<SubShapeContact> contacts;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
    {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        if (manifold->m_companionIdB != 0)
        {
            const ManifoldBodies bodies(*manifold);
            contacts.push_back(SubShapeContact{bodies.body1, bodies.body2, 0, 0});
        }
        const int index = RecordIndexOf(manifold);
        if (index >= 0)
            contacts.insert(contacts.end(), records[size_t(index)].keys, records[size_t(index)].keys + records[size_t(index)].keyCount);
    }
    std::sort(contacts.begin(), contacts.end());
    return contacts;
}

// Changes still queued are dropped unreported, so a listener hears of no end for the contacts
// forgotten here.
void ContactTracker::Clear()
{
    records.clear();
    freeRecords.clear();
    added.clear();
    removed.clear();
}

TrackingDispatcher::TrackingDispatcher(btCollisionConfiguration* configuration, ContactTracker& tracker)
    : btCollisionDispatcher(configuration), tracker(tracker)
{
    setNearCallback(&TrackingDispatcher::NearCallback);
}

void TrackingDispatcher::releaseManifold(btPersistentManifold* manifold)
{
    // The tracker goes first, while the manifold is still valid.
    tracker.OnManifoldReleased(manifold);
    btCollisionDispatcher::releaseManifold(manifold);
}

void TrackingDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    // Bullet's own callback runs first, because it creates the pair's algorithm and refreshes the
    // points that the tracker then compares.
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    // Only pairs with an awake body were processed, so only theirs can have changed.
    const auto* object0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // The algorithm stays null for a pair that Bullet decided not to collide.
    if (!pair.m_algorithm || (!object0->isActive() && !object1->isActive()))
        return;
    TrackingDispatcher& self = static_cast<TrackingDispatcher&>(dispatcher);
    // Emptying the shared array keeps its memory, so it need not be allocated again for each pair.
    self.pairManifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(self.pairManifolds);
    for (int i = 0; i < self.pairManifolds.size(); ++i)
        self.tracker.OnManifoldProcessed(self.pairManifolds[i]);
}
