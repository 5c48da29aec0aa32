// YAML forms of the math types and enums, and a record with one field of every
// kind written to text, parsed back and compared.

#include <cmath>
#include <kyaml/kyaml.h>
#include "ReflectionFixtures.h"
#include "KEngine/KMath.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/ReflectEnum.h"

// Checks that math types, enums and a record holding many field kinds keep their values when
// reflection writes them to YAML and reads them back. Each type is reached through
// GetReflectedType, which the fixture enums specialise here. ReadFrom feeds hand-written text to a
// chosen starting value, so a test can see what a read leaves alone, while RoundTrip goes from
// value to text to a fresh value. Other cases call the descriptions directly to check names,
// sizes, fields, method order and invocation.
enum class FixtureButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

// One byte wide on purpose for the tests: casts must touch a single byte, and 256 must wrap to 0.
// Plane2D is a combination, 1 + 2 + 32 = 35, and All is the sum of the six single bits, 63.
enum class FixtureDof : uint8_t
{
    None = 0,
    TranslationX = 1,
    TranslationY = 2,
    TranslationZ = 4,
    RotationX = 8,
    RotationY = 16,
    RotationZ = 32,
    Plane2D = 35,
    All = 63,
};

// The negative enumerator exercises sign handling. Count is an ordinary enumerator to the
// reflection, so the entry list has four members.
enum class FixtureAxis : int32_t
{
    Invalid = -1,
    LeftX = 0,
    LeftY = 1,
    Count = 2,
};

// Has no enumerator for zero, so the first listed entry must have the value 1 and nothing may be
// added for an empty mask.
enum class FixtureFlags : int32_t
{
    FlagValA = 1,
    FlagValB = 2,
    FlagValC = 4,
};

// An explicit specialisation must be declared before any use that would instantiate the general
// template, so these stand ahead of the code that asks for the types.
template <> ReflectedTypeBase* GetReflectedType<FixtureButton>();
template <> ReflectedTypeBase* GetReflectedType<FixtureDof>();
template <> ReflectedTypeBase* GetReflectedType<FixtureAxis>();
template <> ReflectedTypeBase* GetReflectedType<FixtureFlags>();

template <>
ReflectedTypeBase* GetReflectedType<FixtureButton>()
{
    // The second template argument is what IsFlags() reports: false here and for FixtureAxis, true
    // for FixtureDof and FixtureFlags.
    return GetEnumDescription<FixtureButton, false>("FixtureButton");
}

template <>
ReflectedTypeBase* GetReflectedType<FixtureDof>()
{
    return GetEnumDescription<FixtureDof, true>("FixtureDof");
}

template <>
ReflectedTypeBase* GetReflectedType<FixtureAxis>()
{
    return GetEnumDescription<FixtureAxis, false>("FixtureAxis");
}

template <>
ReflectedTypeBase* GetReflectedType<FixtureFlags>()
{
    return GetEnumDescription<FixtureFlags, true>("FixtureFlags");
}

namespace
{
    // Malformed text ends the running test at the REQUIRE, so callers can use the returned tree
    // without checking it.
    kyaml::Tree ParsedTree(const char* text)
    {
        kyaml::Tree tree;
        REQUIRE(kyaml::Parse(tree, text));
        return tree;
    }

    // The text must hold the value under the key "v"; any other key plays the part of a missing
    // node. The value is taken by copy and returned after the read, so whatever Deserialize did
    // not write still shows the caller's start. The tree is a local, which keeps it alive during
    // the read.
    template <class T>
    T ReadFrom(const char* text, T value)
    {
        kyaml::Tree tree = ParsedTree(text);
        GetReflectedType<T>()->Deserialize(SerializationContext(tree.Root()).Child("v"), &value);
        return value;
    }

    // Passes through real text instead of handing the writer straight to Deserialize, so quoting
    // and number formatting are tested too. The result starts as T{}, so a part that is not read
    // back differs from the source unless the source held the default.
    template <class T>
    T RoundTrip(const T& value)
    {
        SerializationContext writer;
        GetReflectedType<T>()->Serialize(writer, &value);
        kyaml::Tree tree;
        REQUIRE(kyaml::Parse(tree, ToYaml(writer)));
        T back{};
        GetReflectedType<T>()->Deserialize(SerializationContext(tree.Root()), &back);
        return back;
    }

    // Compares the 16 elements by absolute difference, so the tolerance does not grow with large
    // elements.
    bool Near(const ke::Matrix4& a, const ke::Matrix4& b, float tolerance)
    {
        for (int i = 0; i < 16; ++i)
        {
            // Written so that a NaN on either side counts as a difference.
            if (!(std::fabs(a(i) - b(i)) <= tolerance))
                return false;
        }
        return true;
    }

    // One field of every kind.
    struct AllFields
    {
        // The initialisers in this struct differ from what the round trip test assigns, so a field
        // that is skipped on writing or reading fails its check.
        bool flag = false;
        int i32 = 0;
        unsigned u32 = 0;
        int64_t i64 = 0;
        uint64_t u64 = 0;
        float f = 0;
        double d = 0;
        ke::string text;
        // Does not own its characters: after a read they must live somewhere that outlasts the
        // parsed tree.
        ke::string_view view;
        FixtureButton button = FixtureButton::Left;
        FixtureAxis axis = FixtureAxis::LeftX;
        ke::Vector2 v2{0, 0};
        ke::Vector3 v3;
        ke::Vector4 v4{0, 0, 0, 0};
        ke::Vector2Int v2i{0, 0};
        ke::Vector3Int v3i{0, 0, 0};
        ke::Quaternion q{0, 0, 0, 1};
        Color color;
        ke::vector<int> ints;
        ke::vector<ke::string> strings;
        ke::vector<ke::vector<float>> nested;
        ke::vector<FixtureBase> records;

        static ReflectedTypeBase* TypeOf()
        {
            // Static, so the same pointer is handed to DescribeType on each call and keeps its
            // value between them.
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<AllFields>(staticType, "AllFields", [](ReflectedTypeBase* t) {
                // These names are the YAML keys. The NUL test spells out "text", "view" and
                // "strings" in its input and expects 'view' in a warning, so renaming one here
                // means changing that test.
                ReflectUtils::AddVar(t, "flag", &AllFields::flag);
                ReflectUtils::AddVar(t, "i32", &AllFields::i32);
                ReflectUtils::AddVar(t, "u32", &AllFields::u32);
                ReflectUtils::AddVar(t, "i64", &AllFields::i64);
                ReflectUtils::AddVar(t, "u64", &AllFields::u64);
                ReflectUtils::AddVar(t, "f", &AllFields::f);
                ReflectUtils::AddVar(t, "d", &AllFields::d);
                ReflectUtils::AddVar(t, "text", &AllFields::text);
                ReflectUtils::AddVar(t, "view", &AllFields::view);
                ReflectUtils::AddVar(t, "button", &AllFields::button);
                ReflectUtils::AddVar(t, "axis", &AllFields::axis);
                ReflectUtils::AddVar(t, "v2", &AllFields::v2);
                ReflectUtils::AddVar(t, "v3", &AllFields::v3);
                ReflectUtils::AddVar(t, "v4", &AllFields::v4);
                ReflectUtils::AddVar(t, "v2i", &AllFields::v2i);
                ReflectUtils::AddVar(t, "v3i", &AllFields::v3i);
                ReflectUtils::AddVar(t, "q", &AllFields::q);
                ReflectUtils::AddVar(t, "color", &AllFields::color);
                ReflectUtils::AddVar(t, "ints", &AllFields::ints);
                ReflectUtils::AddVar(t, "strings", &AllFields::strings);
                ReflectUtils::AddVar(t, "nested", &AllFields::nested);
                ReflectUtils::AddVar(t, "records", &AllFields::records);
            });
        }
    };
}

TEST_CASE("Vectors are sequences, short or misshapen nodes leave them alone", "[math]")
{
    // No row contains a 9, so a component that is still 9 was not written.
    const ke::Vector3 start(9, 9, 9);
    struct Row
    {
        const char* text;
        ke::Vector3 expected;
    };
    // Too few elements leave the whole vector alone instead of filling its front: [1, 2] gives 9,
    // 9, 9. A fourth element is ignored, and the map form is not accepted for this float vector.
    const Row rows[] = {
        {"v: [1, 2, 3]", {1, 2, 3}}, {"v: [1, 2]", start}, {"v: [1, 2, 3, 4]", {1, 2, 3}},
        {"v: {x: 1, y: 2, z: 3}", start}, {"v: 5", start}, {"w: [1, 2, 3]", start},
    };
    for (const Row& row : rows)
    {
        INFO(row.text);
        const ke::Vector3 v = ReadFrom(row.text, start);
        CHECK((v.x == row.expected.x && v.y == row.expected.y && v.z == row.expected.z));
    }
    const ke::Vector2 v2 = ReadFrom("v: [0.5, -1]", ke::Vector2(0, 0));
    CHECK((v2.x == 0.5f && v2.y == -1.0f));
    const ke::Vector4 v4 = RoundTrip(ke::Vector4(1, 2, 3, 4.5f));
    CHECK((v4.x == 1 && v4.w == 4.5f));

    struct IntRow
    {
        const char* text;
        ke::Vector2Int expected;
    };
    // Integer vectors also read from maps. One entry is too few and changes nothing, but {x: 3, z:
    // 9} has two and is accepted: x becomes 3, the absent y keeps 7, and z is ignored.
    const IntRow intRows[] = {
        {"v: {x: 3}", {7, 7}}, {"v: {x: 3, y: 4}", {3, 4}}, {"v: {x: 3, z: 9}", {3, 7}}, {"v: [5, 6]", {5, 6}}, {"v: [5]", {7, 7}},
    };
    for (const IntRow& row : intRows)
    {
        INFO(row.text);
        CHECK(ReadFrom(row.text, ke::Vector2Int(7, 7)) == row.expected);
    }
    CHECK(ReadFrom("v: {x: 1, y: 2, z: 3}", ke::Vector3Int(0, 0, 0)) == ke::Vector3Int(1, 2, 3));
}

TEST_CASE("Quaternions are maps of their raw components", "[math]")
{
    // Not of unit length: the squares add up to 0.95. Normalising on either side of the trip would
    // break the exact comparison below.
    const ke::Quaternion q(0.1f, -0.2f, 0.3f, 0.9f);
    const ke::Quaternion back = RoundTrip(q);
    CHECK((back.x == q.x && back.y == q.y && back.z == q.z && back.w == q.w));

    SerializationContext writer;
    GetReflectedType<ke::Quaternion>()->Serialize(writer, &q);
    ke::vector<ke::string> keys = writer.GetChildrenNames();
    REQUIRE(keys.size() == 4);
    CHECK(keys[0] == ke::string("x"));
    CHECK(keys[3] == ke::string("w"));

    // Four entries are enough, even though two are unknown keys. The missing x and z become 0
    // instead of keeping the starting 5, whereas the map of two entries below is refused and
    // leaves the 5s.
    const ke::Quaternion partial = ReadFrom("v: {y: 1, w: 0.5, extra: 1, more: 2}", ke::Quaternion(5, 5, 5, 5));
    CHECK((partial.x == 0 && partial.y == 1 && partial.z == 0 && partial.w == 0.5f));
    const ke::Quaternion tooSmall = ReadFrom("v: {x: 1, y: 1}", ke::Quaternion(5, 5, 5, 5));
    CHECK(tooSmall.x == 5);
}

TEST_CASE("Matrices are written as a transform when that rebuilds them", "[math]")
{
    // Radians here, but the text holds degrees: x is written as about 17.19, which is 0.3 times
    // 57.2957764.
    const ke::Vector3 euler(0.3f, -1.1f, 0.7f);
    const ke::Matrix4 trs = ke::Matrix4::Transform(ke::Vector3(1, 2, 3), ke::Quaternion::FromEulerAngles(euler).ToMatrix(), ke::Vector3(2, 2, 0.5f));
    SerializationContext writer;
    GetReflectedType<ke::Matrix4>()->Serialize(writer, &trs);
    REQUIRE(writer.IsMap());
    ke::vector<ke::string> keys = writer.GetChildrenNames();
    REQUIRE(keys.size() == 3);
    CHECK(keys[0] == ke::string("pos"));
    CHECK(keys[1] == ke::string("euler"));
    CHECK(keys[2] == ke::string("scale"));
    float degreesX = 0;
    // The cast makes the lookup use the const members of the context, so reading the node cannot
    // go through a mutating overload.
    static_cast<const SerializationContext&>(writer).Child("euler").Child(0) >> degreesX;
    CHECK(std::fabs(degreesX - 0.3f * 57.2957764f) < 1e-3f);
    // Needs a tolerance because the matrix is split into position, angles and scale and then
    // rebuilt, which rounds. The sheared matrix below keeps its raw elements and must match
    // exactly.
    CHECK(Near(RoundTrip(trs), trs, 1e-4f));

    ke::Matrix4 sheared = ke::Matrix4::Identity();
    // One off-diagonal element skews the axes, so no position, rotation and scale can rebuild the
    // matrix and the 16 elements are written instead.
    sheared(0, 1) = 0.5f;
    SerializationContext shearWriter;
    GetReflectedType<ke::Matrix4>()->Serialize(shearWriter, &sheared);
    CHECK(shearWriter.IsSequence());
    CHECK(shearWriter.Size() == 16);
    CHECK(RoundTrip(sheared) == sheared);

    // A zero scale cannot be divided out of the rotation: the raw elements are kept.
    const ke::Matrix4 flattened = ke::Matrix4::Transform(ke::Vector3(1, 2, 3), ke::Quaternion::FromEulerAngles(euler).ToMatrix(), ke::Vector3(0, 1, 1));
    SerializationContext flatWriter;
    GetReflectedType<ke::Matrix4>()->Serialize(flatWriter, &flattened);
    CHECK(flatWriter.IsSequence());
    CHECK(Near(RoundTrip(flattened), flattened, 1e-6f));

    // Twelve elements are accepted and the last four become 0. Element 15 proves this, since it is
    // 1 in the identity matrix the read starts from.
    const ke::Matrix4 twelve = ReadFrom("v: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]", ke::Matrix4::Identity());
    CHECK(twelve(11) == 12.0f);
    CHECK((twelve(12) == 0 && twelve(15) == 0));

    // Starting from zero shows that the missing rotation and scale are filled in as none and one,
    // not kept from the old value. The position lands in column 3, as the expected matrix spells
    // out.
    const ke::Matrix4 moved = ReadFrom("v: {pos: [4, 5, 6]}", ke::Matrix4::Zero());
    ke::Matrix4 expected = ke::Matrix4::Identity();
    expected(0, 3) = 4;
    expected(1, 3) = 5;
    expected(2, 3) = 6;
    CHECK(Near(moved, expected, 1e-6f));
    CHECK(Near(ReadFrom("v: {}", ke::Matrix4::Zero()), ke::Matrix4::Identity(), 1e-6f));
}

TEST_CASE("Colours read from maps, sequences and packed integers", "[math]")
{
    const Color start(0.2f, 0.2f, 0.2f, 0.2f);
    struct Row
    {
        const char* text;
        Color expected;
    };
    // 4278190335 is 0xFF0000FF: the outer bytes, 255, give red and alpha 1, the middle ones give
    // green and blue 0. Unlike the vectors, a short sequence fills the channels it has, so [0.5]
    // changes red alone, and a fifth element is ignored.
    const Row rows[] = {
        {"v: 4278190335", {1, 0, 0, 1}},
        {"v: [0.5]", {0.5f, 0.2f, 0.2f, 0.2f}},
        {"v: [1, 0.5, 0.25, 0, 9]", {1, 0.5f, 0.25f, 0}},
        {"v: {g: 1}", {0.2f, 1, 0.2f, 0.2f}},
        {"v: []", start},
        {"v: notanumber", start},
    };
    for (const Row& row : rows)
    {
        INFO(row.text);
        CHECK(ReadFrom(row.text, start) == row.expected);
    }
    CHECK(RoundTrip(Color(0.1f, 0.2f, 0.3f, 0.4f)) == Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_CASE("Math descriptions carry names, sizes, fields and methods", "[math]")
{
    struct Row
    {
        ReflectedTypeBase* type;
        const char* name;
        size_t size;
        size_t fields;
        std::vector<std::string> methods;
    };
    // Quaternion and Matrix4 list no fields although they have a size. Methods are compared in
    // order, because code below picks them by index.
    const Row rows[] = {
        {GetReflectedType<ke::Vector2>(), "Vector2", 8, 2, {"Distance"}},
        {GetReflectedType<ke::Vector3>(), "Vector3", 12, 3, {"Lerp"}},
        {GetReflectedType<ke::Vector4>(), "Vector4", 16, 4, {}},
        {GetReflectedType<ke::Vector2Int>(), "Vector2Int", 8, 2, {}},
        {GetReflectedType<ke::Vector3Int>(), "Vector3Int", 12, 3, {}},
        {GetReflectedType<ke::Quaternion>(), "Quaternion", 16, 0, {"LookAt", "scalar", "set_scalar", "vector", "set_vector"}},
        {GetReflectedType<ke::Matrix4>(), "Matrix4", 64, 0, {"Identity"}},
        {GetReflectedType<Color>(), "Color", 16, 4, {"Lerp"}},
    };
    for (const Row& row : rows)
    {
        INFO(row.name);
        // Wrapped in std::string so that the characters are compared, not the two pointers.
        CHECK(std::string(row.type->GetName()) == row.name);
        CHECK(row.type->SizeOf() == row.size);
        CHECK(row.type->fields.size() == row.fields);
        std::vector<std::string> methods;
        for (const ReflectedMethod& method : row.type->methods)
            methods.push_back(method.name);
        CHECK(methods == row.methods);
    }
    // Index 1 is "scalar" in the table above; reordering the quaternion's methods would make this
    // call a different one.
    const ReflectedMethod& scalar = GetReflectedType<ke::Quaternion>()->methods[1];
    CHECK(scalar.objectType == GetReflectedType<ke::Quaternion>());
    ke::Quaternion q(0, 0, 0, 0.25f);
    float w = 0;
    // The arguments are the object, the place for the result, and the argument array, which is
    // null because this method takes none.
    scalar.Invoke(&q, &w, nullptr);
    CHECK(w == 0.25f);
    CHECK(std::string(GetReflectedType<Color>()->methods[0].ToString().c_str()) == "Color void::Lerp (Color, Color, float)");
}

TEST_CASE("Math records and static functions are described for scripts", "[math]")
{
    ReflectedTypeBase* aabb = AABB::TypeOf();
    CHECK(std::string(aabb->GetName()) == "AABB");
    REQUIRE(aabb->fields.size() == 2);
    CHECK(aabb->fields[1].name == ke::string("max"));
    CHECK(aabb->fields[1].type == GetReflectedType<ke::Vector3>());
    CHECK(RectInt::TypeOf()->fields[0].type == GetReflectedType<ke::Vector2Int>());

    AABB box(ke::Vector3(-1, -2, -3), ke::Vector3(1, 2, 3));
    const AABB boxBack = RoundTrip(box);
    CHECK((boxBack.min == box.min && boxBack.max == box.max));
    AABB copy;
    // The destination comes first, the source second.
    aabb->CopyAssign(&copy, &box);
    CHECK(copy.max == box.max);
    // The text has no min, so the corner at -1, -1 comes from the default RectInt the read starts
    // with.
    const RectInt rectBack = ReadFrom("v: {max: [4, 5]}", RectInt());
    CHECK(rectBack == RectInt(ke::Vector2Int(-1, -1), ke::Vector2Int(4, 5)));

    std::vector<std::string> names;
    for (const ReflectedMethod& method : Mathf::TypeOf()->methods)
        names.push_back(method.name);
    // The calls below rely on this order: 3 is SetPos, 7 is InverseLerp and 8 is Lerp.
    CHECK(names == std::vector<std::string>{"Abs", "SetRot", "GetRot", "SetPos", "GetPos", "SetScale", "GetScale", "InverseLerp", "Lerp"});
    const ReflectedMethod& inverseLerp = Mathf::TypeOf()->methods[7];
    CHECK(std::string(inverseLerp.ToString().c_str()) == "float void::InverseLerp (floata, floatb, floatinvT)");
    // A factor of 15 would give 150 unclamped; the expected 10 shows that Lerp limits it to 1.
    float a = 0, b = 10, t = 15, result = 0;
    // Invoke takes one pointer per parameter, in parameter order. A static function gets a null
    // object.
    void* args[] = {&a, &b, &t};
    Mathf::TypeOf()->methods[8].Invoke(nullptr, &result, args);
    CHECK(result == 10.0f);
    ke::Matrix4 m = ke::Matrix4::Identity();
    ke::Vector3 position(1, 2, 3);
    // SetPos changes the caller's matrix through the first pointer, and there is no result to
    // store. Element (1, 3) is then the y of the position.
    void* setArgs[] = {&m, &position};
    Mathf::TypeOf()->methods[3].Invoke(nullptr, nullptr, setArgs);
    CHECK(m(1, 3) == 2.0f);

    CHECK(std::string(Random::TypeOf()->methods[0].ToString().c_str()) == "float void::Range (floatminInclusive, floatmaxExclusive)");
    CHECK(std::string(Random::TypeOf()->methods[1].name) == "InsideUnitSphere");
}

TEST_CASE("Enums are stored as unsigned numbers", "[enum]")
{
    // An unchecked cast, valid because GetReflectedType returns an enum description for this type.
    auto* button = static_cast<ReflectedTypeEnumBase*>(GetReflectedType<FixtureButton>());
    CHECK(button->IsEnum());
    CHECK(button->IsTriviallyDestructable());
    CHECK(!button->IsFlags());
    CHECK(button->SizeOf() == 4);

    FixtureButton middle = FixtureButton::Middle;
    SerializationContext writer;
    button->Serialize(writer, &middle);
    CHECK(std::string(writer.GetYamlNode().Val()) == "2");

    FixtureAxis invalid = FixtureAxis::Invalid;
    auto* axis = static_cast<ReflectedTypeEnumBase*>(GetReflectedType<FixtureAxis>());
    SerializationContext axisWriter;
    axis->Serialize(axisWriter, &invalid);
    // The value -1 is widened with its sign to 64 bits and then written as unsigned, giving 2^64 -
    // 1. Reading it back keeps the low four bytes, which are -1 again.
    CHECK(std::string(axisWriter.GetYamlNode().Val()) == "18446744073709551615");
    FixtureAxis axisBack = FixtureAxis::LeftX;
    axis->Deserialize(axisWriter, &axisBack);
    CHECK(axisBack == FixtureAxis::Invalid);
    // CastToU64 widens the four stored bytes with zeros, giving 2^32 - 1, whereas the entry list
    // holds the sign-extended 2^64 - 1. For a negative enumerator the two numbers therefore
    // differ.
    CHECK(axis->CastToU64(&invalid) == 4294967295ull);
    REQUIRE(axis->GetEnumEntries().size() == 4);
    CHECK(axis->GetEnumEntries()[0].value == 18446744073709551615ull);
    CHECK(axis->GetEnumEntries()[0].name == ke::string_view("Invalid"));

    auto* dof = static_cast<ReflectedTypeEnumBase*>(GetReflectedType<FixtureDof>());
    CHECK(dof->IsFlags());
    CHECK(dof->SizeOf() == 1);
    // Seven names for zero and the single bits, plus the combinations Plane2D and All, which are
    // listed like the others.
    REQUIRE(dof->GetEnumEntries().size() == 9);
    CHECK(dof->GetEnumEntries()[0].name == ke::string_view("None"));
    CHECK(dof->GetEnumEntries()[8].value == 63);
    // 17 is 1 + 16, a combination without a name of its own, and must be kept as it is. 256 does
    // not fit one byte and wraps to 0; starting from All proves that the write took place. Text
    // that is no number, or a missing key, leaves the start value.
    CHECK(ReadFrom("v: 17", FixtureDof::None) == FixtureDof(17));
    CHECK(ReadFrom("v: 256", FixtureDof::All) == FixtureDof::None);
    CHECK(ReadFrom("v: oops", FixtureDof::Plane2D) == FixtureDof::Plane2D);
    CHECK(ReadFrom("w: 3", FixtureDof::Plane2D) == FixtureDof::Plane2D);

    auto* flags = static_cast<ReflectedTypeEnumBase*>(GetReflectedType<FixtureFlags>());
    CHECK(flags->GetEnumEntries().size() == 3);
    CHECK(flags->GetEnumEntries()[0].value == 1);

    // The four-byte variable shows how far the cast writes: just the lowest byte changes, from DD
    // to 88, and its neighbours survive. The expected number assumes a little-endian machine.
    uint32_t wide = 0xAABBCCDD;
    dof->CastFromU64(&wide, 0x1122334455667788ull);
    CHECK(wide == 0xAABBCC88);
    ReflectedTypeEnum<FixtureButton, false> oddSize("Odd");
    // A width that matches no integer type: writing must do nothing and reading must give 0. The
    // description is a local object, so the shared one for FixtureButton keeps its size.
    oddSize.m_size = 3;
    uint32_t untouched = 5;
    oddSize.CastFromU64(&untouched, 9);
    CHECK(untouched == 5);
    CHECK(oddSize.CastToU64(&untouched) == 0);
}

TEST_CASE("A record with every kind of field survives text", "[serialization]")
{
    const char viewText[] = "a view";
    AllFields source;
    source.flag = true;
    source.i32 = -7;
    // Larger than the biggest int, 2147483647, just as the u64 value below exceeds the biggest
    // int64_t. Parsing either as signed would lose it.
    source.u32 = 4000000000u;
    source.i64 = -9000000000000000000;
    source.u64 = 18000000000000000000ull;
    // Six significant digits would turn this into 12345.7, so the exact comparison below fails
    // unless enough digits are written. The double tests the same with nine digits.
    source.f = 12345.67f;
    source.d = 123456.789;
    // A colon with a space, a hash and quotes all have meaning in YAML, so the writer has to quote
    // or escape them.
    source.text = "text: with # and \"quotes\"";
    // The array holds the terminating NUL as well, so one is subtracted to keep it out of the
    // view.
    source.view = ke::string_view(viewText, sizeof(viewText) - 1);
    source.button = FixtureButton::Right;
    source.axis = FixtureAxis::Invalid;
    source.v2 = {1, 2};
    source.v3 = {3, 4, 5};
    source.v4 = {6, 7, 8, 9};
    source.v2i = {-1, 1};
    source.v3i = {1, 2, 3};
    source.q = {0, 0.6f, 0, 0.8f};
    source.color = {1, 0.5f, 0.25f, 1};
    source.ints.push_back(1);
    source.ints.push_back(-2);
    // Written without quotes, these three would read as nothing, a boolean and a list item instead
    // of strings.
    source.strings.push_back("");
    source.strings.push_back("true");
    source.strings.push_back("- dash");
    // The first inner list stays empty, so an empty sequence must survive inside another one.
    source.nested.resize(2);
    source.nested[1].push_back(0.25f);
    source.records.resize(1);
    // The other member checked at the end, b, is left at its default and must come back as 2.
    source.records[0].a = 42;

    SerializationContext writer;
    AllFields::TypeOf()->Serialize(writer, &source);
    const std::string text = ToYaml(writer);
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, text));
    AllFields back;
    {
        AllFields::TypeOf()->Deserialize(SerializationContext(tree.Root()), &back);
    }
    tree.Clear();  // the view must not point into the tree

    INFO(text);
    CHECK(back.flag);
    CHECK(back.i32 == -7);
    CHECK(back.u32 == 4000000000u);
    CHECK(back.i64 == source.i64);
    CHECK(back.u64 == source.u64);
    CHECK(back.f == source.f);
    CHECK(back.d == source.d);
    CHECK(back.text == source.text);
    CHECK(back.view == source.view);
    CHECK(back.button == FixtureButton::Right);
    CHECK(back.axis == FixtureAxis::Invalid);
    CHECK((back.v2 == source.v2 && back.v3 == source.v3 && back.v2i == source.v2i && back.v3i == source.v3i));
    CHECK((back.v4.x == 6 && back.v4.w == 9));
    CHECK((back.q.y == 0.6f && back.q.w == 0.8f));
    CHECK(back.color == source.color);
    // The size checks are REQUIRE where elements are indexed next, so a short list stops the test
    // before an element is read out of bounds.
    REQUIRE(back.ints.size() == 2);
    CHECK(back.ints[1] == -2);
    REQUIRE(back.strings.size() == 3);
    CHECK(back.strings[0].empty());
    CHECK(back.strings[1] == ke::string("true"));
    CHECK(back.strings[2] == ke::string("- dash"));
    REQUIRE(back.nested.size() == 2);
    CHECK(back.nested[0].empty());
    CHECK(back.nested[1][0] == 0.25f);
    REQUIRE(back.records.size() == 1);
    CHECK(back.records[0].a == 42);
    CHECK(back.records[0].b == 2.0f);
}

TEST_CASE("Texts with NUL characters survive in strings and are refused by views", "[serialization]")
{
    kyaml::Tree tree;
    // YAML's \xff names the code point U+00FF, which takes two bytes in UTF-8, c3 bf. The text is
    // therefore four bytes long: 00 01 c3 bf.
    REQUIRE(kyaml::Parse(tree, "text: \"\\0\\x01\\xff\"\nview: \"a\\0b\"\nstrings:\n  - \"x\\0\"\n"));
    const char kept[] = "kept";
    AllFields read;
    // A recognisable earlier value, so the test can tell that a refused text leaves the view as it
    // was instead of emptying or shortening it.
    read.view = ke::string_view(kept, 4);
    // Has to exist before the read, so that the warning given during it can be counted afterwards.
    CaptureSink sink;
    AllFields::TypeOf()->Deserialize(SerializationContext(tree.Root()), &read);
    // The length is given because a std::string built from the bare literal would stop at its
    // first character, the NUL. The comparisons below pass size() for the same reason.
    const std::string bytes("\0\x01\xc3\xbf", 4);
    CHECK(std::string(read.text.c_str(), read.text.size()) == bytes);
    REQUIRE(read.strings.size() == 1);
    CHECK(std::string(read.strings[0].c_str(), read.strings[0].size()) == std::string("x\0", 2));
    CHECK(read.view == ke::string_view(kept, 4));
    CHECK(sink.Count(LogLevel::Warning,
                     "Field 'view' holds a NUL character, which a text view cannot keep: the value is ignored") == 1);

    // Written and read again, the strings keep every byte.
    SerializationContext writer;
    // The view still holds "kept" here, so this second trip tests the NUL bytes in the strings
    // alone.
    AllFields::TypeOf()->Serialize(writer, &read);
    const std::string text = ToYaml(writer);
    INFO(text);
    kyaml::Tree again;
    REQUIRE(kyaml::Parse(again, text));
    AllFields back;
    AllFields::TypeOf()->Deserialize(SerializationContext(again.Root()), &back);
    CHECK(std::string(back.text.c_str(), back.text.size()) == bytes);
    REQUIRE(back.strings.size() == 1);
    CHECK(std::string(back.strings[0].c_str(), back.strings[0].size()) == std::string("x\0", 2));
}
