/*
 * Checks the vector class: growth, exact allocations, removal, relocation and arguments that refer
 * to the vector's own elements. CountingAllocator shows how many blocks are taken and released,
 * while Tracked counts constructions, copies and moves of elements. Most tests build a vector with
 * a known capacity through a helper, apply one operation, then compare contents and capacity. Both
 * sets of counters are static, so they are reset at the start of a check and compared with zero
 * once the vectors have gone out of scope.
 */
#include "ContainerFixtures.h"
#include "TestSupport.h"

#include "KEngine/Types/SharedPtr.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

using containers_test::CountingAllocator;
using containers_test::Tracked;

namespace
{
    using CountedInts = tinystl::vector<int, CountingAllocator>;

    std::vector<int> Values(const CountedInts& v)
    {
        return std::vector<int>(v.begin(), v.end());
    }

    std::vector<int> Values(const ke::vector<Tracked>& v)
    {
        std::vector<int> values;
        for (const Tracked& t : v)
            values.push_back(t.value);
        return values;
    }

    ke::vector<Tracked> MakeTracked(std::initializer_list<int> values)
    {
        ke::vector<Tracked> v;
        for (int value : values)
            v.push_back(Tracked(value));
        return v;
    }

    // Reserves first, so the capacity is exactly the argument as long as the values fit; growing
    // by push_back alone would give a rounded-up one.
    CountedInts MakeInts(std::initializer_list<int> values, size_t capacity)
    {
        CountedInts v;
        v.reserve(capacity);
        for (int value : values)
            v.push_back(value);
        return v;
    }

    // Long enough to live on the heap, so a read of a freed block shows.
    ke::string LongText(int i)
    {
        // 15 characters plus one letter, more than the 11 a string holds inline.
        ke::string text("element number ");
        text.append(char('a' + i));
        return text;
    }
}

namespace
{
    enum class Plain
    {
        A,
        B
    };
    // No constructor and no initialiser, so it counts as plain data even with members of different
    // types.
    struct PlainRecord
    {
        int a;
        float b;
    };
    struct WithInitialiser
    {
        // The initialiser makes default construction non-trivial, so the zero would be lost if
        // elements were left as raw bytes.
        float x = 0.0f;
    };
    struct WithConstructor
    {
        // The empty body does not help: a user-provided constructor is enough to make the type
        // non-trivial.
        WithConstructor() {}
        int a;
    };

    // The second argument of pod_traits has a default computed from T. Naming the traits with and
    // without an explicit true gives the same type only if that default is true.
    template<typename T>
    constexpr bool IsPod = std::is_same_v<tinystl::pod_traits<T>, tinystl::pod_traits<T, true>>;

    // Plain data takes the copy-only paths; anything with a constructor or initialiser does not.
    static_assert(IsPod<int> && IsPod<bool> && IsPod<long long>);
    static_assert(IsPod<const char*> && IsPod<Plain> && IsPod<PlainRecord>);
    static_assert(!IsPod<WithInitialiser> && !IsPod<WithConstructor>);
    // These own a resource or may point into themselves, so copying their bytes would not be a
    // valid copy.
    static_assert(!IsPod<ke::string> && !IsPod<ke::vector<int>> && !IsPod<ke::shared_ptr<int>>);
}

TEST_CASE("vector push_back grows to 3/2 of the needed count when full", "[containers][vector]")
{
    // Pairs of size and new capacity, needed * 3 / 2 rounded down: 1 gives 1, 2 gives 3, 7 gives
    // 10. The next change comes one element after the previous capacity is full, so 138 is
    // followed by 139.
    const std::vector<std::pair<size_t, size_t>> expected = {
        {1, 1}, {2, 3}, {4, 6}, {7, 10}, {11, 16}, {17, 25}, {26, 39}, {40, 60}, {61, 91}, {92, 138}, {139, 208}};

    CountingAllocator::Reset();
    {
        CountedInts v;
        // An empty vector owns no block.
        CHECK(v.data() == nullptr);
        CHECK(v.capacity() == 0);

        std::vector<std::pair<size_t, size_t>> changes;
        size_t capacity = 0;
        for (int i = 0; i < 139; ++i)
        {
            v.push_back(i);
            if (v.capacity() != capacity)
                changes.emplace_back(v.size(), v.capacity());
            capacity = v.capacity();
        }
        CHECK(changes == expected);
        // One allocation per change, so no block is taken besides those of the growth steps.
        CHECK(CountingAllocator::allocations.size() == expected.size());
        for (int i = 0; i < 139; ++i)
            REQUIRE(v[i] == i);
    }
    CHECK(CountingAllocator::held == 0);
}

TEST_CASE("vector capacity after construction, insertion and resizing", "[containers][vector]")
{
    // The test body runs afresh for each section, so every section starts with clean counters.
    CountingAllocator::Reset();
    const int five[] = {1, 2, 3, 4, 5};

    SECTION("a range insert or assign of five into an empty vector gives 7")
    {
        CountedInts inserted;
        // The growth rule is applied once to the final count, 5 * 3 / 2 = 7, not once per element.
        inserted.insert(inserted.end(), five, five + 5);
        CountedInts assigned;
        assigned.assign(five, five + 5);
        CHECK(inserted.capacity() == 7);
        CHECK(assigned.capacity() == 7);
        CHECK(Values(assigned) == std::vector<int>{1, 2, 3, 4, 5});
    }
    SECTION("copies and the range and fill constructors allocate exactly")
    {
        CountedInts source;
        source.assign(five, five + 5);
        // The source has capacity 7, but the copy allocates for its 5 elements only.
        CountedInts copy(source);
        CountedInts fromRange(five, five + 5);
        CountedInts filled(4, 9);
        CHECK(copy.capacity() == 5);
        CHECK(Values(copy) == Values(source));
        CHECK(fromRange.capacity() == 5);
        CHECK(Values(filled) == std::vector<int>{9, 9, 9, 9});
        CHECK(filled.capacity() == 4);

        CountedInts emptyCopy{CountedInts()};
        CHECK(emptyCopy.data() == nullptr);
    }
    SECTION("reserve only grows, to exactly the request")
    {
        CountedInts v = MakeInts({4, 5, 6}, 3);
        // A request below the current capacity is ignored.
        v.reserve(2);
        CHECK(v.capacity() == 3);
        v.reserve(10);
        CHECK(v.capacity() == 10);
        CHECK(Values(v) == std::vector<int>{4, 5, 6});
    }
    SECTION("resize value-initialises and keeps the block when shrinking")
    {
        CountedInts v;
        v.resize(4);
        // resize allocates exactly what is asked, without the 3/2 that push_back adds.
        CHECK(v.capacity() == 4);
        CHECK(Values(v) == std::vector<int>{0, 0, 0, 0});
        v.resize(2);
        CHECK(v.capacity() == 4);
        // The two slots dropped by the shrink held zeros. They must be filled again with 7, not
        // merely counted back in.
        v.resize(6, 7);
        CHECK(v.capacity() == 6);
        CHECK(Values(v) == std::vector<int>{0, 0, 7, 7, 7, 7});
    }
    SECTION("resize_no_init sets the size exactly and keeps the old bytes")
    {
        tinystl::vector<unsigned char, CountingAllocator> bytes;
        bytes.push_back(1);
        bytes.push_back(2);
        // Two push_backs leave capacity 3, so this moves to a block of 9 and has to carry the two
        // old bytes over. The seven new bytes are not initialised, which is why they are not read
        // here.
        bytes.resize_no_init(9);
        CHECK(bytes.size() == 9);
        CHECK(bytes.capacity() == 9);
        CHECK(bytes[0] == 1);
        CHECK(bytes[1] == 2);
        bytes.resize_no_init(1);
        CHECK(bytes.capacity() == 9);
    }
    SECTION("shrink_to_fit")
    {
        CountedInts v = MakeInts({1, 2, 3, 4, 5}, 7);
        v.shrink_to_fit();
        CHECK(v.capacity() == 5);
        CHECK(Values(v) == std::vector<int>{1, 2, 3, 4, 5});

        // The size already equals the capacity, so a second call must not allocate.
        const size_t blocks = CountingAllocator::allocations.size();
        v.shrink_to_fit();
        CHECK(CountingAllocator::allocations.size() == blocks);

        v.clear();
        v.shrink_to_fit();
        // With no elements left the block is released altogether.
        CHECK(v.data() == nullptr);
        CHECK(v.capacity() == 0);
    }
    SECTION("copy assignment sizes the block to the source")
    {
        CountedInts target = MakeInts({1, 2}, 10);
        const CountedInts three = MakeInts({7, 8, 9}, 9);
        target = three;
        // The old block of 10 would have been large enough, yet assignment does not reuse it: the
        // capacity becomes the source's size, 3, not its capacity, 9.
        CHECK(target.capacity() == 3);
        CHECK(Values(target) == std::vector<int>{7, 8, 9});

        const CountedInts empty;
        target = empty;
        // Assigning an empty vector gives up the block, unlike clear(), which keeps it.
        CHECK(target.capacity() == 0);
        CHECK(target.data() == nullptr);

        CountedInts self = MakeInts({1, 2, 3}, 8);
        CountedInts& alias = self;
        self = alias;
        // Self-assignment follows the same path and shrinks 8 to 3, so the elements must be copied
        // before the old block is freed.
        CHECK(self.capacity() == 3);
        CHECK(Values(self) == std::vector<int>{1, 2, 3});
    }
    SECTION("moves leave the source without storage")
    {
        CountedInts source = MakeInts({1, 2, 3}, 3);
        CountedInts moved(std::move(source));
        // The block itself changes hands; the source is left as a default-constructed vector would
        // be.
        CHECK(source.data() == nullptr);
        CHECK(source.capacity() == 0);

        CountedInts target = MakeInts({9}, 1);
        target = std::move(moved);
        CHECK(moved.data() == nullptr);
        CHECK(moved.size() == 0);
        CHECK(Values(target) == std::vector<int>{1, 2, 3});
    }
    // The vectors belong to the sections and are destroyed by now, so any block still held was
    // leaked.
    CHECK(CountingAllocator::held == 0);
}

TEST_CASE("vector erase keeps order and erase_unordered fills the hole from the end", "[containers][vector]")
{
    // first and count select the elements to remove; a count of 1 uses the single-element
    // overload, any other the range overload.
    struct Case
    {
        const char* name;
        std::initializer_list<int> before;
        bool unordered;
        int first;
        int count;
        std::vector<int> after;
    };
    // The unordered erase fills the hole with at most as many elements as were removed. From
    // seven, removing 1 2 3 moves 5 6 7 to the front and 4 stays in place; from five, only 4 and 5
    // are left to move.
    const Case cases[] = {
        {"erase one", {1, 2, 3, 4}, false, 1, 1, {1, 3, 4}},
        {"erase a range", {1, 2, 3, 4, 5}, false, 1, 3, {1, 5}},
        {"erase the last", {1, 2, 3, 4}, false, 3, 1, {1, 2, 3}},
        {"unordered one", {1, 2, 3, 4}, true, 1, 1, {1, 4, 3}},
        {"unordered the last", {1, 2, 3, 4}, true, 3, 1, {1, 2, 3}},
        {"unordered three of five", {1, 2, 3, 4, 5}, true, 0, 3, {4, 5}},
        {"unordered three of seven", {1, 2, 3, 4, 5, 6, 7}, true, 0, 3, {5, 6, 7, 4}},
    };

    for (const Case& c : cases)
    {
        INFO(c.name);
        Tracked::Reset();
        {
            ke::vector<Tracked> v = MakeTracked(c.before);
            const size_t capacity = v.capacity();
            Tracked* first = v.begin() + c.first;
            Tracked* result;
            if (c.count == 1)
                result = c.unordered ? v.erase_unordered(first) : v.erase(first);
            else
                result = c.unordered ? v.erase_unordered(first, first + c.count) : v.erase(first, first + c.count);

            // The result points at the position of the first removed element, which is end() when
            // the last one was erased.
            CHECK(result == v.begin() + c.first);
            CHECK(Values(v) == c.after);
            CHECK(v.capacity() == capacity);
            // The slots vacated at the end must be destroyed, once each: too few leaves Live()
            // high, too many makes it low.
            CHECK(Tracked::Live() == (int)v.size());
        }
        CHECK(Tracked::Live() == 0);
    }
}

TEST_CASE("vector shifts and removals release exactly the removed shared pointers", "[containers][vector]")
{
    ke::shared_ptr<int> a = ke::make_shared<int>(1);
    ke::shared_ptr<int> b = ke::make_shared<int>(2);
    ke::shared_ptr<int> c = ke::make_shared<int>(3);

    ke::vector<ke::shared_ptr<int>> v;
    for (int i = 0; i < 2; ++i)
    {
        v.push_back(a);
        v.push_back(b);
        v.push_back(c);
    }
    // The local pointer plus two copies in the vector, which now holds a b c a b c.
    CHECK(a.use_count() == 3);

    // Shifting left overwrites a with b and so on. The reference to a must be dropped and the
    // others must keep their counts; b c a b c remains.
    v.erase(v.begin());
    CHECK(a.use_count() == 2);
    CHECK(b.use_count() == 3);
    CHECK(*v[0] == 2);

    v.pop_back();
    CHECK(c.use_count() == 2);

    // From b c a b the last b replaces the first, so one reference to b goes away and the front
    // still reads 2.
    v.erase_unordered(v.begin());
    CHECK(b.use_count() == 2);
    CHECK(*v[0] == 2);

    // Only the b in front survives, so the references to c and a are released.
    v.resize(1);
    CHECK(a.use_count() == 1);
    CHECK(b.use_count() == 2);

    v.clear();
    CHECK(b.use_count() == 1);
    // clear destroys the elements but keeps the block.
    CHECK(v.capacity() != 0);
}

TEST_CASE("vector relocation moves elements without copying their contents", "[containers][vector]")
{
    SECTION("counted elements are moved once per growth and all destroyed")
    {
        Tracked::Reset();
        {
            ke::vector<Tracked> v;
            const Tracked value(5);
            for (int i = 0; i < 40; ++i)
                v.push_back(value);
            // One copy per push_back, for the new element alone. The move constructor of Tracked
            // is not noexcept, so std::vector would copy here while growing; this vector moves
            // regardless.
            CHECK(Tracked::copies == 40);
            // Each term is the number of elements present when the vector grew, and together they
            // make 100.
            CHECK(Tracked::moves == 1 + 3 + 6 + 10 + 16 + 25 + 39);
            // The 40 elements and the local value.
            CHECK(Tracked::Live() == 41);
        }
        CHECK(Tracked::Live() == 0);
    }
    SECTION("strings, inline and on the heap, keep their texts")
    {
        using CountedString = tinystl::basic_string<char, CountingAllocator>;
        CountingAllocator::Reset();
        {
            ke::vector<CountedString> v;
            for (int i = 0; i < 30; ++i)
            {
                // Alternates short inline texts with heap texts, since the two are relocated
                // differently: an inline text changes its address along with its object.
                CountedString text(i % 2 ? "short" : "a text that lives on the heap");
                text.append(char('A' + i));
                v.push_back(text);
            }
            const size_t blocks = CountingAllocator::allocations.size();
            v.reserve(200);
            // The log sees only the strings' blocks, as the outer vector does not use this
            // allocator. Relocating the strings must therefore allocate nothing.
            CHECK(CountingAllocator::allocations.size() == blocks);

            for (int i = 0; i < 30; ++i)
            {
                CountedString expected(i % 2 ? "short" : "a text that lives on the heap");
                expected.append(char('A' + i));
                REQUIRE(v[i] == expected);
                REQUIRE(v[i].c_str()[v[i].size()] == 0);
            }
        }
        CHECK(CountingAllocator::held == 0);
    }
    SECTION("inner vectors hand over their blocks")
    {
        CountingAllocator::Reset();
        {
            ke::vector<CountedInts> outer;
            for (int i = 0; i < 20; ++i)
            {
                // emplace_back returns the new element, so the value goes straight into the inner
                // vector and costs one block.
                outer.emplace_back().push_back(i);
            }
            CHECK(CountingAllocator::allocations.size() == 20);
            for (int i = 0; i < 20; ++i)
                REQUIRE(Values(outer[i]) == std::vector<int>{i});

            // The other 19 inner vectors shift down by handing over their blocks: nothing is
            // allocated and just the first one's block is freed.
            outer.erase(outer.begin());
            CHECK(CountingAllocator::allocations.size() == 20);
            CHECK(CountingAllocator::held == 19);
            CHECK(Values(outer[0]) == std::vector<int>{1});
        }
        CHECK(CountingAllocator::held == 0);
    }
}

TEST_CASE("vector emplace_back, default insert and swap", "[containers][vector]")
{
    ke::vector<int> ints;
    ints.push_back(4);
    int& added = ints.emplace_back();
    // The reference must lead to the stored element, not to a temporary.
    CHECK(&added == &ints.back());
    CHECK(added == 0);

    const long long wide = 7;
    // The argument has another type than the element and is converted on construction.
    CHECK(ints.emplace_back(wide) == 7);

    // Inserting without a value puts a value-initialised element in front of position 1.
    ints.insert(ints.begin() + 1);
    CHECK(std::vector<int>(ints.begin(), ints.end()) == std::vector<int>{4, 0, 0, 7});

    Tracked::Reset();
    {
        ke::vector<Tracked> a = MakeTracked({1, 2, 3});
        ke::vector<Tracked> b = MakeTracked({9});
        const Tracked* aData = a.data();
        const int before = Tracked::constructed;
        a.swap(b);
        // swap exchanges the blocks, so no element is constructed or assigned and pointers into a
        // stay valid through b.
        CHECK(Tracked::constructed == before);
        CHECK(Tracked::assignments == 0);
        CHECK(b.data() == aData);
        CHECK(Values(a) == std::vector<int>{9});
        CHECK(Values(b) == std::vector<int>{1, 2, 3});
    }
    CHECK(Tracked::Live() == 0);
}

TEST_CASE("vector insert, append, assign and resize with a value from the same vector", "[containers][vector]")
{
    // Every case starts from a full vector of heap strings, so a value read after the old
    // block was freed, or after it was shifted, shows as a wrong text or under the sanitizer.
    struct Case
    {
        const char* name;
        // A plain function pointer, which is enough because none of the lambdas below captures
        // anything.
        void (*apply)(ke::vector<ke::string>& v);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"push_back of the first", [](ke::vector<ke::string>& v) { v.push_back(v[0]); }, {0, 1, 2, 0}},
        {"push_back of the last", [](ke::vector<ke::string>& v) { v.push_back(v.back()); }, {0, 1, 2, 2}},
        {"emplace_back of one", [](ke::vector<ke::string>& v) { v.emplace_back(v[1]); }, {0, 1, 2, 1}},
        {"insert at the front", [](ke::vector<ke::string>& v) { v.insert(v.begin(), v[2]); }, {2, 0, 1, 2}},
        {"insert of a range", [](ke::vector<ke::string>& v) { v.insert(v.begin() + 1, v.begin(), v.end()); }, {0, 0, 1, 2, 1, 2}},
        {"assign of a tail", [](ke::vector<ke::string>& v) { v.assign(v.begin() + 1, v.end()); }, {1, 2}},
        {"resize with an element", [](ke::vector<ke::string>& v) { v.resize(5, v[1]); }, {0, 1, 2, 1, 1}},
    };

    for (const Case& c : cases)
    {
        INFO(c.name);
        // Capacity 3 makes each growing case replace the block. Capacity 7 leaves room for the
        // largest result, 6 elements, so the same cases have to shift elements in place.
        for (size_t room : {0, 4})
        {
            INFO("spare room " << room);
            ke::vector<ke::string> v;
            v.reserve(3 + room);
            for (int i = 0; i < 3; ++i)
                v.push_back(LongText(i));

            // The arguments are references or iterators into v itself, so the operation must use
            // or save them before it moves or destroys what they refer to.
            c.apply(v);

            REQUIRE(v.size() == c.expected.size());
            for (size_t i = 0; i < v.size(); ++i)
                CHECK(v[i] == LongText(c.expected[i]));
        }
    }

    // A value of another type that points into an element: the text of an inline string
    // lives in the vector's own block.
    ke::vector<ke::string> shortTexts;
    shortTexts.reserve(2);
    shortTexts.push_back(ke::string("first"));
    shortTexts.push_back(ke::string("second"));
    // The vector is full, so this call needs a new block. The new element has to be built before
    // the old ones are moved out, because the pointer leads into the first string's inline buffer.
    shortTexts.emplace_back(shortTexts[0].c_str());
    REQUIRE(shortTexts.size() == 3);
    CHECK(shortTexts[2] == ke::string("first"));
    CHECK(shortTexts[0] == ke::string("first"));
}
