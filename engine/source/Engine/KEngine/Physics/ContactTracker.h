#pragma once
// Finds the sub-shape contacts that began and ended in a step by looking only at what the step
// touched: the manifolds of the pairs the narrow phase processed (a pair with an awake body) and
// the manifolds Bullet released (pairs that parted, bodies removed). Each manifold keeps a record
// of the sub-shape pairs its points had after the last step it was touched in; a manifold that
// sleeps keeps its contacts without costing anything.
//
// The sub-shape index of a point's side is its compound child or mesh triangle, 0 for a lone convex
// shape.

#include <btBulletCollisionCommon.h>
#include "KEngine/Physics/PhysicsTypes.h"
#include "KEngine/Types/Vector.h"

class MyContactListener;

class ContactTracker
{
public:
    // A manifold the narrow phase just updated.
    void OnManifoldTouched(btPersistentManifold* manifold);
    // A manifold Bullet is about to free: its contacts end.
    void OnManifoldReleased(btPersistentManifold* manifold);
    // After a step: hands the listener every sub-shape contact that began (in key order, with the
    // impulse of the step on body1), then every one that ended; a contact that ended in one
    // manifold and began in another counts as neither.
    void ReportChanges(MyContactListener& listener);
    // The touching sub-shape pairs after the last step, in key order.
    ke::vector<SubShapeContact> CurrentContacts() const;
    // Forgets every record; the manifolds must be gone or cleared.
    void Clear();

private:
    static constexpr int kMaxKeys = 4;  // a manifold holds at most 4 points

    struct ManifoldRecord
    {
        btPersistentManifold* manifold = nullptr;  // null once released
        PhysicsBodyId body1 = kInvalidBodyId;
        PhysicsBodyId body2 = kInvalidBodyId;
        bool swapped = false;  // body1 is the manifold's body1
        bool indexed0 = false;  // the manifold's body0 has sub-shapes (compound or mesh)
        bool indexed1 = false;
        int keyCount = 0;
        SubShapeContact keys[kMaxKeys];
        uint32_t touchedStep = 0;
    };

    struct AddedContact
    {
        SubShapeContact key;
        btVector3 impulse1;
        bool isSensor;
    };

    int RecordIndexOf(const btPersistentManifold* manifold) const;
    void Update(ManifoldRecord& record);
    void Release(int index);

    ke::vector<ManifoldRecord> records;
    ke::vector<int> freeRecords;
    // Records freed during this step: reused only after the report, so a touched index never
    // names another manifold.
    ke::vector<int> releasedRecords;
    ke::vector<int> touched;
    ke::vector<AddedContact> added;
    ke::vector<SubShapeContact> removed;
    uint32_t step = 1;
};

// The world's dispatcher: tells the tracker which manifolds the narrow phase touched and which it
// releases.
class TrackingDispatcher : public btCollisionDispatcher
{
public:
    TrackingDispatcher(btCollisionConfiguration* configuration, ContactTracker& tracker);
    void releaseManifold(btPersistentManifold* manifold) override;

private:
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

    ContactTracker& tracker;
    btManifoldArray pairManifolds;
};
