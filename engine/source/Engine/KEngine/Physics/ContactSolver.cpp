/*
 * Shortens Bullet's friction pool between setup and the iterations, then completes it again before
 * the results are written back. Setup lets Bullet build every row, packs the useful ones together
 * and points the contacts that lost theirs just past the end; the finish step puts zeroed rows
 * there for Bullet to read. zeroRowsAt and rowsPerContact carry this between the two, so they must
 * run as a pair for each group.
 */
#include "KEngine/Physics/ContactSolver.h"

#include <string.h>

btScalar ContactSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                     btPersistentManifold** manifolds, int numManifolds,
                                                     btTypedConstraint** constraints, int numConstraints,
                                                     const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    DropFrictionlessRows(info);
    return result;
}

void ContactSolver::DropFrictionlessRows(const btContactSolverInfo& info)
{
    zeroRowsAt = -1;
    lastDroppedRows = 0;
    // Interleaved solving reads a contact's rows during the iterations, and a random order is
    // drawn over the full pool.
    if (info.m_solverMode & (SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS | SOLVER_RANDMIZE_ORDER))
        return;
    btConstraintArray& rows = m_tmpSolverContactFrictionConstraintPool;
    btConstraintArray& contacts = m_tmpSolverContactConstraintPool;
    const int rowCount = rows.size();
    for (int i = 0; i < rowCount; ++i)
    {
        // The order is rewritten below as 0, 1, 2 and so on, so a pool in any other order is left
        // alone rather than lose it.
        if (m_orderFrictionConstraintPool[i] != i)
            return;
    }
    rowsPerContact = (info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) ? 2 : 1;

    // Marks the dropped rows with -1 in newRowIndex.
    newRowIndex.resize(rowCount);
    for (int i = 0; i < rowCount; ++i)
        newRowIndex[i] = 0;
    bool dropsAny = false;
    for (int c = 0; c < contacts.size(); ++c)
    {
        const int first = contacts[c].m_frictionIndex;
        if (first < 0 || first + rowsPerContact > rowCount)
            continue;
        bool frictionless = true;
        // The row's own m_frictionIndex must lead back to contact c, so a contact cannot drop rows
        // that belong to another.
        for (int k = 0; k < rowsPerContact; ++k)
            frictionless = frictionless && rows[first + k].m_friction == btScalar(0) && rows[first + k].m_frictionIndex == c;
        if (!frictionless)
            continue;
        for (int k = 0; k < rowsPerContact; ++k)
            newRowIndex[first + k] = -1;
        dropsAny = true;
    }
    if (!dropsAny)
        return;

    // With two rows per contact and only the middle one of three contacts frictionless,
    // newRowIndex goes from 0 0 -1 -1 0 0 to 0 1 -1 -1 2 3 and kept ends at 4. The middle contact
    // then points at row 4, and the last moves from 4 to 2.
    int kept = 0;
    for (int i = 0; i < rowCount; ++i)
    {
        if (newRowIndex[i] < 0)
            continue;
        if (kept != i)
            rows[kept] = rows[i];
        newRowIndex[i] = kept++;
    }
    lastDroppedRows = rowCount - kept;
    rows.resize(kept);
    m_orderFrictionConstraintPool.resize(kept);
    for (int i = 0; i < kept; ++i)
        m_orderFrictionConstraintPool[i] = i;
    zeroRowsAt = kept;
    for (int c = 0; c < contacts.size(); ++c)
    {
        int& first = contacts[c].m_frictionIndex;
        // The contacts still hold old indices here, so the range is checked against the old
        // rowCount, not the new size.
        if (first >= 0 && first + rowsPerContact <= rowCount)
            first = newRowIndex[first] >= 0 ? newRowIndex[first] : zeroRowsAt;
    }
}

btScalar ContactSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info)
{
    if (zeroRowsAt >= 0)
    {
        btConstraintArray& rows = m_tmpSolverContactFrictionConstraintPool;
        btAssert(rows.size() == zeroRowsAt);
        // One set of zero rows serves every contact that lost its own, since they all point at
        // zeroRowsAt.
        for (int k = 0; k < rowsPerContact; ++k)
            memset(static_cast<void*>(&rows.expandNonInitializing()), 0, sizeof(btSolverConstraint));
        zeroRowsAt = -1;
    }
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}
