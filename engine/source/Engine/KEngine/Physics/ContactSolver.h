#pragma once
// Bullet's sequential-impulse solver without the friction rows that can apply nothing. The rows
// of a contact point whose combined friction is 0 (any point on a frictionless body, such as a
// zombie's) have limits of 0 in every iteration, so solving them changes no velocity; in a
// frictionless crowd they are two thirds of all rows. Setup keeps the rows that have friction, and
// the contacts whose rows it dropped write back lateral impulses of 0, as those rows would have.
// The bodies move exactly as with Bullet's own solver.

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

class ContactSolver : public btSequentialImpulseConstraintSolver
{
public:
    // The friction rows the last solved group went without.
    int LastDroppedRowCount() const { return lastDroppedRows; }

protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                          int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) override;

private:
    // Drops the rows of contacts whose every friction row has zero friction, keeping the order of
    // the rest; those contacts point at the zero rows that Finish appends.
    void DropFrictionlessRows(const btContactSolverInfo& info);

    // Where Finish appends the zero rows, or -1 when nothing was dropped.
    int zeroRowsAt = -1;
    int rowsPerContact = 1;
    int lastDroppedRows = 0;
    btAlignedObjectArray<int> newRowIndex;
};
