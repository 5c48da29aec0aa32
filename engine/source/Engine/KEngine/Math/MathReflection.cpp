/*
 * Gives the math types their serialized form and their reflected descriptions. Each
 * GetReflectedType specialisation ties a Serialize and Deserialize pair to a static description
 * and fills in fields and methods on the first call, while the TypeOf functions do the same for
 * records and for groups of static functions. The registrators at the end call all of these during
 * static initialisation. The vector readers start from the value's present contents, so input they
 * do not accept leaves it unchanged.
 */
#include "KEngine/Math/MathReflection.h"

#include <cmath>
#include <kyaml/kyaml.h>
#include "KEngine/KMath.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/SerializationContext.h"

namespace
{
    // Angles are stored in degrees but the quaternion functions work in radians; these two convert
    // at that border.
    constexpr float radToDeg = 57.2957764f;
    constexpr float degToRad = 0.0174532924f;

    // N cannot be deduced from a pointer, so callers state it and must pass at least that many
    // components.
    template <class T, int N>
    void WriteSequence(SerializationContext& ctx, const T* components)
    {
        ctx.SetType(SerializationContextType::Sequence);
        for (int i = 0; i < N; ++i)
            ctx.Child(i) << components[i];
    }

    // Reads N elements when the node is a sequence of at least N.
    template <class T, int N>
    void ReadSequence(const SerializationContext& ctx, T* components)
    {
        // All or nothing on length: a sequence of two read as a Vector3 changes no component,
        // while one of five supplies its first three and the rest is ignored.
        if (!ctx.IsDefined() || !ctx.IsSequence() || ctx.Size() < N)
            return;
        for (int i = 0; i < N; ++i)
            ctx.Child(i) >> components[i];
    }

    // Leaves value as it was when the key is missing, which lets callers put their default in it
    // beforehand.
    template <class T>
    void ReadKeyIfPresent(const SerializationContext& ctx, const char* key, T& value)
    {
        const SerializationContext child = ctx.Child(key);
        if (child.IsDefined())
            child >> value;
    }

    // Integer vectors also read from a map of "x", "y" (, "z").
    template <int N>
    void ReadIntVector(const SerializationContext& ctx, int32_t* components)
    {
        static const char* const keys[] = {"x", "y", "z"};
        // The size test covers maps too, so a map holding just "x" is ignored even though that key
        // could be read.
        if (!ctx.IsDefined() || ctx.Size() < N)
            return;
        if (ctx.IsSequence())
        {
            ReadSequence<int32_t, N>(ctx, components);
            return;
        }
        if (!ctx.IsMap())
            return;
        // Keys are looked up one by one, so a map that is large enough but lacks "y" still sets x
        // and keeps the old y.
        for (int i = 0; i < N; ++i)
            ReadKeyIfPresent(ctx, keys[i], components[i]);
    }

    // Shared by the writer, which uses it to check its own result, and by the reader. Keeping one
    // function for both is what makes that check valid: a change made to just one side would let
    // matrices come back different from what was saved.
    ke::Matrix4 ComposeTransform(const ke::Vector3& position, const ke::Vector3& eulerDegrees, const ke::Vector3& scale)
    {
        const ke::Quaternion rotation = ke::Quaternion::FromEulerAngles(eulerDegrees * degToRad);
        return ke::Matrix4::Transform(position, rotation.ToMatrix(), scale);
    }
}

void SerializeVector2(SerializationContext& ctx, const ke::Vector2& value)
{
    const float components[] = {value.x, value.y};
    WriteSequence<float, 2>(ctx, components);
}

void DeserializeVector2(const SerializationContext& ctx, ke::Vector2& value)
{
    // Preloaded with the current value, so when ReadSequence returns early the assignment below
    // writes the same numbers back. The other vector readers work the same way.
    float components[] = {value.x, value.y};
    ReadSequence<float, 2>(ctx, components);
    value = ke::Vector2(components[0], components[1]);
}

void SerializeVector(SerializationContext& ctx, const ke::Vector3& value)
{
    const float components[] = {value.x, value.y, value.z};
    WriteSequence<float, 3>(ctx, components);
}

void DeserializeVector(const SerializationContext& ctx, ke::Vector3& value)
{
    float components[] = {value.x, value.y, value.z};
    ReadSequence<float, 3>(ctx, components);
    value = ke::Vector3(components[0], components[1], components[2]);
}

void SerializeVector4(SerializationContext& ctx, const ke::Vector4& value)
{
    const float components[] = {value.x, value.y, value.z, value.w};
    WriteSequence<float, 4>(ctx, components);
}

void DeserializeVector4(const SerializationContext& ctx, ke::Vector4& value)
{
    float components[] = {value.x, value.y, value.z, value.w};
    ReadSequence<float, 4>(ctx, components);
    value = ke::Vector4(components[0], components[1], components[2], components[3]);
}

void SerializeVector2Int(SerializationContext& ctx, const ke::Vector2Int& value)
{
    const int32_t components[] = {value.x, value.y};
    WriteSequence<int32_t, 2>(ctx, components);
}

void DeserializeVector2Int(const SerializationContext& ctx, ke::Vector2Int& value)
{
    int32_t components[] = {value.x, value.y};
    ReadIntVector<2>(ctx, components);
    value = ke::Vector2Int(components[0], components[1]);
}

void SerializeVector3Int(SerializationContext& ctx, const ke::Vector3Int& value)
{
    const int32_t components[] = {value.x, value.y, value.z};
    WriteSequence<int32_t, 3>(ctx, components);
}

void DeserializeVector3Int(const SerializationContext& ctx, ke::Vector3Int& value)
{
    int32_t components[] = {value.x, value.y, value.z};
    ReadIntVector<3>(ctx, components);
    value = ke::Vector3Int(components[0], components[1], components[2]);
}

void SerializeQuaternion(SerializationContext& ctx, const ke::Quaternion& value)
{
    ctx.SetType(SerializationContextType::Map);
    ctx.Child("x") << value.x;
    ctx.Child("y") << value.y;
    ctx.Child("z") << value.z;
    ctx.Child("w") << value.w;
}

// Absent "x", "y", "z" read as 0; an absent "w" keeps its value.
void DeserializeQuaternion(const SerializationContext& ctx, ke::Quaternion& value)
{
    // A map with fewer than four entries leaves the quaternion untouched. The zeroing below
    // therefore matters just for maps of four or more entries in which some component keys are
    // missing.
    if (!ctx.IsDefined() || !ctx.IsMap() || ctx.Size() < 4)
        return;
    value.x = value.y = value.z = 0.0f;
    ReadKeyIfPresent(ctx, "x", value.x);
    ReadKeyIfPresent(ctx, "y", value.y);
    ReadKeyIfPresent(ctx, "z", value.z);
    ReadKeyIfPresent(ctx, "w", value.w);
}

// Writes position, Euler angles and scale when these three can reproduce the matrix, and all 16
// elements otherwise. It splits the matrix, rebuilds it the way DeserializeMatrix4 will, and
// compares the two before choosing a form.
void SerializeMatrix4(SerializationContext& ctx, const ke::Matrix4& m)
{
    const ke::Vector3 position(m(0, 3), m(1, 3), m(2, 3));
    const ke::Vector3 scale = m.ScaleVector3D();
    // Dividing each basis column by its scale leaves the rotation alone. A zero scale divides 0 by
    // 0 here, and the not-a-number values travel on to the comparison below.
    const ke::Matrix3 rotationMatrix(m(0, 0) / scale.x, m(1, 0) / scale.x, m(2, 0) / scale.x,
                                     m(0, 1) / scale.y, m(1, 1) / scale.y, m(2, 1) / scale.y,
                                     m(0, 2) / scale.z, m(1, 2) / scale.z, m(2, 2) / scale.z);
    ke::Quaternion rotation = ke::Quaternion::FromMatrix(rotationMatrix);
    // Removes the rounding error left by the divisions before the angles are taken.
    rotation.Normalize();
    const ke::Vector3 euler = rotation.ToEulerAngles() * radToDeg;
    const ke::Matrix4 rebuilt = ComposeTransform(position, euler, scale);

    // One differing element is enough to give up the readable form. Shear is an example: no mix of
    // rotation and axis scale reproduces it. The tolerance is absolute, so a matrix with very
    // large elements may be written in full because of rounding alone.
    for (int i = 0; i < ke::Matrix4::kElements; ++i)
    {
        // A zero scale makes the rebuilt matrix NaN, which must count as a mismatch.
        if (!(std::fabs(m(i) - rebuilt(i)) <= 1e-4f))
        {
            // Elements go out in storage order, the same order in which DeserializeMatrix4 reads
            // them through m(i). Nothing has been written to ctx before this point, so the two
            // forms cannot mix.
            WriteSequence<float, ke::Matrix4::kElements>(ctx, m.Data());
            return;
        }
    }
    ctx.SetType(SerializationContextType::Map);
    SerializationContext pos = ctx.Child("pos");
    SerializeVector(pos, position);
    SerializationContext eulerChild = ctx.Child("euler");
    SerializeVector(eulerChild, euler);
    SerializationContext scaleChild = ctx.Child("scale");
    SerializeVector(scaleChild, scale);
}

// Accepts both forms that SerializeMatrix4 writes, telling them apart by whether the node is a
// sequence. Once the node is defined the old contents of m are replaced in full, unlike the vector
// readers, which keep what they cannot read.
void DeserializeMatrix4(const SerializationContext& ctx, ke::Matrix4& m)
{
    if (!ctx.IsDefined())
        return;
    if (ctx.IsSequence())
    {
        // Elements beyond the end of a short sequence stay 0, not their identity values: three
        // numbers give a matrix with the other 13 elements 0.
        m = ke::Matrix4::Zero();
        for (int i = 0; i < ke::Matrix4::kElements; ++i)
        {
            const SerializationContext child = ctx.Child(i);
            if (!child.IsDefined())
                break;
            child >> m(i);
        }
        return;
    }
    // Defaults for missing keys: no movement, no rotation and a scale of 1. A map holding just
    // "pos" thus gives a pure translation. A "pos" with fewer than three numbers also falls back
    // to its default.
    ke::Vector3 position(0, 0, 0);
    ke::Vector3 euler(0, 0, 0);
    ke::Vector3 scale(1, 1, 1);
    DeserializeVector(ctx.Child("pos"), position);
    DeserializeVector(ctx.Child("euler"), euler);
    DeserializeVector(ctx.Child("scale"), scale);
    m = ComposeTransform(position, euler, scale);
}

void SerializeColor(SerializationContext& ctx, const Color& value)
{
    ctx.Child("r") << value.r;
    ctx.Child("g") << value.g;
    ctx.Child("b") << value.b;
    ctx.Child("a") << value.a;
}

// A map (channels present), a sequence (up to four channels) or a packed
// 0xRRGGBBAA integer.
void DeserializeColor(const SerializationContext& ctx, Color& value)
{
    if (!ctx.IsDefined())
        return;
    if (ctx.IsMap())
    {
        // Channels that are not in the map keep the value the caller passed in.
        ReadKeyIfPresent(ctx, "r", value.r);
        ReadKeyIfPresent(ctx, "g", value.g);
        ReadKeyIfPresent(ctx, "b", value.b);
        ReadKeyIfPresent(ctx, "a", value.a);
        return;
    }
    if (ctx.IsSequence())
    {
        // A sequence of three sets the first three channels and leaves the fourth alone; elements
        // past the fourth are ignored.
        const int count = ctx.Size() < 4 ? ctx.Size() : 4;
        for (int i = 0; i < count; ++i)
            ctx.Child(i) >> value[i];
        return;
    }
    // Anything that is neither a map nor a sequence is tried as one number. 0xFF8000FF stands for
    // red FF, green 80, blue 00 and alpha FF. If the node does not read as an unsigned 32-bit
    // integer, value stays as it was.
    uint32_t packed = 0;
    if (ctx.GetYamlNode().Read(packed))
        value = Color::FromIntRGBA(packed);
}

// ---------------------------------------------------------------------------
// Descriptions: stored before their fields and methods are added, so the
// methods' object type is the description itself.

namespace
{
    // Fills a description once and returns the same object on each call. type and isInited are the
    // caller's function-local statics, so they outlive the call and the returned pointer stays
    // valid until the statics are destroyed.
    template <class T, class Fill>
    ReflectedTypeBase* DescribeMathType(ReflectedTypeCustom<T>& type, bool& isInited, Fill&& fill)
    {
        if (!isInited)
        {
            // Set before fill runs, so a request for the same type made during filling gets the
            // object back at once instead of starting a second fill. Moving it below fill would
            // allow endless recursion.
            isInited = true;
            fill(&type);
            // Comes after fill, so the fields and methods are already in place when this runs.
            ReflectUtils::EnsureInited(&type);
        }
        return &type;
    }
}

template <>
ReflectedTypeBase* GetReflectedType<ke::Vector2>()
{
    using ke::Vector2;
    // Being a function-local static, the description is built on the first call, so it is ready
    // even when the static initialisation of another source file asks for it first. The other
    // specialisations follow the same pattern.
    static ReflectedTypeCustom<Vector2> type("Vector2", SerializeVector2, DeserializeVector2);
    static bool isInited = false;
    return DescribeMathType(type, isInited, [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "x", &Vector2::x);
        ReflectUtils::AddVar(t, "y", &Vector2::y);
        // In types<>, the result comes first, then the object type, then the parameters. void in
        // second place marks a static function, which is called without an object.
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Distance", types<float, void, const Vector2&, const Vector2&>{},
                                                         &Vector2::Distance, ""));
    });
}

template <>
ReflectedTypeBase* GetReflectedType<ke::Vector3>()
{
    using ke::Vector3;
    static ReflectedTypeCustom<Vector3> type("Vector3", SerializeVector, DeserializeVector);
    static bool isInited = false;
    return DescribeMathType(type, isInited, [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "x", &Vector3::x);
        ReflectUtils::AddVar(t, "y", &Vector3::y);
        ReflectUtils::AddVar(t, "z", &Vector3::z);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Lerp", types<Vector3, void, const Vector3&, const Vector3&, float>{},
                                                         &Vector3::Lerp, ""));
    });
}

template <>
ReflectedTypeBase* GetReflectedType<ke::Vector4>()
{
    using ke::Vector4;
    static ReflectedTypeCustom<Vector4> type("Vector4", SerializeVector4, DeserializeVector4);
    static bool isInited = false;
    return DescribeMathType(type, isInited, [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "x", &Vector4::x);
        ReflectUtils::AddVar(t, "y", &Vector4::y);
        ReflectUtils::AddVar(t, "z", &Vector4::z);
        ReflectUtils::AddVar(t, "w", &Vector4::w);
    });
}

template <>
ReflectedTypeBase* GetReflectedType<ke::Vector2Int>()
{
    using ke::Vector2Int;
    static ReflectedTypeCustom<Vector2Int> type("Vector2Int", SerializeVector2Int, DeserializeVector2Int);
    static bool isInited = false;
    return DescribeMathType(type, isInited, [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "x", &Vector2Int::x);
        ReflectUtils::AddVar(t, "y", &Vector2Int::y);
    });
}

template <>
ReflectedTypeBase* GetReflectedType<ke::Vector3Int>()
{
    using ke::Vector3Int;
    static ReflectedTypeCustom<Vector3Int> type("Vector3Int", SerializeVector3Int, DeserializeVector3Int);
    static bool isInited = false;
    return DescribeMathType(type, isInited, [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "x", &Vector3Int::x);
        ReflectUtils::AddVar(t, "y", &Vector3Int::y);
        ReflectUtils::AddVar(t, "z", &Vector3Int::z);
    });
}

template <>
ReflectedTypeBase* GetReflectedType<ke::Quaternion>()
{
    using ke::Quaternion;
    using ke::Vector3;
    static ReflectedTypeCustom<Quaternion> type("Quaternion", SerializeQuaternion, DeserializeQuaternion);
    static bool isInited = false;
    return DescribeMathType(type, isInited, [](ReflectedTypeBase* t) {
        // Unlike the vectors, the quaternion gets no fields here. Its parts are reached through
        // the scalar and vector method pairs, whose object type is Quaternion because they are
        // member functions.
        ReflectUtils::AddMethod(t, GenerateMethodBinding("LookAt", types<Quaternion, void, const Vector3&, const Vector3&>{},
                                                         &Quaternion::LookAt, ""));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("scalar", types<float, Quaternion>{}, &Quaternion::scalar));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("set_scalar", types<void, Quaternion, float>{}, &Quaternion::set_scalar, ""));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("vector", types<Vector3, Quaternion>{}, &Quaternion::vector));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("set_vector", types<void, Quaternion, const Vector3&>{},
                                                         &Quaternion::set_vector, ""));
    });
}

template <>
ReflectedTypeBase* GetReflectedType<ke::Matrix4>()
{
    using ke::Matrix4;
    static ReflectedTypeCustom<Matrix4> type("Matrix4", SerializeMatrix4, DeserializeMatrix4);
    static bool isInited = false;
    return DescribeMathType(type, isInited, [](ReflectedTypeBase* t) {
        // Elements are not described one by one; saving and loading go through the
        // SerializeMatrix4 and DeserializeMatrix4 pair given above.
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Identity", types<Matrix4, void>{}, &Matrix4::Identity));
    });
}

template <>
ReflectedTypeBase* GetReflectedType<Color>()
{
    static ReflectedTypeCustom<Color> type("Color", SerializeColor, DeserializeColor);
    static bool isInited = false;
    return DescribeMathType(type, isInited, [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "r", &Color::r);
        ReflectUtils::AddVar(t, "g", &Color::g);
        ReflectUtils::AddVar(t, "b", &Color::b);
        ReflectUtils::AddVar(t, "a", &Color::a);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Lerp", types<Color, void, const Color&, const Color&, float>{},
                                                         &Color::Lerp, ""));
    });
}

// ---------------------------------------------------------------------------
// Records and the script-visible static functions of the math module.

ReflectedTypeBase* AABB::TypeOf()
{
    // Starts null and is handed to DescribeType, which works with this one pointer on later calls
    // as well. No serializer is given here, unlike the vector types: the record is described by
    // its two fields.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AABB>(staticType, "AABB", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "min", &AABB::min);
        ReflectUtils::AddVar(t, "max", &AABB::max);
    });
}

ReflectedTypeBase* RectInt::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RectInt>(staticType, "RectInt", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "min", &RectInt::min);
        ReflectUtils::AddVar(t, "max", &RectInt::max);
    });
}

// Describes a group of static functions rather than a value: no fields are added, and each binding
// has void as its object type.
ReflectedTypeBase* Mathf::TypeOf()
{
    using ke::Matrix4;
    using ke::Quaternion;
    using ke::Vector3;
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Mathf>(staticType, "Mathf", [](ReflectedTypeBase* t) {
        using FloatLerp = float (*)(const float&, const float&, float);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Abs", types<float, void, float>{}, &Mathf::Abs, ""));
        // The matrix is a non-const reference and the result is void, so the change is made in the
        // argument itself. SetPos and SetScale are bound in the same way.
        ReflectUtils::AddMethod(t, GenerateMethodBinding("SetRot", types<void, void, Matrix4&, const Quaternion&>{}, &Mathf::SetRot, ""));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetRot", types<Quaternion, void, const Matrix4&>{}, &Mathf::GetRot, ""));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("SetPos", types<void, void, Matrix4&, const Vector3&>{}, &Mathf::SetPos, ""));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetPos", types<Vector3, void, const Matrix4&>{}, &Mathf::GetPos, ""));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("SetScale", types<void, void, Matrix4&, const Vector3&>{}, &Mathf::SetScale, ""));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetScale", types<Vector3, void, const Matrix4&>{}, &Mathf::GetScale, ""));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("InverseLerp", types<float, void, const float&, const float&, float>{},
                                                         &Mathf::InverseLerp, "a", "b", "invT"));
        // The cast names the exact signature to bind, the one for float, and has to agree with the
        // types<> list beside it.
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Lerp", types<float, void, const float&, const float&, float>{},
                                                         static_cast<FloatLerp>(&Mathf::Lerp), "a", "b", "t"));
    });
}

ReflectedTypeBase* Random::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Random>(staticType, "Random", [](ReflectedTypeBase* t) {
        using FloatRange = float (*)(float, float);
        // Picks the float form of Range by its signature, as with Lerp in Mathf.
        ReflectUtils::AddMethod(t, GenerateMethodBinding("Range", types<float, void, float, float>{}, static_cast<FloatRange>(&Random::Range),
                                                         "minInclusive", "maxExclusive"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("InsideUnitSphere", types<ke::Vector3, void>{}, &Random::InsideUnitSphere));
    });
}

// These run from top to bottom during static initialisation, and each argument fills its
// description before the registrator is constructed. A new math type needs a line here as well as
// its description function; without one, its description is built only when some code asks for it.
static TypeRegistrator vector2Registrator(GetReflectedType<ke::Vector2>());
static TypeRegistrator vector3Registrator(GetReflectedType<ke::Vector3>());
static TypeRegistrator vector4Registrator(GetReflectedType<ke::Vector4>());
static TypeRegistrator quaternionRegistrator(GetReflectedType<ke::Quaternion>());
static TypeRegistrator vector2IntRegistrator(GetReflectedType<ke::Vector2Int>());
static TypeRegistrator vector3IntRegistrator(GetReflectedType<ke::Vector3Int>());
static TypeRegistrator matrix4Registrator(GetReflectedType<ke::Matrix4>());
static TypeRegistrator mathfRegistrator(Mathf::TypeOf());
static TypeRegistrator randomRegistrator(Random::TypeOf());
static TypeRegistrator rectIntRegistrator(RectInt::TypeOf());
static TypeRegistrator colorRegistrator(GetReflectedType<Color>());
static TypeRegistrator aabbRegistrator(AABB::TypeOf());
