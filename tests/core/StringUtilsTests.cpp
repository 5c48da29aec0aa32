/*
 * Checks the ke::string_utils functions for comparing, splitting, repeating, lowercasing and
 * converting text, mostly through tables of inputs and expected results. Sign and ToStd turn the
 * results into plain values that can be compared directly. The comparison table is run through the
 * pointer, view and string overloads alike, so a change to one of them must keep the others in
 * step.
 */
#include "KEngine/StringUtils.h"
#include "TestSupport.h"

#include <string>
#include <vector>

using namespace ke::string_utils;

namespace
{
    // Reduces a result to -1, 0 or 1, so the tests rely on the sign and not on the size: 25 gives
    // 1 - 0 and -3 gives 0 - 1.
    int Sign(int32_t value)
    {
        return (value > 0) - (value < 0);
    }

    // Copies by size, so empty pieces stay in the list as empty strings.
    std::vector<std::string> ToStd(const ke::vector<ke::string>& pieces)
    {
        std::vector<std::string> result;
        for (const ke::string& piece : pieces)
            result.emplace_back(piece.c_str(), piece.size());
        return result;
    }
}

TEST_CASE("Compare and CompareI give the sign of the byte order", "[string_utils]")
{
    struct Case
    {
        const char* a;
        const char* b;
        int compare;
        int compareI;
    };
    // 'Z' is 90 and 'a' is 97, so "Zebra" sorts before "apple" by bytes but after it once case is
    // ignored. The byte E9 is -23 as a signed char and so comes before 'a'. A null pointer equals
    // an empty text.
    const Case cases[] = {
        {nullptr, "", 0, 0},     {nullptr, nullptr, 0, 0}, {"a", "b", -1, -1},  {"b", "a", 1, 1},
        {"abc", "ABC", 1, 0},    {"ab", "abc", -1, -1},    {"abc", "ab", 1, 1}, {"Zebra", "apple", -1, 1},
        {"same", "same", 0, 0},  {"\xE9", "a", -1, -1}, // bytes compare as signed char
    };
    for (const Case& c : cases)
    {
        INFO((c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null"));
        CHECK(Sign(Compare(c.a, c.b)) == c.compare);
        CHECK(Sign(CompareI(c.a, c.b)) == c.compareI);

        // A null row becomes a default view, because a view must not be built from a null pointer.
        const ke::string_view viewA = c.a ? ke::string_view(c.a) : ke::string_view();
        const ke::string_view viewB = c.b ? ke::string_view(c.b) : ke::string_view();
        CHECK(Sign(Compare(viewA, viewB)) == c.compare);
        CHECK(Sign(CompareI(viewA, viewB)) == c.compareI);
        CHECK(Equals(viewA, viewB) == (c.compare == 0));
        CHECK(EqualsI(viewA, viewB) == (c.compareI == 0));

        const ke::string stringA(c.a ? c.a : "");
        const ke::string stringB(c.b ? c.b : "");
        CHECK(Sign(Compare(stringA, stringB)) == c.compare);
        CHECK(Sign(CompareI(stringA, stringB)) == c.compareI);
    }
}

TEST_CASE("Views compare their own bytes, not their storage or what follows", "[string_utils]")
{
    const char first[] = "path/to/file";
    const char second[] = "path/to/file.yaml";
    CHECK(Equals(ke::string_view(first, 4), ke::string_view(second, 4)));
    // The first text is a prefix of the second, and the shorter one sorts first.
    CHECK(Compare(ke::string_view(first), ke::string_view(second)) < 0);
}

TEST_CASE("Split keeps inner empty pieces and drops a trailing one", "[string_utils]")
{
    using Pieces = std::vector<std::string>;
    struct Case
    {
        const char* text;
        Pieces pieces;
    };
    // A separator closes the piece before it, and a last piece is added only if it has characters.
    // So "," gives one empty piece, "a,,b," gives three pieces, and an empty text gives none.
    const Case cases[] = {
        {"a,b", {"a", "b"}}, {"a,b,", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {",a", {"", "a"}},
        {"", {}},            {"a,,b,", {"a", "", "b"}}, {",", {""}},         {"abc", {"abc"}},
        {"a long piece that is not inline,x", {"a long piece that is not inline", "x"}},
    };
    for (const Case& c : cases)
    {
        INFO("'" << c.text << "'");
        CHECK(ToStd(Split(c.text, ',')) == c.pieces);
    }
}

TEST_CASE("Repeat and ToLowerInplace", "[string_utils]")
{
    CHECK(Repeat('x', -3).empty());
    CHECK(Repeat('x', 0).empty());
    const ke::string dashes = Repeat('-', 40);
    CHECK(std::string(dashes.c_str()) == std::string(40, '-'));
    CHECK(dashes.size() == 40);

    ke::string mixed("Assets/Models/CRATE.GLB");
    ToLowerInplace(mixed);
    CHECK(std::string(mixed.c_str()) == "assets/models/crate.glb");
}

TEST_CASE("Byte and 16-bit unit conversions map one to one without decoding", "[string_utils]")
{
    // These are the two UTF-8 bytes of U+00E9. Each becomes a unit of its own, so the result has
    // two units and not one.
    const ke::string eAcute("\xC3\xA9");
    const ke::wstring wide = Utf8ToUcs2(eAcute);
    REQUIRE(wide.size() == 2);
    // The byte is widened as a signed char: C3 is -61, which is FFC3 in 16 bits.
    CHECK(wide[0] == 0xFFC3);
    CHECK(wide[1] == 0xFFA9);
    CHECK(Utf8ToUtf16(eAcute) == wide);
    // Units outside ASCII come back as one question mark each, so only ASCII text survives the
    // round trip.
    CHECK(std::string(Ucs2ToUtf8(wide).c_str()) == "??");
    CHECK(Utf16ToUtf8(wide) == Ucs2ToUtf8(wide));

    const ke::string ascii("Plain ASCII ~");
    CHECK(Ucs2ToUtf8(Utf8ToUcs2(ascii)) == ascii);

    CHECK(ToUtf8String(L"").empty());
    CHECK(std::string(ToUtf8String(L"ok\u00e9").c_str()) == "ok?");
    // A unit beyond 16 bits must not narrow into ASCII.
    const wchar_t beyond[] = {static_cast<wchar_t>(0x10041), 0};
    // Cut to 16 bits, 0x10041 would be 0x0041, the letter A.
    CHECK(std::string(ToUtf8String(beyond).c_str()) == "?");
}
