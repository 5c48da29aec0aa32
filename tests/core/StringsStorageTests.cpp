/*
 * Checks the table behind StringsStorage, which keeps one copy of each distinct text and gives out
 * stable pointers to it. The table is static and shared by all tests, so counts are compared with
 * an earlier count or a lower bound, and are exact only right after FreeAll. Interned pointers can
 * be compared instead of the text they point to. The last case empties the whole table and does
 * not read its older pointers afterwards.
 */
#include "KEngine/StringsStorage.h"
#include "TestSupport.h"

#include <cstring>
#include <string>

TEST_CASE("Interning gives one pointer per distinct text", "[strings_storage]")
{
    // Two arrays with the same text at different addresses, so an equal result can only come from
    // comparing the characters.
    char first[] = "models/crate.glb";
    char second[] = "models/crate.glb";
    const char* interned = StringsStorage::Get(first);
    REQUIRE(interned != nullptr);
    CHECK(interned != first);
    CHECK(std::string(interned) == "models/crate.glb");
    CHECK(StringsStorage::Get(second) == interned);
    CHECK(StringsStorage::Get(ke::string(first)) == interned);

    const ke::string_view view = StringsStorage::GetView(ke::string_view(second, strlen(second)));
    CHECK(view.data() == interned);
    CHECK(view.size() == strlen(first));
    CHECK(StringsStorage::Get("models/crate.glc") != interned);

    // The copy does not depend on the caller's storage.
    first[0] = 'X';
    CHECK(std::string(interned) == "models/crate.glb");
}

TEST_CASE("Null and empty texts are not interned", "[strings_storage]")
{
    const size_t countBefore = StringsStorage::GetCount();
    // The cast selects the const char* overload.
    CHECK(StringsStorage::Get(static_cast<const char*>(nullptr)) == nullptr);

    char emptyA[] = "";
    char emptyB[] = "";
    const char* shared = StringsStorage::Get(emptyA);
    REQUIRE(shared != nullptr);
    CHECK(*shared == 0);
    CHECK(StringsStorage::Get(emptyB) == shared);
    CHECK(StringsStorage::Get(ke::string()) == shared);

    const char* somewhere = "abc";
    // An empty view comes back with its own pointer and not with the shared empty string. Its data
    // must therefore not be read as a C string: here it points at the 'a' of "abc".
    const ke::string_view empty(somewhere, 0);
    const ke::string_view result = StringsStorage::GetView(empty);
    CHECK(result.data() == somewhere);
    CHECK(result.size() == 0);
    CHECK(StringsStorage::GetCount() == countBefore);
}

TEST_CASE("A view is cut at its first NUL, and finds its own copy again", "[strings_storage]")
{
    const char bytes[] = {'a', 'b', 'c', 0, 'd', 'e'};
    const ke::string_view withNul(bytes, sizeof(bytes));
    const ke::string_view first = StringsStorage::GetView(withNul);
    CHECK(first.size() == 3);
    CHECK(std::string(first.data()) == "abc");

    const size_t countAfterFirst = StringsStorage::GetCount();
    // The lookup must use the text as cut, "abc". A search with all six bytes would miss the
    // stored copy and add another one.
    const ke::string_view again = StringsStorage::GetView(withNul);
    CHECK(again.data() == first.data());
    CHECK(StringsStorage::GetCount() == countAfterFirst);
    CHECK(StringsStorage::Get("abc") == first.data());
}

TEST_CASE("The table hash is 64-bit FNV-1 over sign-extended bytes", "[strings_storage]")
{
    struct Case
    {
        ke::string_view text;
        uint64_t hash;
    };
    // FNV-1 multiplies first and then XORs the byte, so the empty text gives the start value. For
    // "a" the product af63bd4c8601b7df ends in df, and df XOR 61 is be. E9 is widened to
    // ffffffffffffffe9, which also flips all the upper bytes: af becomes 50 and the last byte
    // becomes 36.
    const Case cases[] = {
        {ke::string_view(), 0xcbf29ce484222325ull},
        {ke::string_view("a"), 0xaf63bd4c8601b7beull},
        {ke::string_view("\xE9", 1), 0x509c42b379fe4836ull},
    };
    for (const Case& c : cases)
        CHECK(StringsStorage::Hash(c.text) == c.hash);
}

TEST_CASE("The table keeps every text across growth and FreeAll empties it", "[strings_storage]")
{
    // More texts than the initial buckets hold at three quarters load.
    constexpr int textCount = 70000;
    std::vector<const char*> interned;
    interned.reserve(textCount);
    // The text passed in is a temporary that is gone after the statement, so the table has to keep
    // its own copy.
    for (int i = 0; i < textCount; ++i)
        interned.push_back(StringsStorage::Get(("growth/" + std::to_string(i)).c_str()));

    // Looks everything up again once all texts are in, so entries added before a growth step must
    // still be found at the same address.
    for (int i = 0; i < textCount; ++i)
    {
        const std::string text = "growth/" + std::to_string(i);
        if (StringsStorage::Get(text.c_str()) != interned[i] || text != interned[i])
        {
            FAIL("text " << i << " moved or changed");
        }
    }
    // Other tests may have left texts in the table, so only a lower bound holds here.
    CHECK(StringsStorage::GetCount() >= static_cast<size_t>(textCount));

    StringsStorage::FreeAll();
    CHECK(StringsStorage::GetCount() == 0);
    // The table must be usable again after FreeAll, starting from a count of zero.
    const char* fresh = StringsStorage::Get("growth/1");
    CHECK(std::string(fresh) == "growth/1");
    CHECK(StringsStorage::GetCount() == 1);
}
