#pragma once
// Slot-array operations shared by unordered_map and unordered_set: creating the
// buckets, linking new nodes, rebuilding, copying and freeing the node list.

#include <TINYSTL/buffer.h>
#include <TINYSTL/hash_base.h>
#include <TINYSTL/new.h>

#include <cstddef>

namespace tinystl
{
    constexpr size_t unordered_hash_initial_buckets = 8;

    template<typename Node, typename Alloc>
    inline size_t unordered_hash_slot_count(const buffer<Node*, Alloc>* slots)
    {
        return (size_t)(slots->last - slots->first);
    }

    // Empties the slot array and gives it nbuckets + 1 null slots, reusing the block when it is large enough.
    template<typename Node, typename Alloc>
    inline void unordered_hash_reset_slots(buffer<Node*, Alloc>* slots, size_t nbuckets)
    {
        buffer_clear(slots);
        buffer_resize(slots, nbuckets + 1);
    }

    // Gives a table without a slot array (new, copied from an empty one or moved from) its 8 empty buckets.
    template<typename Node, typename Alloc>
    inline void unordered_hash_ensure_slots(buffer<Node*, Alloc>* slots)
    {
        if (slots->first == slots->last)
            unordered_hash_reset_slots(slots, unordered_hash_initial_buckets);
    }

    template<typename Node, typename Alloc>
    inline void unordered_hash_link(Node* node, size_t hash, buffer<Node*, Alloc>* slots)
    {
        node->next = nullptr;
        node->prev = nullptr;
        unordered_hash_node_insert(node, hash, slots->first, unordered_hash_slot_count(slots) - 1);
    }

    template<typename Node, typename Alloc>
    inline void unordered_hash_link(Node* node, buffer<Node*, Alloc>* slots)
    {
        unordered_hash_link(node, unordered_hash_of(node->first), slots);
    }

    template<typename Node, typename Alloc, typename... Args>
    inline Node* unordered_hash_new_node(Args&&... args)
    {
        void* storage = Alloc::static_allocate(sizeof(Node));
        return new (placeholder(), storage) Node(static_cast<Args&&>(args)...);
    }

    template<typename Node, typename Alloc>
    inline void unordered_hash_delete_node(Node* node)
    {
        node->~Node();
        Alloc::static_deallocate(node, sizeof(Node));
    }

    template<typename Node, typename Alloc>
    inline void unordered_hash_delete_nodes(buffer<Node*, Alloc>* slots)
    {
        if (slots->first == slots->last)
            return;
        for (Node* it = slots->first[0]; it;)
        {
            Node* next = it->next;
            unordered_hash_delete_node<Node, Alloc>(it);
            it = next;
        }
    }

    // Rebuilds with eight times the buckets when size exceeds four entries per slot. nslots is
    // the table's current slot count; any other value (a stale or made-up count) changes nothing.
    template<typename Node, typename Alloc>
    inline void unordered_hash_grow(buffer<Node*, Alloc>* slots, size_t size, size_t nslots)
    {
        if (nslots == 0 || nslots != unordered_hash_slot_count(slots))
            return;
        if (size + 1 <= 4 * nslots)
            return;

        Node* it = slots->first[0];
        unordered_hash_reset_slots(slots, (nslots - 1) * 8);
        while (it)
        {
            Node* next = it->next;
            unordered_hash_link(it, slots);
            it = next;
        }
    }

    // Fills an empty table with copies of source's nodes, keeping its bucket count and order.
    template<typename Node, typename Alloc>
    inline void unordered_hash_copy(buffer<Node*, Alloc>* slots, const buffer<Node*, Alloc>* source)
    {
        buffer_init(slots);
        const size_t nslots = unordered_hash_slot_count(source);
        if (nslots == 0)
            return;

        unordered_hash_reset_slots(slots, nslots - 1);
        for (const Node* it = source->first[0]; it; it = it->next)
            unordered_hash_link(unordered_hash_new_node<Node, Alloc>(*it), slots);
    }

    template<typename Node, typename Alloc>
    inline void unordered_hash_unlink(Node* node, buffer<Node*, Alloc>* slots)
    {
        unordered_hash_node_erase(node, unordered_hash_of(node->first), slots->first, unordered_hash_slot_count(slots) - 1);
    }
}
