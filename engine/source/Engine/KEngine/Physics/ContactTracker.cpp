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

int ContactTracker::RecordIndexOf(const btPersistentManifold* manifold) const
{
    const int index = manifold->m_companionIdA - 1;
    return index >= 0 && index < int(records.size()) && records[size_t(index)].manifold == manifold ? index : -1;
}

void ContactTracker::OnManifoldTouched(btPersistentManifold* manifold)
{
    int index = RecordIndexOf(manifold);
    if (index < 0)
    {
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
        ManifoldRecord& record = records[size_t(index)];
        record = ManifoldRecord{};
        record.manifold = manifold;
        const PhysicsBodyId id0 = BodyIdOf(manifold->getBody0());
        const PhysicsBodyId id1 = BodyIdOf(manifold->getBody1());
        record.swapped = id1 < id0;
        record.body1 = record.swapped ? id1 : id0;
        record.body2 = record.swapped ? id0 : id1;
        record.indexed0 = HasSubShapes(manifold->getBody0());
        record.indexed1 = HasSubShapes(manifold->getBody1());
        manifold->m_companionIdA = index + 1;
    }
    ManifoldRecord& record = records[size_t(index)];
    if (record.touchedStep == step)
        return;
    record.touchedStep = step;
    touched.push_back(index);
}

void ContactTracker::OnManifoldReleased(btPersistentManifold* manifold)
{
    const int index = RecordIndexOf(manifold);
    if (index < 0)
        return;
    ManifoldRecord& record = records[size_t(index)];
    for (int i = 0; i < record.keyCount; ++i)
        removed.push_back(record.keys[i]);
    Release(index);
}

void ContactTracker::Release(int index)
{
    ManifoldRecord& record = records[size_t(index)];
    record.manifold->m_companionIdA = 0;
    record.manifold = nullptr;
    record.keyCount = 0;
    releasedRecords.push_back(index);
}

void ContactTracker::Update(ManifoldRecord& record)
{
    const btPersistentManifold* manifold = record.manifold;
    SubShapeContact keys[kMaxKeys];
    btVector3 impulses[kMaxKeys];
    int keyCount = 0;
    if (record.body1 != kInvalidBodyId && record.body2 != kInvalidBodyId)
    {
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            const int sub0 = record.indexed0 ? point.m_index0 : 0;
            const int sub1 = record.indexed1 ? point.m_index1 : 0;
            SubShapeContact key{record.body1, record.body2, record.swapped ? sub1 : sub0, record.swapped ? sub0 : sub1};
            const btVector3 impulse = record.swapped ? -ImpulseOnBody0(point) : ImpulseOnBody0(point);
            int k = 0;
            while (k < keyCount && !(keys[k] == key))
                ++k;
            if (k == keyCount)
            {
                keys[keyCount] = key;
                impulses[keyCount++] = impulse;
            }
            else
                impulses[k] += impulse;
        }
    }

    const bool isSensor = IsSensor(manifold->getBody0()) || IsSensor(manifold->getBody1());
    for (int k = 0; k < keyCount; ++k)
    {
        const SubShapeContact* end = record.keys + record.keyCount;
        if (std::find(static_cast<const SubShapeContact*>(record.keys), end, keys[k]) == end)
            added.push_back(AddedContact{keys[k], impulses[k], isSensor});
    }
    for (int k = 0; k < record.keyCount; ++k)
    {
        if (std::find(keys, keys + keyCount, record.keys[k]) == keys + keyCount)
            removed.push_back(record.keys[k]);
    }
    std::copy(keys, keys + keyCount, record.keys);
    record.keyCount = keyCount;
}

void ContactTracker::ReportChanges(MyContactListener& listener)
{
    for (const int index : touched)
    {
        ManifoldRecord& record = records[size_t(index)];
        if (!record.manifold)
            continue;
        Update(record);
        if (record.keyCount == 0)
            Release(index);
    }
    touched.clear();
    freeRecords.insert(freeRecords.end(), releasedRecords.begin(), releasedRecords.end());
    releasedRecords.clear();
    ++step;
    if (added.empty() && removed.empty())
        return;

    // A contact that moved from a released manifold to a new one neither ends nor begins.
    std::sort(added.begin(), added.end(), [](const AddedContact& a, const AddedContact& b) { return a.key < b.key; });
    std::sort(removed.begin(), removed.end());
    size_t r = 0;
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
    ended.insert(ended.end(), removed.begin() + ptrdiff_t(r), removed.end());
    added.resize(keptAdded);

    for (const AddedContact& contact : added)
        listener.OnContactAdded(contact.key.body1, contact.key.body2, FromBullet(contact.impulse1), contact.isSensor);
    for (const SubShapeContact& key : ended)
        listener.OnContactRemoved(key.body1, key.body2);
    added.clear();
    removed.clear();
}

ke::vector<SubShapeContact> ContactTracker::CurrentContacts() const
{
    ke::vector<SubShapeContact> contacts;
    for (const ManifoldRecord& record : records)
    {
        if (record.manifold)
            contacts.insert(contacts.end(), record.keys, record.keys + record.keyCount);
    }
    std::sort(contacts.begin(), contacts.end());
    return contacts;
}

void ContactTracker::Clear()
{
    records.clear();
    freeRecords.clear();
    releasedRecords.clear();
    touched.clear();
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
    tracker.OnManifoldReleased(manifold);
    btCollisionDispatcher::releaseManifold(manifold);
}

void TrackingDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    const auto* object0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!pair.m_algorithm || !dispatcher.needsCollision(object0, object1))
        return;
    // Only pairs the narrow phase processed can have changed their manifolds.
    TrackingDispatcher& self = static_cast<TrackingDispatcher&>(dispatcher);
    self.pairManifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(self.pairManifolds);
    for (int i = 0; i < self.pairManifolds.size(); ++i)
        self.tracker.OnManifoldTouched(self.pairManifolds[i]);
}
