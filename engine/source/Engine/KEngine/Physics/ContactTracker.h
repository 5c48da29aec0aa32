#pragma once
// Finds the sub-shape contacts that began and ended in a step by looking only at what the step
// touched: the manifolds of the pairs the narrow phase processed (a pair with an awake body), right
// after it processed them, and the manifolds Bullet releases (pairs that parted, bodies removed).
// A manifold that sleeps keeps its contacts without costing anything.
//
// The sub-shape index of a point's side is its compound child or mesh triangle, 0 for a lone convex
// shape. A manifold between two lone shapes therefore holds one sub-shape contact while it has
// points, kept as a mark in the manifold itself (m_companionIdB); a manifold with a compound or mesh
// side keeps a record (its index in m_companionIdA) of the sub-shape pairs its points had when it
// was last processed. Bullet's single-threaded dispatcher leaves both companion ids alone.

#include <btBulletCollisionCommon.h>
#include "KEngine/Physics/PhysicsTypes.h"
#include "KEngine/Types/Vector.h"

class MyContactListener;

class ContactTracker
{
public:
    // A manifold the narrow phase just processed.
    void OnManifoldProcessed(btPersistentManifold* manifold);
    // A manifold Bullet is about to free: its contacts end.
    void OnManifoldReleased(btPersistentManifold* manifold);
    // After a step: hands the listener every sub-shape contact that began (in key order, with the
    // impulse of the step on body1), then every one that ended; a contact that ended in one
    // manifold and began in another counts as neither.
    void ReportChanges(MyContactListener& listener);
    // The touching sub-shape pairs among the dispatcher's manifolds, in key order.
    ke::vector<SubShapeContact> CurrentContacts(btDispatcher& dispatcher) const;
    // Forgets every record; the manifolds must be gone.
    void Clear();

private:
    static constexpr int kMaxKeys = 4;  // a manifold holds at most 4 points

    // The bodies of a manifold as its contacts name them.
    struct ManifoldBodies
    {
        explicit ManifoldBodies(const btPersistentManifold& manifold);
        bool IsTracked() const { return body1 != kInvalidBodyId && body2 != kInvalidBodyId; }
        SubShapeContact KeyOf(const btManifoldPoint& point) const;

        PhysicsBodyId body1, body2;
        bool swapped;  // body1 is the manifold's body1
        bool indexed0, indexed1;  // the manifold's body has sub-shapes (compound or mesh)
    };

    struct ManifoldRecord
    {
        btPersistentManifold* manifold = nullptr;  // null once released
        int keyCount = 0;
        SubShapeContact keys[kMaxKeys];
    };

    struct AddedContact
    {
        SubShapeContact key;
        const btPersistentManifold* manifold;  // valid until the report
        bool isSensor;
    };

    int RecordIndexOf(const btPersistentManifold* manifold) const;
    void UpdateRecord(btPersistentManifold* manifold, const ManifoldBodies& bodies);
    void Release(int index);

    ke::vector<ManifoldRecord> records;
    ke::vector<int> freeRecords;
    ke::vector<AddedContact> added;
    ke::vector<SubShapeContact> removed;
};

// The world's dispatcher: tells the tracker which manifolds the narrow phase processed and which
// it releases.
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
