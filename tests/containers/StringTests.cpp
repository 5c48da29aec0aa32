/*
 * Checks the string class and string_view: when text moves from the inline buffer to the heap, how
 * blocks grow, and what copies, moves and swaps leave behind. IsInline tells the two kinds of
 * storage apart by address, HeapText forces the heap for any text, and Text verifies the
 * terminator each time it reads a string. CountingAllocator logs each block size, so tests that
 * read the log reset or clear it first. Strings live in inner scopes where the number of held
 * blocks is checked afterwards.
 */
#include "ContainerFixtures.h"
#include "TestSupport.h"

#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/WString.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using containers_test::CountingAllocator;

namespace
{
    using CountedString = tinystl::basic_string<char, CountingAllocator>;
    using CountedWide = tinystl::basic_string<char16_t, CountingAllocator>;

    // The text is inline if its address falls inside the string object itself.
    template<typename S>
    bool IsInline(const S& s)
    {
        const char* object = reinterpret_cast<const char*>(&s);
        const char* text = reinterpret_cast<const char*>(s.c_str());
        return text >= object && text < object + sizeof(S);
    }

    // Also checks that a zero follows the last character, so each comparison through this helper
    // covers the terminator.
    template<typename S>
    std::string Text(const S& s)
    {
        CHECK(s.c_str()[s.size()] == 0);
        return std::string(s.c_str(), s.size());
    }

    // A string of the given length whose text is on the heap.
    CountedString HeapText(const char* text)
    {
        CountedString s;
        // 40 is beyond the inline limit of 11, so even a text as short as "ab" gets a heap block.
        s.reserve(40);
        s.append(text);
        return s;
    }

    // Lengths at which appending one unit at a time allocates, and the bytes of each block.
    template<typename S>
    std::vector<std::pair<size_t, size_t>> AppendAllocations(size_t upTo)
    {
        CountingAllocator::Reset();
        std::vector<std::pair<size_t, size_t>> result;
        {
            // Scoped so that s has released its block before the held count is checked.
            S s;
            for (size_t i = 0; i < upTo; ++i)
            {
                const size_t before = CountingAllocator::allocations.size();
                s.append(typename std::remove_cvref_t<decltype(s[0])>('a' + i % 26));
                // The log grows only if this append allocated. The recorded length already
                // includes the new character.
                if (CountingAllocator::allocations.size() != before)
                    result.emplace_back(s.size(), CountingAllocator::allocations.back());
            }
        }
        CHECK(CountingAllocator::held == 0);
        return result;
    }
}

TEST_CASE("string reallocates at 3/2 of the needed length", "[containers][string]")
{
    // Pairs of length and block bytes. A block has (length + 1) * 3 / 2 characters plus a
    // terminator: at 12 that is 13 * 3 / 2 = 19, plus 1 = 20. With capacity 19, the append that
    // reaches length 19 already reallocates.
    const std::vector<std::pair<size_t, size_t>> narrow = {{12, 20}, {19, 31}, {30, 47}, {46, 71}, {70, 107}};
    CHECK(AppendAllocations<CountedString>(80) == narrow);

    std::vector<std::pair<size_t, size_t>> wide = narrow;
    // The inline limit and the growth count units, not bytes, so char16_t changes at the same
    // lengths with blocks twice as large.
    for (auto& change : wide)
        change.second *= 2;
    CHECK(AppendAllocations<CountedWide>(80) == wide);
}

TEST_CASE("string construction and reserve allocate only beyond the inline buffer", "[containers][string]")
{
    CountingAllocator::Reset();
    {
        // Eleven characters and the terminator are the most that fit inline.
        CountedString eleven("hello world");
        CHECK(CountingAllocator::allocations.empty());
        CHECK(IsInline(eleven));

        CountedString twelve("hello world!");
        // Two blocks for twelve characters: 13 is the exact reserve of 12 + 1, and 20 is the
        // growth rule applied when the text is put in.
        CHECK(CountingAllocator::allocations == std::vector<size_t>{13, 20});
        CHECK(Text(twelve) == "hello world!");

        CountingAllocator::ClearLog();
        CountedString reserved;
        reserved.reserve(11);
        CHECK(CountingAllocator::allocations.empty());
        reserved.reserve(12);
        CHECK(CountingAllocator::allocations == std::vector<size_t>{13});
        // capacity() leaves out the terminator, so it is one less than the block.
        CHECK(reserved.capacity() == 12);
        CHECK(Text(reserved).empty());

        CountedString empty;
        CHECK(empty.empty());
        CHECK(empty.c_str()[0] == 0);
        CHECK(IsInline(empty));

        const char withZero[] = {'a', 0, 'b'};
        // The length is given explicitly, so a zero inside the text does not end it.
        CHECK(CountedString(withZero, 3).size() == 3);
    }
    CHECK(CountingAllocator::held == 0);
}

TEST_CASE("string resize and clear keep the storage", "[containers][string]")
{
    CountedString ab("ab");
    ab.resize(5);
    CHECK(ab.size() == 5);
    // Six bytes: the two letters, three zeros added by resize and the terminator.
    CHECK(std::memcmp(ab.c_str(), "ab\0\0\0\0", 6) == 0);

    CountedString abc("abc");
    abc.resize(1);
    CHECK(Text(abc) == "a");

    CountingAllocator::Reset();
    CountedString heap = HeapText("a text on the heap");
    const size_t capacity = heap.capacity();
    heap.clear();
    CHECK(Text(heap).empty());
    const size_t blocks = CountingAllocator::allocations.size();
    // The capacity is 40, so this appends 39 characters, the most that fit without reallocating.
    // Clearing must therefore have kept the block.
    for (size_t i = 0; i + 1 < capacity; ++i)
        heap.append('x');
    CHECK(CountingAllocator::allocations.size() == blocks);
    CHECK(heap.size() == capacity - 1);
}

TEST_CASE("string swap and moves between inline and heap texts", "[containers][string]")
{
    struct Side
    {
        const char* text;
        bool heap;
    };
    // All four pairings are run, since swapping inline characters with a heap pointer takes other
    // steps than swapping two of a kind.
    const Side sides[] = {{"abc", false}, {"a long text on the heap", true}};

    auto make = [](const Side& side) { return side.heap ? HeapText(side.text) : CountedString(side.text); };

    for (const Side& a : sides)
    {
        for (const Side& b : sides)
        {
            INFO(a.text << " / " << b.text);
            CountingAllocator::Reset();
            {
                CountedString x = make(a);
                CountedString y = make(b);
                const size_t blocks = CountingAllocator::allocations.size();

                x.swap(y);
                CHECK(Text(x) == b.text);
                CHECK(Text(y) == a.text);
                // The kind of storage travels with the text: after the swap x is stored the way b
                // was.
                CHECK(IsInline(x) == !b.heap);
                CHECK(IsInline(y) == !a.heap);

                CountedString moved(std::move(x));
                CHECK(Text(moved) == b.text);
                // A moved-from string is empty, inline and terminated, so it no longer refers to
                // the block it gave away.
                CHECK(Text(x).empty());
                CHECK(IsInline(x));

                y = std::move(moved);
                CHECK(Text(y) == b.text);
                CHECK(Text(moved).empty());
                CHECK(IsInline(moved));
                // Neither the swap nor the two moves may allocate.
                CHECK(CountingAllocator::allocations.size() == blocks);
            }
            CHECK(CountingAllocator::held == 0);
        }
    }
}

TEST_CASE("string self-assignment, comparison and composition", "[containers][string]")
{
    for (const char* text : {"abc", "a long text on the heap"})
    {
        CountedString s(text);
        CountedString& alias = s;
        // Source and target are the same object, so the text must not be released or cleared
        // before it is read. Both kinds of storage are tried.
        s = alias;
        CHECK(Text(s) == text);
        s = std::move(alias);
        CHECK(Text(s) == text);
    }

    // Equality depends on the characters, not on where they are stored.
    CHECK(CountedString("ab") == HeapText("ab"));
    CHECK(CountedString("ab") != CountedString("abc"));
    CHECK(CountedString("ab") != CountedString("ac"));

    ke::string joined = ke::string("key") + ke::string(": value");
    // append returns the string itself, which allows chaining text, a single character and another
    // string.
    joined.append(" and").append('!').append(ke::string(" more"));
    CHECK(std::string(joined.c_str()) == "key: value and! more");
    CHECK(std::string(joined.substr(5, 5).c_str()) == "value");

    // Appending a string's own text while it reallocates.
    ke::string twice("0123456789");
    // Both pointers refer to the buffer that the growth replaces, so the old characters must stay
    // readable until they are copied.
    twice.append(twice.c_str(), twice.c_str() + twice.size());
    CHECK(std::string(twice.c_str()) == "01234567890123456789");

    // An empty text may come as a null pointer (an empty view's data).
    ke::string fromNull(nullptr, 0);
    CHECK(fromNull.size() == 0);
    CHECK(fromNull.c_str()[0] == 0);
    // An empty range of null pointers adds nothing.
    fromNull.append(nullptr, nullptr);
    CHECK(fromNull.size() == 0);

    const ke::wstring wide(u"wide");
    CHECK(wide.size() == 4);
    CHECK(wide[3] == u'e');
}

TEST_CASE("string_view comparison, search and substrings", "[containers][string]")
{
    using ke::string_view;
    // A default view has null data but equals any other empty view.
    CHECK(string_view() == string_view(""));
    CHECK(string_view().data() == nullptr);
    CHECK(string_view("abc") == string_view("abcd", 3));
    CHECK(string_view("abc") != string_view("abd"));

    struct Search
    {
        const char* text;
        const char* needle;
        size_t position;
    };
    // An empty needle is found at 0. A needle longer than the text must give npos; subtracting its
    // length from the text's would wrap around in size_t.
    const Search finds[] = {
        {"hello", "lo", 3}, {"hello", "", 0}, {"lo", "hello", string_view::npos}, {"hello", "hello", 0}, {"hello", "ol", string_view::npos}};
    for (const Search& row : finds)
    {
        INFO(row.text << " find " << row.needle);
        CHECK(string_view(row.text).find(string_view(row.needle)) == row.position);
    }

    // The needle is a set of characters, not a word: in "path/to.x" the last of '/' and '.' is the
    // dot at 7.
    const Search lastOf[] = {{"a.b.yaml", ".", 3}, {"noext", ".", string_view::npos}, {"", ".", string_view::npos}, {"path/to.x", "/.", 7}};
    for (const Search& row : lastOf)
    {
        INFO(row.text << " find_last_of " << row.needle);
        CHECK(string_view(row.text).find_last_of(string_view(row.needle)) == row.position);
    }

    // A count of npos takes everything up to the end.
    CHECK(string_view("hello").substr(2, string_view::npos) == string_view("llo"));
    CHECK(string_view("hello").substr(1, 3) == string_view("ell"));

    string_view a("first");
    string_view b;
    a.swap(b);
    CHECK(a.empty());
    CHECK(b == string_view("first"));
}
