/*
 * Checks boxes, spheres, rays, frustums and integer rectangles against results worked out by hand.
 * The test cases share no state, so they can run in any order. Exact comparison is kept for inputs
 * whose arithmetic comes out exact in floats, while IsNear and Approx cover values that pass
 * through rotations, square roots or matrix products. Many rows sit right on a boundary, because
 * whether an edge counts as inside is part of what is pinned here.
 */
#include "MathTestSupport.h"

#include "KEngine/Math/BxMath.h"

using ke::Matrix4;
using ke::Quaternion;
using ke::Vector3;
using ke::Vector4;
using mathtest::IsNear;

TEST_CASE("AABB expansion, size and containment", "[math][geometry]")
{
    // A default box is empty: size and volume read as zero, and not even the origin is inside.
    AABB box;
    CHECK(box.GetSize() == ke::Vector3_zero);
    CHECK(box.GetVolume() == 0.0f);
    CHECK_FALSE(box.Contains(ke::Vector3_zero));

    const Vector3 p{1.0f, -2.0f, 3.0f};
    // The first point replaces the empty state, so min and max both become p. The box has no
    // volume yet still contains p, because its bounds are inclusive.
    box.Expand(p);
    CHECK(box.min == p);
    CHECK(box.max == p);
    CHECK(box.Contains(p));

    // Each component exceeds that of p, so only max moves: size (3-1, 2-(-2), 4-3) = (2, 4, 1),
    // volume 8, centre (2, 0, 3.5).
    box.Expand(Vector3{3.0f, 2.0f, 4.0f});
    CHECK(box.GetSize() == Vector3(2.0f, 4.0f, 1.0f));
    CHECK(box.GetVolume() == 8.0f);
    CHECK(box.GetCenter() == Vector3(2.0f, 0.0f, 3.5f));
    // Bounds are inclusive; not-a-number is outside.
    CHECK(box.Contains({3.0f, 2.0f, 4.0f}));
    CHECK(box.Contains({1.0f, 0.0f, 3.5f}));
    CHECK_FALSE(box.Contains({3.0001f, 0.0f, 3.5f}));
    // Comparisons with not-a-number are false, so containment has to be phrased as conditions that
    // must hold. Rejecting on "below min or above max" would let this point in.
    CHECK_FALSE(box.Contains({std::nanf(""), 0.0f, 3.5f}));

    // Both corners of an empty box enter, so the box spans every float.
    AABB widened = box;
    // The copy leaves box intact for the merge below, since widening cannot be undone.
    widened.Expand(AABB());
    CHECK(widened.min == -ke::Vector3_max);
    CHECK(widened.max == ke::Vector3_max);

    AABB merged = box;
    // Each axis is merged by itself: min takes x from the new box and y from the old one, max
    // takes z from the new box and x and y from the old one.
    merged.Expand(AABB({-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}));
    CHECK(merged.min == Vector3(-1.0f, -2.0f, 0.0f));
    CHECK(merged.max == Vector3(3.0f, 2.0f, 10.0f));
}

TEST_CASE("Box corners and face tables", "[math][geometry]")
{
    // The three half sizes differ, so a swapped axis would show in the corners. Corners 0 to 3 lie
    // on z = 3 and 4 to 7 on z = -3.
    const AABB box({-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f});
    const auto corners = box.GetVertices();
    CHECK(corners[0] == Vector3(-1.0f, 2.0f, 3.0f));
    CHECK(corners[2] == Vector3(1.0f, -2.0f, 3.0f));
    CHECK(corners[4] == Vector3(1.0f, 2.0f, -3.0f));
    CHECK(corners[6] == Vector3(-1.0f, -2.0f, -3.0f));

    const int32_t quads[24] = {0, 1, 2, 3, 4, 5, 6, 7, 3, 2, 5, 4, 6, 1, 0, 7, 0, 3, 4, 7, 2, 1, 6, 5};
    // Two triangles for each of the six faces take 36 entries. The twelve zeros behind them form
    // four triangles without area that fill the table up to 48.
    const int32_t triangles[48] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 3, 2, 5, 3, 5, 4, 6, 1, 0, 6, 0, 7,
                                   0, 3, 4, 0, 4, 7, 2, 1, 5, 5, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CHECK(std::equal(std::begin(quads), std::end(quads), std::begin(AABB::GetQuadIndices())));
    CHECK(std::equal(std::begin(triangles), std::end(triangles), std::begin(OBB::GetTriangleIndices())));
    // Both names must return the very same table, not just equal contents.
    CHECK(&AABB::GetTriangleIndices() == &OBB::GetTriangleIndices());

    // Every quad is a face: its four corners share one coordinate.
    for (int face = 0; face < 6; ++face)
    {
        const int32_t* q = &quads[face * 4];
        const Vector3 a = corners[q[0]], b = corners[q[1]], c = corners[q[2]], d = corners[q[3]];
        const bool sameX = a.x == b.x && b.x == c.x && c.x == d.x;
        const bool sameY = a.y == b.y && b.y == c.y && c.y == d.y;
        const bool sameZ = a.z == b.z && b.z == c.z && c.z == d.z;
        // Exactly one shared coordinate makes a face: the first quad has z = 3 throughout while x
        // and y vary. None shared would be a slanted quad, two would collapse it onto an edge.
        CHECK(int(sameX) + int(sameY) + int(sameZ) == 1);
    }
}

TEST_CASE("OBB conversions", "[math][geometry]")
{
    const AABB box({-1.0f, 2.0f, 0.5f}, {3.0f, 5.0f, 1.5f});
    const OBB obb = box.ToOBB();
    CHECK(obb.GetCenter() == Vector3(1.0f, 3.5f, 1.0f));
    CHECK(obb.GetHalfSize() == Vector3(2.0f, 1.5f, 0.5f));
    const AABB back = obb.ToAABB();
    CHECK_THAT(back.min, IsNear(box.min));
    CHECK_THAT(back.max, IsNear(box.max));

    // A quarter turn about Y swaps the x and z extents.
    const Matrix4 turn = Matrix4::Transform(ke::Vector3_zero, Quaternion::FromAngleAxis(Mathf::pi / 2.0f, ke::Vector3_up).ToMatrix(),
                                            ke::Vector3_one);
    // The turn takes (x, y, z) to (z, y, -x), so size (4, 3, 1) becomes (1, 3, 4) and centre (1,
    // 3.5, 1) becomes (1, 3.5, -1). The sign of the last value pins the direction of rotation.
    const AABB turned = (turn * box).ToAABB();
    CHECK_THAT(turned.GetSize(), IsNear({1.0f, 3.0f, 4.0f}));
    CHECK_THAT(turned.GetCenter(), IsNear({1.0f, 3.5f, -1.0f}));

    // The constructor takes the full size, not the half size.
    const OBB sized(Matrix4::Identity(), {2.0f, 4.0f, 6.0f});
    CHECK(sized.GetHalfSize() == Vector3(1.0f, 2.0f, 3.0f));
    CHECK(sized.GetSize() == Vector3(2.0f, 4.0f, 6.0f));
    CHECK(OBB().GetCenterMatrix() == Matrix4::Identity());
    CHECK(OBB().GetHalfSize() == ke::Vector3_zero);
}

TEST_CASE("Sphere containment and combination", "[math][geometry]")
{
    const Sphere s({1.0f, 0.0f, 0.0f}, 2.0f);
    CHECK(s.Contains({3.0f, 0.0f, 0.0f}));
    CHECK_FALSE(s.Contains({3.001f, 0.0f, 0.0f}));
    const AABB bounds = s.ToAABB();
    CHECK(bounds.min == Vector3(-1.0f, -2.0f, -2.0f));
    CHECK(bounds.max == Vector3(3.0f, 2.0f, 2.0f));

    struct Row
    {
        const char* what;
        Sphere a, b;
        Vector3 center;
        float radius;
    };
    // Apart: the spheres span x from -1 to 1 and 3 to 5, together -1 to 5, hence centre 2 and
    // radius 3. That formula fails for nested spheres: with b inside a it would give (10+2+1)/2 =
    // 6.5, less than a itself, so the larger one must be kept. A shared centre leaves no direction
    // to move along.
    const Row rows[] = {
        {"apart", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {2, 0, 0}, 3},
        {"same centre keeps the larger", {{1, 1, 1}, 1}, {{1, 1, 1}, 5}, {1, 1, 1}, 5},
        {"b inside a", {{0, 0, 0}, 10}, {{2, 0, 0}, 1}, {0, 0, 0}, 10},
        {"a inside b", {{0, 3, 0}, 1}, {{0, 0, 0}, 10}, {0, 0, 0}, 10},
        {"overlapping", {{0, 0, 0}, 2}, {{0, 0, 2}, 2}, {0, 0, 1}, 3},
    };
    for (const Row& row : rows)
    {
        CAPTURE(row.what);
        const Sphere c = Sphere::Combine(row.a, row.b);
        CHECK_THAT(c.pos, IsNear(row.center));
        CHECK(c.radius == Approx(row.radius));
    }

    Sphere grown({0.0f, 0.0f, 0.0f}, 1.0f);
    // The centre moves too: the sphere must reach from -1 to 3, so it ends at 1 with radius 2.
    // Growing in place would need radius 3.
    grown.Expand({3.0f, 0.0f, 0.0f});
    CHECK_THAT(grown.pos, IsNear({1.0f, 0.0f, 0.0f}));
    CHECK(grown.radius == Approx(2.0f));
}

TEST_CASE("Ray against sphere treats the ray as a line", "[math][geometry]")
{
    const Ray ray({0.0f, 0.0f, 0.0f}, ke::Vector3_forward);
    CHECK(ray.GetPoint(2.5f) == Vector3(0.0f, 0.0f, 2.5f));
    CHECK(GeomUtils::IsOverlapping(Sphere({0.5f, 0.0f, 10.0f}, 1.0f), ray));
    // The line passes exactly one radius from the centre; touching counts as overlap.
    CHECK(GeomUtils::IsOverlapping(Sphere({1.0f, 0.0f, 10.0f}, 1.0f), ray));
    CHECK_FALSE(GeomUtils::IsOverlapping(Sphere({1.5f, 0.0f, 10.0f}, 1.0f), ray));
    // Behind the origin, on the line: still overlapping.
    CHECK(GeomUtils::IsOverlapping(Sphere({0.0f, 0.0f, -20.0f}, 0.5f), ray));
}

TEST_CASE("Frustum planes point inwards", "[math][geometry][projection]")
{
    // 90 degrees, aspect 1, near 1, far 100, looking down +Z from the origin.
    Matrix4 proj;
    ke::bx::mtxProj(proj.Data(), 90.0f, 1.0f, 1.0f, 100.0f, true);
    Frustum frustum;
    frustum.SetFromViewProjection(proj);
    CHECK(frustum.GetMatrix() == proj);

    const float r = std::sqrt(0.5f);
    // A point is inside a plane when n·p + d >= 0. The order is far, near, right, left, bottom,
    // top: the first is z <= 100, the third x <= z. Normals have unit length, so the result is a
    // distance that can be compared with a radius.
    const Vector4 expected[6] = {{0, 0, -1, 100}, {0, 0, 1, -1}, {-r, 0, r, 0}, {r, 0, r, 0}, {0, r, r, 0}, {0, -r, r, 0}};
    for (int i = 0; i < 6; ++i)
    {
        CAPTURE(i);
        // Near 100, neighbouring floats are about 7.6e-6 apart, so the default tolerance of 1e-5
        // would leave hardly any room for rounding.
        CHECK_THAT(frustum.frustumPlanes[i], IsNear(expected[i], 1e-3f));
    }

    struct Row
    {
        const char* what;
        Sphere sphere;
        bool overlaps, contains;
    };
    // A sphere drops out when its centre lies more than a radius outside some plane: z = 103 is 3
    // beyond the far plane with radius 2. A centre on a plane, as in the "across" rows, overlaps
    // but is not contained.
    const Row rows[] = {
        {"inside", {{0, 0, 50}, 1}, true, true},
        {"behind the camera", {{0, 0, -5}, 1}, false, false},
        {"across the near plane", {{0, 0, 1}, 0.5f}, true, false},
        {"across the far plane", {{0, 0, 100}, 2}, true, false},
        {"beyond the far plane", {{0, 0, 103}, 2}, false, false},
        {"beyond the right plane", {{20, 0, 10}, 1}, false, false},
        {"across the right plane", {{10, 0, 10}, 1}, true, false},
        {"beyond the left plane", {{-20, 0, 10}, 1}, false, false},
        {"beyond the top plane", {{0, 20, 10}, 1}, false, false},
        {"beyond the bottom plane", {{0, -20, 10}, 1}, false, false},
        {"across the bottom plane", {{0, -10, 10}, 1}, true, false},
    };
    for (const Row& row : rows)
    {
        CAPTURE(row.what);
        CHECK(frustum.IsOverlapingSphere(row.sphere) == row.overlaps);
        CHECK(frustum.ContainsSphere(row.sphere) == row.contains);
    }

    // Moving the camera moves the frustum: a view matrix translating by -10 in x.
    const Matrix4 view = Matrix4::Transform({10.0f, 0.0f, 0.0f}, ke::Matrix3::Identity(), ke::Vector3_one).Inverse();
    // The view applies first, so the planes come out in world space, and they replace the earlier
    // ones. The sphere at x = -10 is then 20 to the left of the camera at depth 5, well outside.
    frustum.SetFromViewProjection(proj * view);
    CHECK(frustum.ContainsSphere(Sphere({10.0f, 0.0f, 50.0f}, 1.0f)));
    CHECK_FALSE(frustum.IsOverlapingSphere(Sphere({-10.0f, 0.0f, 5.0f}, 1.0f)));
}

TEST_CASE("RectInt bounds are inclusive", "[math][geometry]")
{
    const RectInt unit;
    CHECK(unit.min == ke::Vector2Int(-1, -1));
    CHECK(unit.max == ke::Vector2Int(1, 1));
    CHECK(unit.Contains({1, -1}));
    CHECK_FALSE(unit.Contains({2, 0}));

    const RectInt rect({0, 0}, {10, 5});
    // Sharing the single corner (10, 5) is enough; starting at x = 11 or ending at y = -1 is not.
    CHECK(rect.IsOverlapping(RectInt({10, 5}, {12, 7})));
    CHECK(rect.IsOverlapping(RectInt({2, 1}, {3, 2})));
    // Containment is tried both ways round, as a check that only looks for one rectangle's corners
    // inside the other would miss one of them.
    CHECK(RectInt({2, 1}, {3, 2}).IsOverlapping(rect));
    CHECK_FALSE(rect.IsOverlapping(RectInt({11, 0}, {12, 5})));
    CHECK_FALSE(rect.IsOverlapping(RectInt({0, -3}, {10, -1})));
    CHECK(rect == RectInt({0, 0}, {10, 5}));
    CHECK(rect != unit);
}
