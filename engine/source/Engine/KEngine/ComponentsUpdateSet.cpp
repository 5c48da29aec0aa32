/*
 * Maintains the link from a member to its slot and from the slot to its position in dense, for
 * both kinds of set. TakeSlot and FreeSlot do the shared bookkeeping; the callers store the slot
 * in the member or unset it. Unused elements of indices form a free list that starts at
 * nextFreeIndex and ends at -1. A member has one slot per type, so it can be in only one set of a
 * given type at a time.
 */
#include "KEngine/ComponentsUpdateSet.h"

#include <assert.h>
#include "KEngine/Component.h"
#include "KEngine/GameObject.h"

namespace
{
    // Shared by both sets: the slot bookkeeping over any member type.
    template <class Set>
    uint32_t TakeSlot(Set& set)
    {
        // This is the position the next push will fill, so the caller must push the member right
        // after taking the slot.
        const int position = int(set.dense.size());
        if (set.nextFreeIndex == -1)
        {
            set.indices.push_back(position);
            return uint32_t(set.indices.size() - 1);
        }
        const uint32_t slot = uint32_t(set.nextFreeIndex);
        // A free element holds the next free slot, so it is read before the position overwrites
        // it.
        set.nextFreeIndex = set.indices[slot];
        set.indices[slot] = position;
        return slot;
    }

    // Frees `slot` and fills its dense position with the last member.
    template <class Set, class SlotOf>
    void FreeSlot(Set& set, uint32_t slot, SlotOf&& slotOf)
    {
        // With A, B, C in slots 0, 1, 2, removing A puts -1 in indices[0], sets nextFreeIndex to
        // 0, moves C to position 0 and sets indices[2] to 0.
        const int position = set.indices[slot];
        set.indices[slot] = set.nextFreeIndex;
        set.nextFreeIndex = int32_t(slot);
        const int last = int(set.dense.size()) - 1;
        // Skipped for the last member: slotOf would return the slot just freed, and the position
        // would overwrite its free-list link.
        if (position != last)
        {
            set.dense[size_t(position)] = set.dense[size_t(last)];
            set.indices[slotOf(set.dense[size_t(position)])] = position;
        }
        set.dense.pop_back();
    }
}

void SparseComponentsSet::Insert(Component* c)
{
    assert(c && c->sparseIndex[type] == Component::NO_SLOT);
    const uint32_t slot = TakeSlot(*this);
    dense.push_back(c);
    c->sparseIndex[type] = slot;
}

void SparseComponentsSet::Remove(Component* c)
{
    assert(Contains(c));
    const uint32_t t = type;
    FreeSlot(*this, c->sparseIndex[t], [t](Component* member) { return member->sparseIndex[t]; });
    c->sparseIndex[t] = Component::NO_SLOT;
}

int SparseComponentsSet::PositionOf(const Component* c) const
{
    return indices[c->sparseIndex[type]];
}

void SparseComponentsSet::SwapPositions(int a, int b)
{
    // Equal positions are harmless, as everything is rewritten unchanged.
    Component* first = dense[size_t(a)];
    Component* second = dense[size_t(b)];
    dense[size_t(a)] = second;
    dense[size_t(b)] = first;
    indices[second->sparseIndex[type]] = a;
    indices[first->sparseIndex[type]] = b;
}

bool SparseComponentsSet::Contains(const Component* c) const
{
    // NO_SLOT fails the size test. A free-list link can look like a valid position, so the final
    // pointer comparison decides.
    const uint32_t slot = c->sparseIndex[type];
    return slot < indices.size() && indices[slot] >= 0 && size_t(indices[slot]) < dense.size() &&
           dense[size_t(indices[slot])] == c;
}

void SparseGameObjectsSet::Insert(const tinystl::shared_ptr<GameObject>& go)
{
    if (!go)
        return;
    assert(go->sparseIndex[type] == GameObject::NO_SLOT);
    const uint32_t slot = TakeSlot(*this);
    dense.push_back(go);
    go->sparseIndex[type] = slot;
}

void SparseGameObjectsSet::Remove(const tinystl::shared_ptr<GameObject>& go)
{
    if (!go)
        return;
    assert(Contains(go.get()));
    const int32_t t = type;
    // The member may be the set's last owner: keep it alive until its slot is unset.
    const tinystl::shared_ptr<GameObject> keep = go;
    // Works through keep because go may refer to an element of dense, which FreeSlot overwrites or
    // pops.
    FreeSlot(*this, keep->sparseIndex[t], [t](const tinystl::shared_ptr<GameObject>& member) { return member->sparseIndex[t]; });
    keep->sparseIndex[t] = GameObject::NO_SLOT;
}

void SparseGameObjectsSet::Clear()
{
    // Slots are unset while the set still owns its members, since clearing dense may destroy them.
    for (const tinystl::shared_ptr<GameObject>& member : dense)
        member->sparseIndex[type] = GameObject::NO_SLOT;
    dense.clear();
    indices.clear();
    // Reset along with indices; an old head would point TakeSlot at an element that no longer
    // exists.
    nextFreeIndex = -1;
}

bool SparseGameObjectsSet::Contains(const GameObject* go) const
{
    const uint32_t slot = go->sparseIndex[type];
    return slot < indices.size() && indices[slot] >= 0 && size_t(indices[slot]) < dense.size() &&
           dense[size_t(indices[slot])].get() == go;
}
