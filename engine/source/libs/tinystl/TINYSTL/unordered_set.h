/*
 * Stores unique keys in individually allocated nodes and answers membership through the
 * unordered_hash_* helpers. insert and emplace share insert_node, which hashes the key once,
 * returns the existing node on a match, and otherwise links a new one and checks for growth.
 * Erasing by key is a find followed by an erase by iterator. Each operation that adds or removes
 * nodes also updates the separate element count.
 */
#pragma once
// Chained hash set over one shared node list; the same table rules as
// unordered_map. Elements cannot be changed in place.

#include <TINYSTL/allocator.h>
#include <TINYSTL/buffer.h>
#include <TINYSTL/hash.h>
#include <TINYSTL/hash_base.h>
#include <TINYSTL/hash_table.h>
#include <TINYSTL/pair.h>

#include <cstddef>

namespace tinystl
{
    // The void value type leaves a node with just its key. Both iterator names are one type over
    // const nodes, because editing a key in place would leave it in the bucket of its old hash.
    template<typename Key, typename Alloc = allocator>
    class unordered_set
    {
    public:
        using value_type = Key;
        using node_type = unordered_hash_node<Key, void>;
        using iterator = unordered_hash_iterator<const node_type>;
        using const_iterator = iterator;

        unordered_set();
        unordered_set(const unordered_set& other);
        unordered_set(unordered_set&& other);
        ~unordered_set();

        unordered_set& operator=(const unordered_set& other);
        unordered_set& operator=(unordered_set&& other);

        iterator begin() const;
        iterator end() const;

        bool empty() const;
        size_t size() const;

        iterator find(const Key& key) const;

        pair<iterator, bool> insert(const Key& key);
        // Moves the key in only when it is absent.
        pair<iterator, bool> emplace(Key&& key);

        void erase(iterator where);
        // Returns the number of keys removed, which is 0 or 1 because keys are unique.
        size_t erase(const Key& key);
        void clear();

        void rehash(size_t nslots);
        void swap(unordered_set& other);

    private:
        // K is a const reference when called from insert and a plain Key when called from emplace.
        template<typename K>
        pair<iterator, bool> insert_node(K&& key);

        using pointer = node_type*;

        // Must equal the number of linked nodes, as the growth check in rehash relies on it.
        size_t m_size;
        buffer<pointer, Alloc> m_buckets;
    };

    template<typename Key, typename Alloc>
    inline unordered_set<Key, Alloc>::unordered_set()
        : m_size(0)
    {
        // The slot array is allocated by the first insert.
        buffer_init(&m_buckets);
    }

    template<typename Key, typename Alloc>
    inline unordered_set<Key, Alloc>::unordered_set(const unordered_set& other)
        : m_size(other.m_size)
    {
        // The helper fills a slot array that has not been through buffer_init, giving this set
        // nodes of its own.
        unordered_hash_copy(&m_buckets, &other.m_buckets);
    }

    template<typename Key, typename Alloc>
    inline unordered_set<Key, Alloc>::unordered_set(unordered_set&& other)
        : m_size(other.m_size)
    {
        buffer_move(&m_buckets, &other.m_buckets);
        // The nodes now belong to this set, so the source's count must drop to match.
        other.m_size = 0;
    }

    template<typename Key, typename Alloc>
    inline unordered_set<Key, Alloc>::~unordered_set()
    {
        // Order matters: the slots lead to the nodes, so they are released last.
        unordered_hash_delete_nodes(&m_buckets);
        buffer_destroy(&m_buckets);
    }

    template<typename Key, typename Alloc>
    inline unordered_set<Key, Alloc>& unordered_set<Key, Alloc>::operator=(const unordered_set& other)
    {
        // Copying into a temporary first means this set is untouched until the swap, and
        // self-assignment works.
        unordered_set(other).swap(*this);
        return *this;
    }

    template<typename Key, typename Alloc>
    inline unordered_set<Key, Alloc>& unordered_set<Key, Alloc>::operator=(unordered_set&& other)
    {
        // The old elements are destroyed with the temporary at the end of this statement, not left
        // behind in other.
        unordered_set(static_cast<unordered_set&&>(other)).swap(*this);
        return *this;
    }

    template<typename Key, typename Alloc>
    inline typename unordered_set<Key, Alloc>::iterator unordered_set<Key, Alloc>::begin() const
    {
        // A set that has had no insert may own no slots, so slot 0 can be read only after this
        // test.
        return iterator(m_buckets.first == m_buckets.last ? nullptr : m_buckets.first[0]);
    }

    template<typename Key, typename Alloc>
    inline typename unordered_set<Key, Alloc>::iterator unordered_set<Key, Alloc>::end() const
    {
        return iterator(nullptr);
    }

    template<typename Key, typename Alloc>
    inline bool unordered_set<Key, Alloc>::empty() const
    {
        return m_size == 0;
    }

    template<typename Key, typename Alloc>
    inline size_t unordered_set<Key, Alloc>::size() const
    {
        return m_size;
    }

    template<typename Key, typename Alloc>
    inline typename unordered_set<Key, Alloc>::iterator unordered_set<Key, Alloc>::find(const Key& key) const
    {
        return iterator(unordered_hash_find(key, m_buckets.first, unordered_hash_slot_count(&m_buckets)));
    }

    template<typename Key, typename Alloc>
    template<typename K>
    inline pair<typename unordered_set<Key, Alloc>::iterator, bool> unordered_set<Key, Alloc>::insert_node(K&& key)
    {
        // A new or moved-from set may have no slots, and the steps below need them.
        unordered_hash_ensure_slots(&m_buckets);

        // Taken while key is still intact. The link further down uses this saved hash, because
        // emplace may have moved the key into the node by then.
        const size_t hash = unordered_hash_of(key);
        pointer found = unordered_hash_find_hashed(key, hash, m_buckets.first, unordered_hash_slot_count(&m_buckets));
        if (found)
            return pair<iterator, bool>(iterator(found), false);

        // The cast restores the caller's value category: a key from insert is copied, one from
        // emplace is moved.
        pointer node = unordered_hash_new_node<node_type, Alloc>(static_cast<K&&>(key));
        unordered_hash_link(node, hash, &m_buckets);
        ++m_size;

        // Passing the current slot count asks for no particular size and leaves the decision to
        // the load check, which needs the count raised above.
        rehash(unordered_hash_slot_count(&m_buckets));
        return pair<iterator, bool>(iterator(node), true);
    }

    template<typename Key, typename Alloc>
    inline pair<typename unordered_set<Key, Alloc>::iterator, bool> unordered_set<Key, Alloc>::insert(const Key& key)
    {
        return insert_node(key);
    }

    template<typename Key, typename Alloc>
    inline pair<typename unordered_set<Key, Alloc>::iterator, bool> unordered_set<Key, Alloc>::emplace(Key&& key)
    {
        return insert_node(static_cast<Key&&>(key));
    }

    template<typename Key, typename Alloc>
    inline void unordered_set<Key, Alloc>::erase(iterator where)
    {
        // The iterator exposes const nodes, but the set owns them and may modify them. where must
        // not be end(), whose node is null.
        pointer node = const_cast<pointer>(where.node);
        // Unlinking reads the node's key or links, so it has to precede the deletion.
        unordered_hash_unlink(node, &m_buckets);
        unordered_hash_delete_node<node_type, Alloc>(node);
        --m_size;
    }

    template<typename Key, typename Alloc>
    inline size_t unordered_set<Key, Alloc>::erase(const Key& key)
    {
        iterator found = find(key);
        if (!found.node)
            return 0;
        // Picks the iterator overload, which also lowers the count. key is no longer needed here,
        // so it may refer to the element being removed.
        erase(found);
        return 1;
    }

    template<typename Key, typename Alloc>
    inline void unordered_set<Key, Alloc>::clear()
    {
        // Nodes go first, while the slots can still lead to them; then the table returns to its
        // starting size.
        unordered_hash_delete_nodes(&m_buckets);
        unordered_hash_reset_slots(&m_buckets, unordered_hash_initial_buckets);
        m_size = 0;
    }

    template<typename Key, typename Alloc>
    inline void unordered_set<Key, Alloc>::rehash(size_t nslots)
    {
        unordered_hash_grow(&m_buckets, m_size, nslots);
    }

    template<typename Key, typename Alloc>
    inline void unordered_set<Key, Alloc>::swap(unordered_set& other)
    {
        // No node is copied or moved, so iterators stay with their elements and follow them into
        // the other set.
        const size_t size = m_size;
        m_size = other.m_size;
        other.m_size = size;
        buffer_swap(&m_buckets, &other.m_buckets);
    }
}
