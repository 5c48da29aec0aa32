/*
 * Stores a YAML tree as numbered nodes in blocks, with the texts in an append-only arena that
 * nodes refer to by 32-bit handles. A node knows its last child and its next sibling; the last
 * sibling's next leads back to the first, so siblings form a ring and no parent link exists.
 * Writers take a node from NewNode, hang it in with LinkLast and pass texts through Store; readers
 * follow the ring and get texts back through Load. Small caches remember positions and counts for
 * a few parents, so code that unlinks or frees nodes has to forget them.
 */
#include "kyaml/Tree.h"

#include "kyaml/Error.h"
#include "kyaml/NodeRef.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace kyaml
{
    namespace
    {
        // A text handle holds the chunk number in its upper 16 bits and the byte offset in its
        // lower 16: 0x00020010 is byte 16 of chunk 2. The limits on chunk size and chunk count
        // both follow from this split, so they change together.
        constexpr uint32_t CHUNK_OFFSET_BITS = 16;
        constexpr uint32_t MAX_CHUNK = 1u << CHUNK_OFFSET_BITS;  // bytes in a shared chunk
        constexpr uint32_t MAX_CHUNKS = 1u << 16;
        constexpr uint32_t FIRST_CHUNK = 256;
        // Has to stay at or below MAX_CHUNK: texts up to this size, length prefix included, go
        // into shared chunks, whose offsets must fit in 16 bits.
        constexpr size_t BIG_TEXT = 4096;     // longer texts get a chunk of their own
        constexpr size_t DEDUP_TEXT = 15;     // texts up to this length are deduplicated
        constexpr size_t DEDUP_SLOTS = 4096;  // power of two
        constexpr uint32_t FIRST_BLOCK = 16;  // nodes in a new tree's first block

        // Counts the bytes WriteVarint writes for n, seven bits to a byte: 127 takes one, 128
        // takes two. Store sets room aside by this number, so the two must agree.
        size_t VarintSize(size_t n)
        {
            size_t bytes = 1;
            while (n >= 0x80)
            {
                n >>= 7;
                ++bytes;
            }
            return bytes;
        }

        // Writes the lowest seven bits first and sets the high bit on each byte but the last, the
        // form Load reads back: 300 becomes 0xAC 0x02. Returns the position after the length,
        // where the text goes.
        char* WriteVarint(char* p, size_t n)
        {
            while (n >= 0x80)
            {
                *p++ = char(uint8_t(n) | 0x80);
                n >>= 7;
            }
            *p++ = char(n);
            return p;
        }

        size_t HashText(std::string_view text)
        {
            uint64_t h = 0xcbf29ce484222325ull;
            for (char c : text)
                h = (h ^ uint8_t(c)) * 0x100000001b3ull;
            // Store picks a slot by the low bits only, so higher bits are mixed into them.
            return size_t(h ^ (h >> 29));
        }
    }

    Tree::Tree() { Clear(); }

    Tree::~Tree() = default;

    Tree::Tree(const Tree& other) { CopyFrom(other); }

    Tree& Tree::operator=(const Tree& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    Tree::Tree(Tree&& other) noexcept { *this = std::move(other); }

    Tree& Tree::operator=(Tree&& other) noexcept
    {
        if (this == &other)
            return *this;
        // The chunks change owner but not address, so text views taken from other stay good and
        // now depend on this tree.
        m_blocks = std::move(other.m_blocks);
        m_arena = std::move(other.m_arena);
        m_decor = std::move(other.m_decor);
        m_allocated = other.m_allocated;
        m_freeHead = other.m_freeHead;
        m_freeCount = other.m_freeCount;
        // The caches still describe the nodes this tree held before.
        ForgetAllCaches();
        // Gives other a new empty root so that it can be used again.
        other.Clear();
        return *this;
    }

    // Nodes, decor and the free list are copied as they are, so an id from other names the same
    // node here. Views taken earlier from this tree dangle afterwards, because its old chunks are
    // freed.
    void Tree::CopyFrom(const Tree& other)
    {
        m_blocks = other.m_blocks;
        m_decor = other.m_decor;
        m_allocated = other.m_allocated;
        m_freeHead = other.m_freeHead;
        m_freeCount = other.m_freeCount;
        ForgetAllCaches();
        // Chunks are copied whole, so every handle stays the same.
        const Arena& src = other.m_arena;
        m_arena = Arena{};
        m_arena.chunkBytes = src.chunkBytes;
        m_arena.current = src.current;
        m_arena.used = src.used;
        m_arena.capacity = src.capacity;
        m_arena.recent = src.recent;
        m_arena.chunks.reserve(src.chunks.size());
        for (size_t i = 0; i < src.chunks.size(); ++i)
        {
            size_t size = src.chunkSizes[i];
            m_arena.chunks.emplace_back(new char[size]);
            std::memcpy(m_arena.chunks.back().get(), src.chunks[i].get(), size);
        }
        m_arena.chunkSizes = src.chunkSizes;
    }

    // Drops everything and makes the root again. The counters are reset before NewNode runs, so
    // the root gets id 0 instead of a reused or later id. Ids and text views taken before are
    // invalid afterwards.
    void Tree::Clear()
    {
        m_blocks.clear();
        m_arena = Arena{};
        m_decor.clear();
        m_allocated = 0;
        m_freeHead = NONE;
        m_freeCount = 0;
        ForgetAllCaches();
        NewNode();
    }

    NodeRef Tree::Root() { return NodeRef(this, RootId()); }

    // ---------------------------------------------------------------- nodes

    id_type Tree::NewNode()
    {
        id_type id;
        if (m_freeHead != NONE)
        {
            id = m_freeHead;
            m_freeHead = L(id).next;
            --m_freeCount;
        }
        else
        {
            id = m_allocated++;
            uint32_t block = id >> BLOCK_SHIFT;
            if (block == m_blocks.size())
            {
                m_blocks.emplace_back();
                uint32_t reserve = block == 0 ? FIRST_BLOCK : BLOCK_SIZE;
                m_blocks.back().links.reserve(reserve);
                m_blocks.back().types.reserve(reserve);
            }
            NodeBlock& b = m_blocks[block];
            // Doubles the room up to BLOCK_SIZE, in both arrays alike, because links and types of
            // a node share one index.
            if (b.links.size() == b.links.capacity())
            {
                size_t grown = std::min<size_t>(b.links.capacity() * 2, BLOCK_SIZE);
                b.links.reserve(grown);
                b.types.reserve(grown);
            }
            b.links.emplace_back();
            b.types.emplace_back();
        }
        L(id) = Links{NONE, NONE, 0, 0};
        T(id) = NOTYPE;
        return id;
    }

    // Moves type, key, value, children and decor into a new node that becomes the only child of
    // id; id keeps just its place among its own siblings. The children need no change, as they
    // hold no link to a parent: handing over last hands over the whole ring.
    id_type Tree::PushContentDown(id_type id)
    {
        id_type child = NewNode();
        // Taken after NewNode, which may move the links in memory.
        Links& from = L(id);
        L(child) = Links{NONE, from.last, from.key, from.val};
        T(child) = T(id) & ALL_BITS;
        if (!m_decor.empty())
        {
            auto it = m_decor.find(id);
            if (it != m_decor.end())
            {
                Decor moved = it->second;
                m_decor.erase(it);
                m_decor[child] = moved;
            }
        }
        from.last = NONE;
        from.key = from.val = 0;
        T(id) &= LAST_BIT;
        ForgetCaches(id);
        LinkLast(id, child);
        return child;
    }

    // Puts id and all nodes below it on the free list, which runs through their next links. The
    // caller has to take id out of its parent's ring itself, as Remove and RemoveChildren do.
    // Texts stay in the arena.
    void Tree::FreeSubtree(id_type id)
    {
        // Iterative: a worklist instead of recursion over the depth.
        std::vector<id_type> work{id};
        while (!work.empty())
        {
            id_type n = work.back();
            work.pop_back();
            // The children are collected before the links of n are overwritten; afterwards they
            // could not be found.
            for (id_type c = FirstChild(n); c != NONE; c = NextSibling(c))
                work.push_back(c);
            if (!m_decor.empty())
                m_decor.erase(n);
            ForgetCaches(n);  // the id may be reused for another node
            T(n) = FREE_BIT;
            L(n) = Links{m_freeHead, NONE, 0, 0};
            m_freeHead = n;
            ++m_freeCount;
        }
    }

    // Appends child to the ring of parent. With children A and B, B.next is A; adding C makes
    // C.next A and B.next C, and LAST_BIT passes from B to C. The child must not be in a ring
    // already.
    void Tree::LinkLast(id_type parent, id_type child)
    {
        Links& p = L(parent);
        if (p.last == NONE)
            L(child).next = child;
        else
        {
            L(child).next = L(p.last).next;
            L(p.last).next = child;
            T(p.last) &= NodeType(~LAST_BIT);
        }
        T(child) |= LAST_BIT;
        p.last = child;
        ParentCache* cache = FindCache(parent);
        // Appending shifts no position, so the cached one stays right and a known count goes up by
        // one.
        if (cache && cache->count != NONE)
            ++cache->count;
    }

    // Walks to the last sibling, then scans the allocated nodes for the one whose last is that
    // sibling. The cost grows with the size of the whole tree, not with the depth. The root gives
    // NONE.
    id_type Tree::FindParent(id_type id) const
    {
        if (id == RootId())
            return NONE;
        id_type lastChild = id;
        while (!(T(lastChild) & LAST_BIT))
            lastChild = L(lastChild).next;
        for (id_type p = 0; p < m_allocated; ++p)
            if (!(T(p) & FREE_BIT) && L(p).last == lastChild)
                return p;
        return NONE;
    }

    // A node counts as inside its own subtree, so copying a node into itself is caught too.
    bool Tree::InSubtree(id_type root, id_type id) const
    {
        std::vector<id_type> work{root};
        while (!work.empty())
        {
            id_type n = work.back();
            work.pop_back();
            if (n == id)
                return true;
            for (id_type c = FirstChild(n); c != NONE; c = NextSibling(c))
                work.push_back(c);
        }
        return false;
    }

    Tree::ParentCache* Tree::FindCache(id_type parent) const
    {
        for (ParentCache& cache : m_caches)
            if (cache.parent == parent)
                return &cache;
        return nullptr;
    }

    // Returns the entry for parent, made in place of the least recently used one if there was
    // none. The reference holds only until the next call, which may shift the entries. Const
    // readers such as Child write here too, so threads sharing a tree need a lock even for
    // reading.
    Tree::ParentCache& Tree::CacheFor(id_type parent) const
    {
        ParentCache* found = FindCache(parent);
        ParentCache* last = m_caches + CACHED_PARENTS - 1;
        if (!found)
        {
            found = last;
            *found = ParentCache{parent};
        }
        // Brings the entry to the front and shifts those before it back by one: with A B C and C
        // found, the order becomes C A B.
        std::rotate(m_caches, found, found + 1);
        return m_caches[0];
    }

    void Tree::ForgetCaches(id_type parent) const
    {
        if (ParentCache* cache = FindCache(parent))
            *cache = ParentCache{};
    }

    void Tree::ForgetAllCaches() const
    {
        for (ParentCache& cache : m_caches)
            cache = ParentCache{};
    }

    // -------------------------------------------------------------- reading

    NodeType Tree::Type(id_type id) const { return T(id) & ALL_BITS; }

    std::string_view Tree::Key(id_type id) const { return Load(L(id).key); }

    std::string_view Tree::Val(id_type id) const { return Load(L(id).val); }

    // The type bit decides: once it is removed, the tag or anchor reads as empty even if m_decor
    // still has an entry.
    std::string_view Tree::DecorText(id_type id, uint32_t Decor::*field, NodeType bit) const
    {
        if (m_decor.empty() || !(T(id) & bit))
            return {};
        auto it = m_decor.find(id);
        return it == m_decor.end() ? std::string_view() : Load(it->second.*field);
    }

    std::string_view Tree::KeyTag(id_type id) const { return DecorText(id, &Decor::keyTag, KEYTAG); }
    std::string_view Tree::ValTag(id_type id) const { return DecorText(id, &Decor::valTag, VALTAG); }
    std::string_view Tree::KeyAnchor(id_type id) const { return DecorText(id, &Decor::keyAnchor, KEYANCH); }
    std::string_view Tree::ValAnchor(id_type id) const { return DecorText(id, &Decor::valAnchor, VALANCH); }

    id_type Tree::FirstChild(id_type id) const
    {
        id_type last = L(id).last;
        return last == NONE ? NONE : L(last).next;
    }

    id_type Tree::LastChild(id_type id) const { return L(id).last; }

    // LAST_BIT ends the walk; following next alone would go round the ring without end.
    id_type Tree::NextSibling(id_type id) const { return (T(id) & LAST_BIT) ? NONE : L(id).next; }

    // Starts from the cached child unless that lies past pos, so a loop over rising positions
    // takes about one step per call. With child 2 cached, position 3 is one step away, while
    // position 1 is reached from the first child. Returns NONE past the end.
    id_type Tree::Child(id_type id, size_t pos) const
    {
        ParentCache& cache = CacheFor(id);
        if (cache.count != NONE && pos >= cache.count)
            return NONE;
        // A count of 0 has already returned above, so count - 1 cannot wrap.
        if (cache.count != NONE && pos == cache.count - 1)
            return LastChild(id);
        id_type c = FirstChild(id);
        size_t i = 0;
        if (cache.child != NONE && cache.pos <= pos)
        {
            c = cache.child;
            i = cache.pos;
        }
        id_type reached = NONE;
        for (; c != NONE && i < pos; ++i)
        {
            reached = c;
            c = NextSibling(c);
        }
        if (c != NONE)
        {
            cache.child = c;
            cache.pos = pos;
        }
        else
        {
            // Walked past the last child: it is at i - 1.
            cache.count = i;
            // With three children and pos 5, i is 3 here: the count is now 3, and the last child
            // reached is cached at position 2.
            if (reached != NONE)
            {
                cache.child = reached;
                cache.pos = i - 1;
            }
        }
        return c;
    }

    // Returns the first match in order, so the earlier of two duplicate keys wins. The KEY bit is
    // tested because a child without a key reads as having an empty one and would match an empty
    // search key.
    id_type Tree::FindChild(id_type id, std::string_view key) const
    {
        for (id_type c = FirstChild(id); c != NONE; c = NextSibling(c))
            if ((T(c) & KEY) && Load(L(c).key) == key)
                return c;
        return NONE;
    }

    size_t Tree::NumChildren(id_type id) const
    {
        ParentCache& cache = CacheFor(id);
        if (cache.count != NONE)
            return cache.count;
        // Counting goes on from the cached child: at position 2 with two siblings after it, n
        // starts at 2 and the loop adds 3, giving 5.
        size_t n = cache.child != NONE ? cache.pos : 0;
        for (id_type c = cache.child != NONE ? cache.child : FirstChild(id); c != NONE; c = NextSibling(c))
            ++n;
        cache.count = n;
        return n;
    }

    size_t Tree::SubtreeSize(id_type id) const
    {
        size_t count = 0;
        std::vector<id_type> work{id};
        while (!work.empty())
        {
            id_type n = work.back();
            work.pop_back();
            ++count;
            for (id_type c = FirstChild(n); c != NONE; c = NextSibling(c))
                work.push_back(c);
        }
        return count;
    }

    size_t Tree::ChildPos(id_type parent, id_type child) const
    {
        size_t pos = 0;
        for (id_type c = FirstChild(parent); c != NONE; c = NextSibling(c), ++pos)
            if (c == child)
                return pos;
        return NONE;
    }

    // -------------------------------------------------------------- writing

    void Tree::SetType(id_type id, NodeType type)
    {
        T(id) = NodeType((T(id) & LAST_BIT) | (type & ALL_BITS));
    }

    void Tree::AddType(id_type id, NodeType bits) { T(id) |= NodeType(bits & ALL_BITS); }

    void Tree::RemoveType(id_type id, NodeType bits) { T(id) &= NodeType(~(bits & ALL_BITS)); }

    // Clears KEY_STR, so the mark of an earlier SetKeyString does not carry over to the new text.
    // The old text stays in the arena.
    void Tree::SetKey(id_type id, std::string_view text)
    {
        L(id).key = Store(text);
        T(id) = NodeType((T(id) | KEY) & ~KEY_STR);
    }

    void Tree::SetVal(id_type id, std::string_view text)
    {
        L(id).val = Store(text);
        T(id) = NodeType((T(id) | VAL) & ~VAL_STR);
    }

    void Tree::SetKeyString(id_type id, std::string_view text)
    {
        L(id).key = Store(text);
        T(id) |= KEY | KEY_STR;
    }

    void Tree::SetValString(id_type id, std::string_view text)
    {
        L(id).val = Store(text);
        T(id) |= VAL | VAL_STR;
    }

    // The bit is set even for an empty text, so the type can still show that a tag or anchor is
    // present.
    void Tree::SetDecor(id_type id, uint32_t Decor::*field, NodeType bit, std::string_view text)
    {
        m_decor[id].*field = Store(text);
        T(id) |= bit;
    }

    void Tree::SetKeyTag(id_type id, std::string_view text) { SetDecor(id, &Decor::keyTag, KEYTAG, text); }
    void Tree::SetValTag(id_type id, std::string_view text) { SetDecor(id, &Decor::valTag, VALTAG, text); }
    void Tree::SetKeyAnchor(id_type id, std::string_view text) { SetDecor(id, &Decor::keyAnchor, KEYANCH, text); }
    void Tree::SetValAnchor(id_type id, std::string_view text) { SetDecor(id, &Decor::valAnchor, VALANCH, text); }

    id_type Tree::AppendChild(id_type parent)
    {
        id_type child = NewNode();
        LinkLast(parent, child);
        return child;
    }

    id_type Tree::AppendChild(id_type parent, std::string_view key)
    {
        id_type child = AppendChild(parent);
        SetKey(child, key);
        return child;
    }

    void Tree::RemoveChildren(id_type id)
    {
        for (id_type c = FirstChild(id); c != NONE;)
        {
            // Read before the free, which turns the next link of c into a free-list link.
            id_type next = NextSibling(c);
            FreeSubtree(c);
            c = next;
        }
        L(id).last = NONE;
        ForgetCaches(id);
    }

    // The root cannot be unlinked, so removing it only empties it and its id stays valid. Any
    // other node leaves its parent's ring before it is freed, because FreeSubtree overwrites the
    // next link that the unlinking needs.
    void Tree::Remove(id_type id)
    {
        if (id == RootId())
        {
            RemoveChildren(id);
            L(id) = Links{NONE, NONE, 0, 0};
            T(id) = NOTYPE;
            if (!m_decor.empty())
                m_decor.erase(id);
            return;
        }
        id_type parent = FindParent(id);
        assert(parent != NONE);
        Links& p = L(parent);
        // A node whose next is itself is an only child.
        if (L(id).next == id)
            p.last = NONE;
        else
        {
            // Links run one way, so the predecessor is found by going round the ring.
            id_type pred = id;
            while (L(pred).next != id)
                pred = L(pred).next;
            L(pred).next = L(id).next;
            if (p.last == id)
            {
                p.last = pred;
                T(pred) |= LAST_BIT;
            }
        }
        ForgetCaches(parent);
        FreeSubtree(id);
    }

    id_type Tree::DuplicateSubtree(const Tree& src, id_type srcId, id_type dstParent)
    {
        if (&src == this && InSubtree(srcId, dstParent))
        {
            // The copy would read nodes it is writing: copy a snapshot.
            Tree snapshot;
            snapshot.CopyNodes(*this, srcId, RootId());
            // The snapshot is another tree, so this call takes the plain path below.
            return DuplicateSubtree(snapshot, RootId(), dstParent);
        }
        id_type dst = AppendChild(dstParent);
        CopyNodes(src, srcId, dst);
        return dst;
    }

    void Tree::CopyNodeOver(const Tree& src, id_type srcId, id_type dst)
    {
        if (&src == this && InSubtree(srcId, dst))
        {
            Tree snapshot;
            snapshot.CopyNodes(*this, srcId, RootId());
            CopyNodeOver(snapshot, RootId(), dst);
            return;
        }
        RemoveChildren(dst);
        CopyNodes(src, srcId, dst);
    }

    // Fills dst and builds the nodes below it from a worklist of source and target pairs. Children
    // are appended, so dst must have none for the result to match the source. SetType leaves the
    // LAST_BIT of dst alone, so dst keeps its place among its siblings.
    void Tree::CopyNodes(const Tree& src, id_type srcId, id_type dst)
    {
        std::vector<std::pair<id_type, id_type>> work{{srcId, dst}};
        while (!work.empty())
        {
            auto [s, d] = work.back();
            work.pop_back();
            SetType(d, src.Type(s));
            L(d).key = StoreFrom(src, src.L(s).key);
            L(d).val = StoreFrom(src, src.L(s).val);
            if (!src.m_decor.empty())
            {
                auto it = src.m_decor.find(s);
                if (it != src.m_decor.end())
                {
                    Decor copy{StoreFrom(src, it->second.keyTag), StoreFrom(src, it->second.valTag),
                               StoreFrom(src, it->second.keyAnchor), StoreFrom(src, it->second.valAnchor)};
                    m_decor[d] = copy;
                }
            }
            else if (!m_decor.empty())
                m_decor.erase(d);
            // Children are created in order; their contents are filled later.
            size_t firstNew = work.size();
            for (id_type c = src.FirstChild(s); c != NONE; c = src.NextSibling(c))
                work.emplace_back(c, AppendChild(d));
            // Work is taken from the back, so the reversal puts the first child next and texts
            // enter the arena in document order.
            std::reverse(work.begin() + firstNew, work.end());
        }
    }

    // The view points into the arena and ends with it, for instance at Clear. A text that could
    // not be stored comes back empty.
    std::string_view Tree::CopyText(std::string_view text) { return Load(Store(text)); }

    // Node memory is counted by reserved room, not by nodes in use. The figure for m_decor is an
    // estimate that adds two pointers per entry.
    MemoryStats Tree::Memory() const
    {
        MemoryStats stats;
        for (const NodeBlock& b : m_blocks)
            stats.nodeBytes += b.links.capacity() * sizeof(Links) + b.types.capacity() * sizeof(NodeType);
        stats.nodeBytes += m_blocks.capacity() * sizeof(NodeBlock);
        stats.textBytes = m_arena.chunkBytes + m_arena.chunks.capacity() * sizeof(m_arena.chunks[0]);
        stats.indexBytes = m_arena.recent.capacity() * sizeof(uint32_t) +
                           m_decor.size() * (sizeof(Decor) + sizeof(id_type) + 2 * sizeof(void*));
        return stats;
    }

    // ---------------------------------------------------------------- arena

    std::string_view Tree::Load(uint32_t handle) const
    {
        if (handle == 0)
            return {};
        const char* p = m_arena.chunks[handle >> CHUNK_OFFSET_BITS].get() + (handle & (MAX_CHUNK - 1));
        size_t len = 0;
        for (unsigned shift = 0;; shift += 7)
        {
            uint8_t byte = uint8_t(*p++);
            len |= size_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        return {p, len};
    }

    // A handle has meaning only in its own arena, so a text from another tree is stored anew; 0 is
    // the empty text in every tree.
    uint32_t Tree::StoreFrom(const Tree& src, uint32_t handle)
    {
        if (&src == this || handle == 0)
            return handle;  // texts never move or change: share them
        return Store(src.Load(handle));
    }

    // Returns the handle of a stored copy, or 0 for an empty text and, after reporting, when the
    // chunks run out. Stored bytes are not moved or overwritten by later calls, so text may itself
    // be a view into this tree.
    uint32_t Tree::Store(std::string_view text)
    {
        if (text.empty())
            return 0;
        Arena& a = m_arena;
        uint32_t* slot = nullptr;
        if (text.size() <= DEDUP_TEXT)
        {
            if (a.recent.empty())
                a.recent.assign(DEDUP_SLOTS, 0);
            // A hash has one slot, where a newer text replaces an older one. The comparison tells
            // apart texts that share a slot; a replaced text is merely stored again when it next
            // comes.
            slot = &a.recent[HashText(text) & (DEDUP_SLOTS - 1)];
            if (*slot != 0 && Load(*slot) == text)
                return *slot;
        }
        if (a.chunks.empty())
        {
            // Chunk 0 is a placeholder so that handle 0 can mean the empty text.
            a.chunks.emplace_back(new char[1]{0});
            a.chunkSizes.push_back(1);
            a.chunkBytes = 1;
        }
        size_t need = VarintSize(text.size()) + text.size();
        uint32_t chunk, offset;
        if (need > BIG_TEXT)
        {
            // The current shared chunk is left alone, so later short texts go on filling it.
            chunk = uint32_t(a.chunks.size());
            offset = 0;
            if (chunk >= MAX_CHUNKS)
            {
                ReportError("kyaml: the tree's text storage is full");
                return 0;
            }
            a.chunks.emplace_back(new char[need]);
            a.chunkSizes.push_back(uint32_t(need));
            a.chunkBytes += need;
        }
        else
        {
            if (a.current == NONE || a.used + need > a.capacity)
            {
                chunk = uint32_t(a.chunks.size());
                if (chunk >= MAX_CHUNKS)
                {
                    ReportError("kyaml: the tree's text storage is full");
                    return 0;
                }
                // Chunks grow from small (small trees stay small); a new one
                // always has room for the text at hand.
                uint32_t grown = a.capacity == 0 ? FIRST_CHUNK : std::min(a.capacity * 2, MAX_CHUNK);
                // A first text that needs 302 bytes gets a chunk of 302 instead of 256, and the
                // next chunk is then 604.
                uint32_t size = std::max(grown, uint32_t(need));
                a.chunks.emplace_back(new char[size]);
                a.chunkSizes.push_back(size);
                a.chunkBytes += size;
                a.current = chunk;
                a.capacity = size;
                a.used = 0;
            }
            chunk = a.current;
            offset = a.used;
            a.used += uint32_t(need);
        }
        char* p = a.chunks[chunk].get() + offset;
        p = WriteVarint(p, text.size());
        std::memcpy(p, text.data(), text.size());
        // The offset is below MAX_CHUNK, so the two halves do not overlap; the chunk is at least
        // 1, so the handle is not 0.
        uint32_t handle = chunk << CHUNK_OFFSET_BITS | offset;
        if (slot)
            *slot = handle;
        return handle;
    }
}
