#pragma once
// Sparse sets of components and game objects. Members are contiguous in `dense` (the order a
// pass visits them); each member keeps its slot in element `type` of its own sparseIndex, and
// indices[slot] is its position in dense. Insert and Remove are constant time; a removal moves
// the last member into the freed position; freed slots are reused last-freed first.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Types/Vector.h"

class Component;
class GameObject;

struct SparseComponentsSet
{
    uint32_t type = 0;  // a Component::SPARSE_INDEX
    int32_t nextFreeIndex = -1;
    ke::vector<Component*> dense;  // not owned
    ke::vector<int> indices;

    void Insert(Component* c);
    // `c` must be a member.
    void Remove(Component* c);
    // Position of member `c` in dense.
    int PositionOf(const Component* c) const;
    // Exchanges the members at two positions, keeping their slots.
    void SwapPositions(int a, int b);
    bool Contains(const Component* c) const;
};

struct SparseGameObjectsSet
{
    int32_t type = 0;  // element of GameObject::sparseIndex
    int32_t nextFreeIndex = -1;
    ke::vector<tinystl::shared_ptr<GameObject>> dense;  // shares ownership
    ke::vector<int> indices;

    // An empty pointer is ignored by both.
    void Insert(const tinystl::shared_ptr<GameObject>& go);
    void Remove(const tinystl::shared_ptr<GameObject>& go);
    // Unsets every member's slot and drops them all.
    void Clear();
    bool Contains(const GameObject* go) const;
};
