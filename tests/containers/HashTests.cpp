/*
 * Checks the tinystl hash function and the hash map and set built on it: hash values, iteration
 * order, rebuild points, lookup, and the balance of blocks and element lifetimes. Keys that carry
 * their own hash make bucket positions predictable, so the iteration order reveals where an entry
 * was linked. Block sizes logged by CountingAllocator tell slot arrays from nodes and so show when
 * a table rebuilds. The counters are static and shared between tests, so a test that reads them
 * resets them first, and checks them for zero only after an inner scope has destroyed its
 * containers.
 */
#include "ContainerFixtures.h"
#include "TestSupport.h"

#include "KEngine/Types/SharedPtr.h"
#include "KEngine/Types/SharedPtrHash.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/UnorderedSet.h"
#include "KEngine/Types/WString.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using containers_test::CountingAllocator;
using containers_test::Tracked;

namespace keys_test
{
    // A key whose hash is chosen by the test, so that its bucket is known.
    struct Placed
    {
        // Becomes the hash unchanged, so the bucket is this value modulo the bucket count: 35
        // lands in bucket 3 of 8, but in bucket 35 of 64.
        size_t hashValue;
        int id;

        // Ignores hashValue, so two keys can compare equal and still belong to different buckets.
        bool operator==(const Placed& other) const { return id == other.id; }
    };

    // Has to stay in the namespace of Placed: the map's templates come from headers included
    // earlier and can find this overload only by argument-dependent lookup. Without it the chosen
    // buckets would not apply.
    inline size_t hash(const Placed& key)
    {
        return key.hashValue;
    }
}

namespace
{
    using keys_test::Placed;
    using PlacedMap = tinystl::unordered_map<Placed, int, CountingAllocator>;
    using IntMap = tinystl::unordered_map<int, int, CountingAllocator>;
    using IntSet = tinystl::unordered_set<int, CountingAllocator>;

    template<typename Map>
    std::vector<int> Ids(const Map& map)
    {
        std::vector<int> ids;
        for (auto it = map.begin(); it != map.end(); ++it)
            ids.push_back(it->first.id);
        return ids;
    }

    // Sizes of the slot arrays allocated since the last reset: the blocks that are not nodes.
    template<typename Node>
    std::vector<size_t> SlotArrays()
    {
        std::vector<size_t> slots;
        for (size_t bytes : CountingAllocator::allocations)
        {
            // Nodes are recognised by size alone, so this works only while no slot array happens
            // to be exactly sizeof(Node) bytes long.
            if (bytes != sizeof(Node))
                slots.push_back(bytes);
        }
        return slots;
    }

    // A table holds one slot more than it has buckets; with 8-byte pointers, 8 buckets take 9 * 8
    // = 72 bytes.
    size_t SlotBytes(size_t buckets)
    {
        return (buckets + 1) * sizeof(void*);
    }

    // A lone char array has no padding, so the object's bytes and data are the same N bytes.
    template<size_t N>
    struct Bytes
    {
        char data[N];
    };

    // The generic hash of an N-byte object equals the text hash of its bytes.
    template<size_t N>
    bool ObjectHashMatchesBytes()
    {
        Bytes<N> value;
        // The first three bytes are 0xF0, 0xF7 and 0xFE, negative as signed char, and the fourth
        // wraps to 0x05. Even the one-byte case therefore exercises sign extension.
        for (size_t i = 0; i < N; ++i)
            value.data[i] = char(0xF0 + i * 7);
        return tinystl::hash(value) == tinystl::hash_string(value.data, N);
    }

    size_t HashOfText(const char* text, size_t length)
    {
        return tinystl::hash(ke::string_view(text, length));
    }
}

TEST_CASE("sdbm hash values of texts, integers and high bytes", "[containers][hash]")
{
    struct Row
    {
        std::string text;
        size_t expected;
    };
    // Each step is hash * 65599 + byte, starting from 0: "ab" gives 97 * 65599 + 98 = 6363201.
    // Bytes are signed, so 0xE9 counts as -23 and wraps to 2^64 - 23.
    const Row rows[] = {
        {"", 0},
        {"a", 97},
        {"ab", 6363201},
        {"abc", 417419622498ull},
        {"\xE9", 18446744073709551593ull},
    };
    for (const Row& row : rows)
    {
        INFO("'" << row.text << "'");
        CHECK(HashOfText(row.text.data(), row.text.size()) == row.expected);
        // A string and a view of the same text must hash alike.
        CHECK(tinystl::hash(ke::string(row.text.c_str())) == row.expected);
    }

    // Longer texts against the rule applied one byte at a time, high bytes included.
    std::string longText;
    for (int i = 0; i < 300; ++i)
    {
        // 37 is odd, so 256 consecutive steps pass through every byte value, zero included.
        // Checking after each append covers every length from 1 to 300.
        longText.push_back(char(i * 37 + 11));
        size_t reference = 0;
        for (char c : longText)
            reference = reference * 65599 + (size_t)(int64_t)(signed char)c;
        REQUIRE(HashOfText(longText.data(), longText.size()) == reference);
    }

    CHECK(ObjectHashMatchesBytes<1>());
    CHECK(ObjectHashMatchesBytes<3>());
    CHECK(ObjectHashMatchesBytes<8>());
    CHECK(ObjectHashMatchesBytes<12>());
    CHECK(ObjectHashMatchesBytes<16>());
    CHECK(ObjectHashMatchesBytes<24>());

    // An integer is hashed as its bytes in memory. On a little-endian machine the int 1 is 01 00
    // 00 00, which gives 65599 cubed; the two-byte short gives 65599.
    CHECK(tinystl::hash(1) == 282287506116799ull);
    CHECK(tinystl::hash((unsigned short)1) == 65599);

    // Two bytes, the single UTF-16 unit without a terminator: a wide string hashes its bytes, not
    // its units.
    const char16_t wide[] = {u'a'};
    CHECK(tinystl::hash(ke::wstring(u"a")) == tinystl::hash_string(reinterpret_cast<const char*>(wide), 2));
}

TEST_CASE("hash map iterates by bucket, then in insertion order", "[containers][hash]")
{
    // Texts "a" and "ab" share bucket 1, "abc" is in bucket 2; the int 1 is in bucket 7.
    ke::unordered_map<ke::string, int> texts;
    texts[ke::string("abc")] = 3;
    texts[ke::string("ab")] = 2;
    texts[ke::string("a")] = 1;
    std::vector<int> order;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        order.push_back(it->second);
    // "ab" precedes "a" because it was inserted first into their shared bucket; "abc" was inserted
    // before both but sits in a later bucket.
    CHECK(order == std::vector<int>{2, 1, 3});

    ke::unordered_map<int, int> ints;
    ints[1] = 1;
    ints[8] = 8;
    // The hash of 8 is a multiple of 8, so it lies in bucket 0, ahead of the 1 in bucket 7 that
    // was inserted earlier.
    CHECK(ints.begin()->first == 8);

    PlacedMap map;
    // Written as {hash, id}. By bucket the ids are 0: 4, 1: 2 and 6, 3: 1 and 3, 5: 7, 7: 5, which
    // is the sequence expected below.
    const Placed keys[] = {{3, 1}, {1, 2}, {3, 3}, {0, 4}, {7, 5}, {1, 6}, {5, 7}};
    for (const Placed& key : keys)
        map[key] = key.id;
    CHECK(Ids(map) == std::vector<int>{4, 2, 6, 1, 3, 7, 5});

    SECTION("erasing the only node of a bucket repoints the buckets before it")
    {
        // Hashes 0, 5 and 7 each have a single entry, so these erases empty a bucket at the front,
        // in the middle and at the end of the table.
        map.erase(Placed{0, 4});
        CHECK(Ids(map) == std::vector<int>{2, 6, 1, 3, 7, 5});
        map.erase(Placed{5, 7});
        CHECK(Ids(map) == std::vector<int>{2, 6, 1, 3, 5});
        map.erase(Placed{7, 5});
        CHECK(Ids(map) == std::vector<int>{2, 6, 1, 3});

        // Buckets 6, 0 and 2 are empty here. A new entry must be linked after the entries of lower
        // buckets and before those of higher ones, which goes wrong if a slot still refers to an
        // erased node.
        map[Placed{6, 8}] = 8;
        map[Placed{0, 9}] = 9;
        map[Placed{2, 10}] = 10;
        CHECK(Ids(map) == std::vector<int>{9, 2, 6, 10, 1, 3, 8});
        CHECK(map.find(Placed{0, 9})->second == 9);
        // Id 2 is in the map, but under hash 1. A lookup with hash 3 searches bucket 3, which
        // holds only ids 1 and 3.
        CHECK(map.find(Placed{3, 2}) == map.end());
        CHECK(map.find(Placed{2, 10})->second == 10);
        CHECK(map.find(Placed{6, 8})->second == 8);
    }
    SECTION("erase by iterator returns the following entry")
    {
        // Id 6 is the last entry of bucket 1, so the returned iterator has to cross the empty
        // bucket 2 to reach id 1 in bucket 3.
        auto next = map.erase(map.find(Placed{1, 6}));
        CHECK(next->first.id == 1);
        next = map.erase(map.find(Placed{7, 5}));
        CHECK(next == map.end());
        CHECK(map.size() == 5);
    }
    SECTION("a rebuild orders the entries by their new buckets")
    {
        // With 8 buckets, bucket 0 receives 32, 24, 16 and 8 in that order, as the keys are
        // inserted downwards.
        PlacedMap grown;
        for (int i = 35; i > 0; --i)
            grown[Placed{(size_t)i, i}] = i;
        const std::vector<int> before = Ids(grown);
        CHECK(before.front() == 32);
        CHECK(before[1] == 24);

        // The 36th entry triggers the rebuild to 64 buckets. Hashes 0 to 35 then have a bucket
        // each, so the iteration order becomes ascending.
        grown[Placed{0, 0}] = 0;
        std::vector<int> sorted;
        for (int i = 0; i <= 35; ++i)
            sorted.push_back(i);
        CHECK(Ids(grown) == sorted);
    }
}

TEST_CASE("hash tables rebuild with eight times the buckets on the 36th and 260th entry", "[containers][hash]")
{
    using MapNode = IntMap::node_type;
    using SetNode = IntSet::node_type;
    CountingAllocator::Reset();
    {
        IntMap map;
        IntSet set;
        CHECK(map.begin() == map.end());
        CHECK(map.size() == 0);

        // 35 entries are the most that 8 buckets take and 259 the most for 64, in both cases four
        // per bucket plus three.
        for (int i = 0; i < 35; ++i)
        {
            map[i] = i;
            set.insert(i);
        }
        // One array for the map and one for the set. The log also holds the nodes of both tables,
        // so filtering by the map's node size relies on set nodes being equally large.
        CHECK(SlotArrays<MapNode>() == std::vector<size_t>{SlotBytes(8), SlotBytes(8)});

        CountingAllocator::ClearLog();
        map[35] = 35;
        set.insert(35);
        CHECK(SlotArrays<MapNode>() == std::vector<size_t>{SlotBytes(64), SlotBytes(64)});

        CountingAllocator::ClearLog();
        for (int i = 36; i < 259; ++i)
        {
            map[i] = i;
            set.insert(i);
        }
        CHECK(SlotArrays<SetNode>().empty());
        // Only the map gets its 260th entry, so a single array of 512 buckets is logged and the
        // set stays at 259.
        map[259] = 259;
        CHECK(SlotArrays<MapNode>() == std::vector<size_t>{SlotBytes(512)});

        for (int i = 0; i < 260; ++i)
            REQUIRE(map.find(i)->second == i);
        CHECK(set.size() == 259);

        SECTION("clear returns to 8 buckets and keeps the slot block")
        {
            map.clear();
            CHECK(map.size() == 0);
            CHECK(map.begin() == map.end());
            CountingAllocator::ClearLog();
            for (int i = 0; i < 35; ++i)
                map[i * 8] = i;
            CHECK(SlotArrays<MapNode>().empty());
            // One block per entry, all of them nodes: the slot array is reused.
            CHECK(CountingAllocator::allocations.size() == 35);
            // The rebuild to 64 buckets fits in the block kept from the 512-bucket table.
            map[35 * 8] = 35;
            CHECK(SlotArrays<MapNode>().empty());
            for (int i = 0; i <= 35; ++i)
                REQUIRE(map.find(i * 8)->second == i);
        }
        SECTION("a copy keeps the bucket count and the order")
        {
            // Leaves keys 250 to 259. The table does not shrink on erase, so the copy below
            // allocates 512 buckets for ten entries.
            for (int i = 0; i < 250; ++i)
                map.erase(i);
            CountingAllocator::ClearLog();
            const IntMap copy(map);
            CHECK(SlotArrays<MapNode>() == std::vector<size_t>{SlotBytes(512)});
            std::vector<int> original, copied;
            for (auto it = map.begin(); it != map.end(); ++it)
                original.push_back(it->first);
            for (auto it = copy.begin(); it != copy.end(); ++it)
                copied.push_back(it->first);
            CHECK(copied == original);
            CHECK(copy.size() == 10);

            IntMap assigned;
            assigned = copy;
            CHECK(assigned.size() == 10);
            CHECK(assigned.find(255)->second == 255);
        }
    }
    // Outside the inner scope, so that the destructors of all tables have already run.
    CHECK(CountingAllocator::held == 0);
}

TEST_CASE("hash map insertion, lookup and erase of present and absent keys", "[containers][hash]")
{
    ke::unordered_map<int, int> ints;
    // Looking up an absent key with [] inserts it with a zero value.
    CHECK(ints[5] == 0);
    CHECK(ints.size() == 1);
    ints[5] = 9;
    CHECK(ints[5] == 9);

    auto inserted = ints.insert(tinystl::pair<int, int>(5, 1));
    // Inserting a present key leaves the stored 9 alone and returns an iterator to it.
    CHECK_FALSE(inserted.second);
    CHECK(inserted.first->second == 9);
    inserted = ints.emplace(tinystl::pair<int, int>(6, 1));
    CHECK(inserted.second);
    CHECK(inserted.first->first == 6);

    // Erasing an absent key changes nothing.
    ints.erase(42);
    CHECK(ints.size() == 2);
    ints.erase(5);
    CHECK(ints.find(5) == ints.end());
    CHECK(ints.size() == 1);

    const ke::unordered_map<int, int>& constInts = ints;
    CHECK(constInts.find(6)->second == 1);

    ke::unordered_map<int, ke::shared_ptr<int>> pointers;
    // Values created by [] are value-initialised for class types too: a null pointer here, a view
    // without data below.
    CHECK(!pointers[3]);
    ke::unordered_map<ke::string_view, ke::string_view> views;
    CHECK(views[ke::string_view("key")].data() == nullptr);

    ke::unordered_map<ke::string, ke::string> texts;
    tinystl::pair<ke::string, ke::string> entry(ke::string("key"), ke::string("a value that lives on the heap"));
    CHECK(texts.emplace(std::move(entry)).second);
    // The pair was moved into the node, which leaves the source text empty.
    CHECK(entry.second.empty());
    CHECK(std::string(texts[ke::string("key")].c_str()) == "a value that lives on the heap");
}

TEST_CASE("hash set insertion, emplace and erase", "[containers][hash]")
{
    ke::unordered_set<ke::string> set;
    CHECK(set.insert(ke::string("first")).second);

    ke::string present("first");
    auto result = set.emplace(std::move(present));
    CHECK_FALSE(result.second);
    // A rejected emplace must not consume its argument: the key is looked up before anything is
    // moved.
    CHECK(std::string(present.c_str()) == "first");

    ke::string absent("a second key on the heap");
    result = set.emplace(std::move(absent));
    CHECK(result.second);
    CHECK(absent.empty());
    // Set iterators expose the element as first, like the key of a map entry.
    CHECK(std::string(result.first->first.c_str()) == "a second key on the heap");

    CHECK(set.erase(ke::string("missing")) == 0);
    CHECK(set.erase(ke::string("first")) == 1);
    CHECK(set.size() == 1);
    set.erase(set.begin());
    CHECK(set.empty());
    CHECK(set.begin() == set.end());
}

TEST_CASE("hash tables that were moved from can be used again", "[containers][hash]")
{
    CountingAllocator::Reset();
    {
        IntMap source;
        source[1] = 1;
        IntMap target(std::move(source));
        // A moved-from table must still answer size, iteration and lookup as an empty one.
        CHECK(source.size() == 0);
        CHECK(source.begin() == source.end());
        CHECK(source.find(1) == source.end());

        // Copying a moved-from table has to work as well, although it has no entries to take over.
        const IntMap copyOfEmpty(source);
        CHECK(copyOfEmpty.find(1) == copyOfEmpty.end());

        source[2] = 2;
        CHECK(source.find(2)->second == 2);
        // The old entry 2 is dropped and entry 1 comes back from target, which is then itself
        // cleared and refilled.
        source = std::move(target);
        CHECK(source.find(1)->second == 1);
        CHECK(source.find(2) == source.end());
        target.clear();
        target[3] = 3;
        CHECK(target.size() == 1);

        IntMap empty;
        IntMap emptied(std::move(empty));
        // Rehashing a moved-from table is allowed, both with a request of zero and with one above
        // the initial 8 buckets.
        empty.rehash(0);
        empty.rehash(9);
        CHECK(empty.size() == 0);

        IntSet set;
        set.insert(4);
        IntSet other(std::move(set));
        CHECK(set.find(4) == set.end());
        CHECK(set.insert(4).second);
        CHECK(other.size() == 1);
    }
    CHECK(CountingAllocator::held == 0);
}

TEST_CASE("keys with one hash share a bucket and stay distinct", "[containers][hash]")
{
    PlacedMap map;
    std::vector<int> expected;
    for (int id = 0; id < 100; ++id)
    {
        // Hash 0 stays in bucket 0 for any bucket count, so the rebuild at the 36th entry must
        // also keep the insertion order within a bucket.
        map[Placed{0, id}] = id;
        expected.push_back(id);
    }
    CHECK(Ids(map) == expected);
    // Erasing every second id unlinks nodes from the front and the middle of one long chain.
    for (int id = 0; id < 100; id += 2)
        map.erase(Placed{0, id});
    for (int id = 0; id < 100; ++id)
        CHECK((map.find(Placed{0, id}) == map.end()) == (id % 2 == 0));
    CHECK(map.size() == 50);
}

TEST_CASE("shared and weak pointer keys", "[containers][hash]")
{
    int object = 5;
    // The object lives on the stack, so the pointers must not delete it. The two have separate
    // owners but the same address.
    auto noDelete = [](int*) {};
    const ke::shared_ptr<int> first(&object, noDelete);
    const ke::shared_ptr<int> second(&object, noDelete);

    const int* address = &object;
    // The hash depends on the object's address alone, so both pointers find the same entry.
    CHECK(tinystl::hash(first) == tinystl::hash(address));

    ke::unordered_map<ke::shared_ptr<int>, int> byObject;
    byObject[first] = 1;
    CHECK_FALSE(byObject.insert(tinystl::pair<ke::shared_ptr<int>, int>(second, 2)).second);
    CHECK(byObject[second] == 1);

    const ke::shared_ptr<int> owned = ke::make_shared<int>(7);
    const ke::weak_ptr<int> weakA(owned);
    const ke::weak_ptr<int> weakB(owned);
    // A weak pointer hashes its count block and its object pointer, in this order; the length of
    // 16 assumes 8-byte pointers.
    const void* pointers[2] = {weakA.mRefCount, weakA.pointer};
    CHECK(tinystl::hash(weakA) == tinystl::hash_string(reinterpret_cast<const char*>(pointers), 16));

    ke::unordered_set<ke::weak_ptr<int>> weaks;
    CHECK(weaks.insert(weakA).second);
    CHECK_FALSE(weaks.insert(weakB).second);
    CHECK(weaks.find(ke::weak_ptr<int>(owned)) != weaks.end());
}

TEST_CASE("hash map entries are constructed, copied and destroyed in balance", "[containers][hash]")
{
    Tracked::Reset();
    {
        ke::unordered_map<ke::string, Tracked> map;
        for (int i = 0; i < 50; ++i)
        {
            ke::string key("key number ");
            key.append(char('A' + i));
            // The temporary Tracked is moved into the pair and then into the node. A copy anywhere
            // on that path would show in the copies counter.
            map.emplace(tinystl::pair<ke::string, Tracked>(tinystl::move(key), Tracked(i)));
        }
        CHECK(Tracked::copies == 0);
        CHECK(Tracked::Live() == 50);

        ke::unordered_map<ke::string, Tracked> copy(map);
        CHECK(Tracked::Live() == 100);
        map.erase(ke::string("key number A"));
        CHECK(Tracked::Live() == 99);

        // The 49 remaining entries are destroyed and 50 new ones built: 50 in each map.
        map = copy;
        CHECK(Tracked::Live() == 100);
        copy.clear();
        CHECK(Tracked::Live() == 50);
        // The key is present, so [] must not create another value.
        CHECK(map[ke::string("key number B")].value == 1);
        CHECK(Tracked::Live() == 50);
    }
    CHECK(Tracked::Live() == 0);
}
