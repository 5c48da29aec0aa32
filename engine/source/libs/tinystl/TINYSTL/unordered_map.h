/*
 * Maps unique keys to values held in separately allocated nodes, with the table work done by the
 * unordered_hash_* helpers. Both insert and emplace end in insert_node, which makes sure slots
 * exist, searches, links a new node if the key is absent, counts it and then lets the table grow.
 * Iteration starts at the node in slot 0 and ends at a null node. The entry count is kept apart
 * from the slot array, so a change to one needs the matching change to the other.
 */
#pragma once
// Chained hash map whose buckets index into one shared node list. 8 buckets at
// first and after clear(); a new entry goes at the end of its bucket's run; when
// the entry count exceeds four per slot the table is rebuilt with 8x the buckets.

#include <TINYSTL/allocator.h>
#include <TINYSTL/buffer.h>
#include <TINYSTL/hash.h>
#include <TINYSTL/hash_base.h>
#include <TINYSTL/hash_table.h>
#include <TINYSTL/pair.h>

#include <cstddef>

namespace tinystl
{
    template<typename Key, typename Value, typename Alloc = allocator>
    class unordered_map
    {
    public:
        using value_type = pair<Key, Value>;
        using node_type = unordered_hash_node<Key, Value>;
        using iterator = unordered_hash_iterator<node_type>;
        using const_iterator = unordered_hash_iterator<const node_type>;

        unordered_map();
        unordered_map(const unordered_map& other);
        unordered_map(unordered_map&& other);
        ~unordered_map();

        unordered_map& operator=(const unordered_map& other);
        unordered_map& operator=(unordered_map&& other);

        iterator begin();
        iterator end();
        const_iterator begin() const;
        const_iterator end() const;

        bool empty() const;
        size_t size() const;

        iterator find(const Key& key);
        const_iterator find(const Key& key) const;

        // The bool is true when a new entry was added. When it is false, the iterator points at
        // the entry that already had the key.
        pair<iterator, bool> insert(const pair<Key, Value>& p);
        pair<iterator, bool> emplace(pair<Key, Value>&& p);
        Value& operator[](const Key& key);

        // Returns the entry that followed the erased one.
        iterator erase(const_iterator where);
        void erase(const Key& key);
        void clear();

        void rehash(size_t nslots);
        void swap(unordered_map& other);

    private:
        // Shared body of insert and emplace. P is deduced as a reference for an lvalue pair and as
        // a plain pair for an rvalue, and that decides between copying and moving.
        template<typename P>
        pair<iterator, bool> insert_node(P&& p);

        using pointer = node_type*;

        // Number of linked nodes. rehash hands it to the growth check, so it must be right before
        // that call.
        size_t m_size;
        // Slots holding node pointers. Slot 0 doubles as the head of the whole list, which is what
        // begin() reads.
        buffer<pointer, Alloc> m_buckets;
    };

    template<typename Key, typename Value, typename Alloc>
    inline unordered_map<Key, Value, Alloc>::unordered_map()
        : m_size(0)
    {
        // The slot array is allocated by the first insert.
        buffer_init(&m_buckets);
    }

    template<typename Key, typename Value, typename Alloc>
    inline unordered_map<Key, Value, Alloc>::unordered_map(const unordered_map& other)
        : m_size(other.m_size)
    {
        // No buffer_init runs before this, so the helper has to set up m_buckets itself as well as
        // duplicate the nodes.
        unordered_hash_copy(&m_buckets, &other.m_buckets);
    }

    template<typename Key, typename Value, typename Alloc>
    inline unordered_map<Key, Value, Alloc>::unordered_map(unordered_map&& other)
        : m_size(other.m_size)
    {
        buffer_move(&m_buckets, &other.m_buckets);
        // buffer_move deals with the slot array alone. Without this reset the source would still
        // report the entries it has given away.
        other.m_size = 0;
    }

    template<typename Key, typename Value, typename Alloc>
    inline unordered_map<Key, Value, Alloc>::~unordered_map()
    {
        // The nodes are reached through the slots, so they must be deleted while the slot array
        // still exists.
        unordered_hash_delete_nodes(&m_buckets);
        buffer_destroy(&m_buckets);
    }

    template<typename Key, typename Value, typename Alloc>
    inline unordered_map<Key, Value, Alloc>& unordered_map<Key, Value, Alloc>::operator=(const unordered_map& other)
    {
        // The copy is complete before this map changes, and the old contents go away with the
        // temporary. Assigning a map to itself therefore costs a copy but keeps its entries.
        unordered_map(other).swap(*this);
        return *this;
    }

    template<typename Key, typename Value, typename Alloc>
    inline unordered_map<Key, Value, Alloc>& unordered_map<Key, Value, Alloc>::operator=(unordered_map&& other)
    {
        // The temporary takes other's table and the swap brings it here, leaving the old table to
        // be destroyed with the temporary. On a self-move the swap hands the same contents back.
        unordered_map(static_cast<unordered_map&&>(other)).swap(*this);
        return *this;
    }

    template<typename Key, typename Value, typename Alloc>
    inline typename unordered_map<Key, Value, Alloc>::iterator unordered_map<Key, Value, Alloc>::begin()
    {
        // Before the first insert there is no slot to read, so an empty slot array must give the
        // end iterator.
        return iterator(m_buckets.first == m_buckets.last ? nullptr : m_buckets.first[0]);
    }

    template<typename Key, typename Value, typename Alloc>
    inline typename unordered_map<Key, Value, Alloc>::iterator unordered_map<Key, Value, Alloc>::end()
    {
        return iterator(nullptr);
    }

    template<typename Key, typename Value, typename Alloc>
    inline typename unordered_map<Key, Value, Alloc>::const_iterator unordered_map<Key, Value, Alloc>::begin() const
    {
        return const_iterator(m_buckets.first == m_buckets.last ? nullptr : m_buckets.first[0]);
    }

    template<typename Key, typename Value, typename Alloc>
    inline typename unordered_map<Key, Value, Alloc>::const_iterator unordered_map<Key, Value, Alloc>::end() const
    {
        return const_iterator(nullptr);
    }

    template<typename Key, typename Value, typename Alloc>
    inline bool unordered_map<Key, Value, Alloc>::empty() const
    {
        return m_size == 0;
    }

    template<typename Key, typename Value, typename Alloc>
    inline size_t unordered_map<Key, Value, Alloc>::size() const
    {
        return m_size;
    }

    template<typename Key, typename Value, typename Alloc>
    inline typename unordered_map<Key, Value, Alloc>::iterator unordered_map<Key, Value, Alloc>::find(const Key& key)
    {
        // A lookup does not allocate slots, so the helper has to accept a table that has none. A
        // null result makes an iterator equal to end().
        return iterator(unordered_hash_find(key, m_buckets.first, unordered_hash_slot_count(&m_buckets)));
    }

    template<typename Key, typename Value, typename Alloc>
    inline typename unordered_map<Key, Value, Alloc>::const_iterator unordered_map<Key, Value, Alloc>::find(const Key& key) const
    {
        return const_iterator(unordered_hash_find(key, m_buckets.first, unordered_hash_slot_count(&m_buckets)));
    }

    template<typename Key, typename Value, typename Alloc>
    template<typename P>
    inline pair<typename unordered_map<Key, Value, Alloc>::iterator, bool> unordered_map<Key, Value, Alloc>::insert_node(P&& p)
    {
        // Must come first, because both the search and the link below work on the slots.
        unordered_hash_ensure_slots(&m_buckets);

        // Computed once for both search and link. It also has to be taken before the key is moved
        // into the node, since p.first may no longer hold the key afterwards.
        const size_t hash = unordered_hash_of(p.first);
        pointer found = unordered_hash_find_hashed(p.first, hash, m_buckets.first, unordered_hash_slot_count(&m_buckets));
        // A duplicate key leaves the stored value as it was and p unmoved. To overwrite a value,
        // assign through the iterator or operator[].
        if (found)
            return pair<iterator, bool>(iterator(found), false);

        pointer node;
        if constexpr (std::is_lvalue_reference_v<P>)
            node = unordered_hash_new_node<node_type, Alloc>(p.first, p.second);
        else
            node = unordered_hash_new_node<node_type, Alloc>(tinystl::move(p.first), tinystl::move(p.second));
        unordered_hash_link(node, hash, &m_buckets);
        ++m_size;

        // Runs after the count is raised, so the new entry is included. By the rule at the top of
        // the file, 32 entries fit 8 buckets and the 33rd leads to 64. The iterator below still
        // uses node, so growth must relink nodes and not replace them.
        rehash(unordered_hash_slot_count(&m_buckets));
        return pair<iterator, bool>(iterator(node), true);
    }

    template<typename Key, typename Value, typename Alloc>
    inline pair<typename unordered_map<Key, Value, Alloc>::iterator, bool> unordered_map<Key, Value, Alloc>::insert(const pair<Key, Value>& p)
    {
        return insert_node(p);
    }

    template<typename Key, typename Value, typename Alloc>
    inline pair<typename unordered_map<Key, Value, Alloc>::iterator, bool> unordered_map<Key, Value, Alloc>::emplace(pair<Key, Value>&& p)
    {
        return insert_node(static_cast<pair<Key, Value>&&>(p));
    }

    template<typename Key, typename Value, typename Alloc>
    inline Value& unordered_map<Key, Value, Alloc>::operator[](const Key& key)
    {
        // The default value is built and the key copied even when the key is already present, in
        // which case insert discards both. Value must be default constructible, and a new int
        // entry starts at 0.
        const pair<Key, Value> entry(key, Value());
        return insert(entry).first->second;
    }

    template<typename Key, typename Value, typename Alloc>
    inline typename unordered_map<Key, Value, Alloc>::iterator unordered_map<Key, Value, Alloc>::erase(const_iterator where)
    {
        pointer node = const_cast<pointer>(where.node);
        // Read before the node is deleted, since it becomes the return value. where must refer to
        // a live entry of this map, not end().
        pointer next = node->next;
        unordered_hash_unlink(node, &m_buckets);
        unordered_hash_delete_node<node_type, Alloc>(node);
        --m_size;
        return iterator(next);
    }

    template<typename Key, typename Value, typename Alloc>
    inline void unordered_map<Key, Value, Alloc>::erase(const Key& key)
    {
        // An absent key is ignored. The key is not used after this search, so it may be a
        // reference to the key inside the entry being erased.
        const_iterator found = find(key);
        if (found.node)
            erase(found);
    }

    template<typename Key, typename Value, typename Alloc>
    inline void unordered_map<Key, Value, Alloc>::clear()
    {
        // Deleting comes before the slot reset, which would otherwise lose the pointers to the
        // nodes. Iterators and references into the map are invalid afterwards.
        unordered_hash_delete_nodes(&m_buckets);
        unordered_hash_reset_slots(&m_buckets, unordered_hash_initial_buckets);
        m_size = 0;
    }

    template<typename Key, typename Value, typename Alloc>
    inline void unordered_map<Key, Value, Alloc>::rehash(size_t nslots)
    {
        unordered_hash_grow(&m_buckets, m_size, nslots);
    }

    template<typename Key, typename Value, typename Alloc>
    inline void unordered_map<Key, Value, Alloc>::swap(unordered_map& other)
    {
        // Only the counts and slot arrays change hands. Nodes stay at their addresses, so an
        // iterator keeps its entry, which now belongs to the other map.
        const size_t size = m_size;
        m_size = other.m_size;
        other.m_size = size;
        buffer_swap(&m_buckets, &other.m_buckets);
    }
}
