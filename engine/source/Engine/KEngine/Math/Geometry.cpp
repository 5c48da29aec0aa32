/*
 * Implements the boxes, spheres, frustum and integer rectangles used for bounds and overlap tests.
 * Box corners come from one table of signs that the index tables also rely on, so an AABB, an OBB
 * and their drawn faces agree on numbering. An AABB becomes an OBB to be transformed and returns
 * to an AABB by enclosing the eight moved corners. Frustum tests work on planes taken once from a
 * view-projection matrix.
 */
#include "KEngine/Math/Geometry.h"

#include "KEngine/Math/BxMath.h"

using ke::Vector3;

namespace
{
    // Every face is wound so that the cross product of its first two edges points out of the box.
    constexpr int32_t kQuadIndices[24] = {0, 1, 2, 3, 4, 5, 6, 7, 3, 2, 5, 4, 6, 1, 0, 7, 0, 3, 4, 7, 2, 1, 6, 5};
    // Quads are split along their first and third corners, except the -Y face, which is split
    // along corners 1 and 5. The trailing zeros form four triangles without area.
    constexpr int32_t kTriangleIndices[48] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 3, 2, 5, 3, 5, 4, 6, 1, 0, 6, 0, 7,
                                              0, 3, 4, 0, 4, 7, 2, 1, 5, 5, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    // Signs of the half extents per corner, in the shared corner numbering.
    constexpr float kCornerSigns[8][3] = {{-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},
                                          {1, 1, -1},  {1, -1, -1},  {-1, -1, -1}, {-1, 1, -1}};

    float MaxOf(float a, float b)
    {
        return a > b ? a : b;
    }
} // namespace

const int32_t (&GetBoxQuadIndices())[24]
{
    return kQuadIndices;
}

const int32_t (&GetBoxTriangleIndices())[48]
{
    return kTriangleIndices;
}

void AABB::Expand(const Vector3& point)
{
    // Both bounds are tested for the same point, as the first point of an empty box has to replace
    // both. A not-a-number component fails the comparisons and leaves the bounds alone.
    min = {point.x < min.x ? point.x : min.x, point.y < min.y ? point.y : min.y, point.z < min.z ? point.z : min.z};
    max = {point.x > max.x ? point.x : max.x, point.y > max.y ? point.y : max.y, point.z > max.z ? point.z : max.z};
}

void AABB::Expand(const AABB& box)
{
    Expand(box.min);
    Expand(box.max);
}

Vector3 AABB::GetSize() const
{
    const Vector3 d = max - min;
    // Clamping gives an empty box, whose max is below its min, a size and volume of 0 instead of
    // negative values.
    return {MaxOf(d.x, 0.0f), MaxOf(d.y, 0.0f), MaxOf(d.z, 0.0f)};
}

float AABB::GetVolume() const
{
    const Vector3 size = GetSize();
    return size.x * size.y * size.z;
}

bool AABB::Contains(const Vector3& p) const
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

std::array<Vector3, 8> AABB::GetVertices() const
{
    std::array<Vector3, 8> corners;
    for (int i = 0; i < 8; ++i)
    {
        const float* s = kCornerSigns[i];
        corners[i] = {s[0] < 0 ? min.x : max.x, s[1] < 0 ? min.y : max.y, s[2] < 0 ? min.z : max.z};
    }
    return corners;
}

OBB AABB::ToOBB() const
{
    OBB box;
    box.center.GetColumn(3) = ke::Vector4((min + max) * 0.5f, 1.0f);
    box.halfSize = GetSize() * 0.5f;
    return box;
}

std::array<Vector3, 8> OBB::GetVertices() const
{
    std::array<Vector3, 8> corners;
    for (int i = 0; i < 8; ++i)
    {
        // The corner is built in the box's own space; the matrix then adds rotation, scale and
        // position.
        corners[i] = center * (Vector3(kCornerSigns[i]) * halfSize);
    }
    return corners;
}

// The result encloses the box rather than matching it: half extents of 1 turned 45 degrees about Z
// reach about 1.414 in x and y.
AABB OBB::ToAABB() const
{
    AABB bounds;
    for (const Vector3& corner : GetVertices())
    {
        bounds.Expand(corner);
    }
    return bounds;
}

OBB operator*(const ke::Matrix4& m, const OBB& box)
{
    OBB result = box;
    // Only the matrix changes. Scale in m is therefore kept in center, and halfSize and GetSize do
    // not show it.
    result.center = m * box.center;
    return result;
}

OBB operator*(const ke::Matrix4& m, const AABB& box)
{
    return m * box.ToOBB();
}

bool Sphere::Contains(const Vector3& p) const
{
    return radius * radius >= Vector3::DistanceSquared(p, pos);
}

AABB Sphere::ToAABB() const
{
    const Vector3 extent{radius, radius, radius};
    return {pos - extent, pos + extent};
}

void Sphere::Expand(const Vector3& p)
{
    *this = Combine(*this, Sphere(p, 0.0f));
}

Sphere Sphere::Combine(const Sphere& a, const Sphere& b)
{
    const Vector3 d = a.pos - b.pos;
    // Concentric spheres have no direction between them to normalise, so the larger one is the
    // answer.
    if (d.LengthSquared() == 0.0f)
    {
        return {a.pos, MaxOf(a.radius, b.radius)};
    }
    const float distance = d.Length();
    const Vector3 n = d.Normalized();
    // The ends of the joined sphere along the line of centres. With a at x = 4 and b at 0, both of
    // radius 1, they are 5 and -1: centre 2, radius 3. If b had radius 10 they would be 10 and
    // -10, which is b itself.
    const Vector3 farOnA = a.pos + n * MaxOf(a.radius, b.radius - distance);
    const Vector3 farOnB = b.pos - n * MaxOf(b.radius, a.radius - distance);
    return {(farOnA + farOnB) / 2.0f, Vector3::Distance(farOnA, farOnB) / 2.0f};
}

bool Sphere::IsOverlapping(const Sphere& other) const
{
    const float reach = radius + other.radius;
    return (pos - other.pos).LengthSquared() <= reach * reach;
}

Sphere TransformAffine(const ke::Matrix4& m, const Sphere& s)
{
    const ke::Vector4 center = m * ke::Vector4(s.pos, 1.0f);
    const Vector3 scale = m.ScaleVector3D();
    return {center.xyz(), s.radius * MaxOf(scale.x, MaxOf(scale.y, scale.z))};
}

void Frustum::SetFromViewProjection(const ke::Matrix4& viewProjection)
{
    matrix = viewProjection;
    ke::bx::buildFrustumPlanes(frustumPlanes, viewProjection.Data());
}

bool Frustum::IsOverlapingSphere(const Sphere& s) const
{
    for (const ke::Vector4& plane : frustumPlanes)
    {
        // Rejects a sphere lying wholly behind one plane. A sphere outside near an edge or corner
        // can still pass all six tests. The negated comparison makes not-a-number input count as
        // outside.
        if (!(Vector3::DotProduct(plane.xyz(), s.pos) + plane.w + s.radius >= 0.0f))
        {
            return false;
        }
    }
    return true;
}

bool Frustum::ContainsSphere(const Sphere& s) const
{
    for (const ke::Vector4& plane : frustumPlanes)
    {
        if (!(Vector3::DotProduct(plane.xyz(), s.pos) + plane.w >= s.radius))
        {
            return false;
        }
    }
    return true;
}

bool RectInt::Contains(const ke::Vector2Int& p) const
{
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
}

bool RectInt::IsOverlapping(const RectInt& other) const
{
    return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y && other.min.y <= max.y;
}

bool GeomUtils::IsOverlapping(const Sphere& sphere, const Ray& ray)
{
    const Vector3 w = sphere.pos - ray.origin;
    // t is where the line comes closest to the centre. From the origin along +X, a centre at (5,
    // 3, 0) gives t = 5 and a remainder of length 3, so radius 3 still hits.
    const float t = Vector3::DotProduct(ray.dir, w);
    return (w - ray.dir * t).Length() <= sphere.radius;
}
