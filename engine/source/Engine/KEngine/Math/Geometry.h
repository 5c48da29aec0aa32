#pragma once
// Bounding volumes and simple shapes. Corners of AABB and OBB are numbered by
// the signs of their half extents (x, y, z):
//   0 (-,+,+)  1 (-,-,+)  2 (+,-,+)  3 (+,+,+)  4 (+,+,-)  5 (+,-,-)  6 (-,-,-)  7 (-,+,-)

#include <array>
#include <cstdint>

#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Vector.h"

struct OBB;

// Six quads: +Z, -Z, +X, -X, +Y, -Y faces, in the corner numbering above.
const int32_t (&GetBoxQuadIndices())[24];
// Twelve triangles followed by twelve zeros (48 entries).
const int32_t (&GetBoxTriangleIndices())[48];

class ReflectedTypeBase;

struct AABB
{
    // The description (fields "min", "max"), defined with the math reflection.
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    // The empty box: the first Expand turns it into a point.
    ke::Vector3 min = ke::Vector3_max;
    ke::Vector3 max = -ke::Vector3_max;

    AABB() = default;
    AABB(const ke::Vector3& inMin, const ke::Vector3& inMax) : min(inMin), max(inMax) {}

    void Expand(const ke::Vector3& point);
    // Both corners of box enter, so an empty box widens this one to the whole float range.
    void Expand(const AABB& box);
    // max - min, each component at least 0.
    ke::Vector3 GetSize() const;
    float GetVolume() const;
    ke::Vector3 GetCenter() const { return (min + max) / 2.0f; }
    // Bounds inclusive; a not-a-number component is outside.
    bool Contains(const ke::Vector3& p) const;
    std::array<ke::Vector3, 8> GetVertices() const;
    OBB ToOBB() const;

    static const int32_t (&GetQuadIndices())[24] { return GetBoxQuadIndices(); }
    static const int32_t (&GetTriangleIndices())[48] { return GetBoxTriangleIndices(); }
};

struct OBB
{
    // Position, rotation and any scale of the box.
    ke::Matrix4 center = ke::Matrix4::Identity();
    ke::Vector3 halfSize;

    OBB() = default;
    OBB(const ke::Matrix4& inCenter, const ke::Vector3& size) : center(inCenter), halfSize(size * 0.5f) {}

    const ke::Matrix4& GetCenterMatrix() const { return center; }
    ke::Vector3 GetCenter() const { return center.GetColumn(3).xyz(); }
    ke::Vector3 GetSize() const { return halfSize * 2.0f; }
    const ke::Vector3& GetHalfSize() const { return halfSize; }
    // Corners transformed as points (divided by w).
    std::array<ke::Vector3, 8> GetVertices() const;
    AABB ToAABB() const;

    static const int32_t (&GetQuadIndices())[24] { return GetBoxQuadIndices(); }
    static const int32_t (&GetTriangleIndices())[48] { return GetBoxTriangleIndices(); }
};

OBB operator*(const ke::Matrix4& m, const OBB& box);
OBB operator*(const ke::Matrix4& m, const AABB& box);

struct Sphere
{
    ke::Vector3 pos;
    float radius;

    Sphere() = default;
    Sphere(const ke::Vector3& inPos, float inRadius) : pos(inPos), radius(inRadius) {}

    // Inclusive.
    bool Contains(const ke::Vector3& p) const;
    AABB ToAABB() const;
    void Expand(const ke::Vector3& p);
    // The smallest sphere enclosing both.
    static Sphere Combine(const Sphere& a, const Sphere& b);
    // Inclusive: spheres that only touch overlap.
    bool IsOverlapping(const Sphere& other) const;
};

// A sphere holding the image of s under m taken as affine (its last row is not read, as in the
// vertex shaders): the centre moved, the radius scaled by the longest of the three axes.
Sphere TransformAffine(const ke::Matrix4& m, const Sphere& s);

struct Ray
{
    const ke::Vector3 origin;
    const ke::Vector3 dir;

    Ray(const ke::Vector3& inOrigin, const ke::Vector3& inDir) : origin(inOrigin), dir(inDir) {}

    ke::Vector3 GetPoint(float t) const { return origin + dir * t; }
};

// Six planes (normal xyz, distance w) with normals pointing into the frustum:
// a point p is inside a plane when n . p + w >= 0.
struct Frustum
{
    ke::Matrix4 matrix;
    ke::Vector4 frustumPlanes[6];

    void SetFromViewProjection(const ke::Matrix4& viewProjection);
    const ke::Matrix4& GetMatrix() const { return matrix; }
    bool IsOverlapingSphere(const Sphere& s) const;
    bool ContainsSphere(const Sphere& s) const;
};

struct RectInt
{
    // The description (fields "min", "max"), defined with the math reflection.
    static ReflectedTypeBase* TypeOf();

    ke::Vector2Int min{-1, -1};
    ke::Vector2Int max{1, 1};

    RectInt() = default;
    RectInt(const ke::Vector2Int& inMin, const ke::Vector2Int& inMax) : min(inMin), max(inMax) {}

    // Both bounds inside.
    bool Contains(const ke::Vector2Int& p) const;
    // Inclusive like Contains: rectangles sharing only an edge overlap.
    bool IsOverlapping(const RectInt& other) const;
    bool operator==(const RectInt& o) const { return min == o.min && max == o.max; }
    bool operator!=(const RectInt& o) const { return !(*this == o); }
};

class GeomUtils
{
public:
    // The ray as an infinite line with a unit direction; points behind the origin count.
    static bool IsOverlapping(const Sphere& sphere, const Ray& ray);
};
