#pragma once
// Nodes, iterator and the node-linking operations shared by unordered_map and
// unordered_set.
//
// All nodes of a table form one doubly linked list ordered by bucket. The slot
// array has buckets + 1 entries: slot i points at the first node of the first
// non-empty bucket at or after i (null when there is none), and the last slot is
// always null. Bucket i is the run from slot i's node up to slot i + 1's node.

#include <TINYSTL/hash.h>
#include <TINYSTL/traits.h>

#include <cstddef>

namespace tinystl
{
    template<typename Key, typename Value>
    struct unordered_hash_node
    {
        unordered_hash_node(const Key& key, const Value& value)
            : first(key)
            , second(value)
        {
        }
        unordered_hash_node(Key&& key, Value&& value)
            : first(tinystl::move(key))
            , second(tinystl::move(value))
        {
        }

        const Key first;
        Value second;
        unordered_hash_node* next;
        unordered_hash_node* prev;
    };

    template<typename Key>
    struct unordered_hash_node<Key, void>
    {
        explicit unordered_hash_node(const Key& key)
            : first(key)
        {
        }
        explicit unordered_hash_node(Key&& key)
            : first(tinystl::move(key))
        {
        }

        const Key first;
        unordered_hash_node* next;
        unordered_hash_node* prev;
    };

    template<typename Node>
    struct unordered_hash_iterator
    {
        unordered_hash_iterator() = default;
        explicit unordered_hash_iterator(Node* n)
            : node(n)
        {
        }
        // A mutable iterator converts to the constant one.
        template<typename Other>
        unordered_hash_iterator(const unordered_hash_iterator<Other>& other)
            : node(other.node)
        {
        }

        Node* operator->() const { return node; }
        Node& operator*() const { return *node; }

        unordered_hash_iterator& operator++()
        {
            node = node->next;
            return *this;
        }

        template<typename Other>
        bool operator==(const unordered_hash_iterator<Other>& other) const
        {
            return node == other.node;
        }

        template<typename Other>
        bool operator!=(const unordered_hash_iterator<Other>& other) const
        {
            return node != other.node;
        }

        Node* node = nullptr;
    };

    // Every table hashes keys through this one call; overloads for a key type are
    // found here or in the key's own namespace.
    template<typename Key>
    inline size_t unordered_hash_of(const Key& key)
    {
        using tinystl::hash;
        return hash(key);
    }

    // The node with a key equal to key (whose hash is given), or null.
    template<typename Node, typename Key>
    inline Node* unordered_hash_find_hashed(const Key& key, size_t hash, Node* const* slots, size_t nslots)
    {
        if (nslots == 0)
            return nullptr;

        const size_t bucket = hash & (nslots - 2);
        for (Node* it = slots[bucket], *end = slots[bucket + 1]; it != end; it = it->next)
        {
            if (it->first == key)
                return it;
        }
        return nullptr;
    }

    // The node with a key equal to key, or null.
    template<typename Node, typename Key>
    inline Node* unordered_hash_find(const Key& key, Node* const* slots, size_t nslots)
    {
        if (nslots == 0)
            return nullptr;
        return unordered_hash_find_hashed(key, unordered_hash_of(key), slots, nslots);
    }

    // Links node at the end of its bucket's run; node->next and node->prev are null.
    template<typename Node>
    inline void unordered_hash_node_insert(Node* node, size_t hash, Node** slots, size_t nbuckets)
    {
        const size_t bucket = hash & (nbuckets - 1);
        Node* successor = slots[bucket + 1];
        node->next = successor;

        if (successor)
        {
            node->prev = successor->prev;
            successor->prev = node;
            if (node->prev)
                node->prev->next = node;
        }
        else
        {
            size_t k = bucket;
            while (k > 0 && !slots[k])
                --k;

            if (slots[k])
            {
                Node* tail = slots[k];
                while (tail->next)
                    tail = tail->next;
                tail->next = node;
                node->prev = tail;
            }
            else
            {
                node->prev = nullptr;
            }
        }

        for (size_t k = bucket + 1; k-- > 0;)
        {
            if (slots[k] != successor)
                break;
            slots[k] = node;
        }
    }

    // Unlinks node and repoints every slot that started at it.
    template<typename Node>
    inline void unordered_hash_node_erase(const Node* node, size_t hash, Node** slots, size_t nbuckets)
    {
        const size_t bucket = hash & (nbuckets - 1);

        for (size_t k = bucket + 1; k-- > 0;)
        {
            if (slots[k] != node)
                break;
            slots[k] = node->next;
        }

        if (node->prev)
            node->prev->next = node->next;
        if (node->next)
            node->next->prev = node->prev;
    }
}
