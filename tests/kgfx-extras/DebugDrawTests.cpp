/*
 * Checks the debug-draw helpers at three levels. The shape functions are called directly and their
 * points compared with geometry worked out by hand. The encoder is then driven on the Noop layer,
 * where the captured draws show how shapes are batched and which state bits and vertex counts they
 * carry. Last, a GL frame is read back to see depth testing in real pixels. Encoder calls sit
 * between begin and end, and ddInit has to succeed before them and needs a running layer.
 */
#include <cmath>

#include <kgfx/DebugDraw.h>

#include "DebugDrawShapes.h"
#include "GlFixture.h"
#include "TestSupport.h"

using kgfx::test::bgra;
using kgfx::test::GlFixture;
using kgfx::test::NoopFixture;
using kgfx::extras::Point3;

namespace
{
    constexpr kgfx::ViewId kView = 30;
    const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    Point3 sub(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    Point3 cross(const Point3& a, const Point3& b)
    {
        // Right-handed cross product: x cross y gives +z. The winding check below relies on this
        // sign.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    float length(const Point3& a) { return std::sqrt(dot(a, a)); }

    // A debug-draw program on a Noop layer; the test draws between begin and end.
    struct DebugDrawFrame
    {
        // Members are constructed before this body runs, so the layer is already up when ddInit
        // needs it; likewise ddShutdown runs before the layer is torn down.
        DebugDrawFrame() { REQUIRE(ddInit()); }
        ~DebugDrawFrame() { ddShutdown(); }
        // Fails the test when nothing was submitted to kView, so a test that expects an empty view
        // has to call layer.runFrame itself.
        const kgfx::CapturedView& run()
        {
            const kgfx::FrameCapture& capture = layer.runFrame();
            const kgfx::CapturedView* view = capture.findView(kView);
            REQUIRE(view != nullptr);
            return *view;
        }

        NoopFixture layer;
        DebugDrawEncoder dde;
    };
}

TEST_CASE("Debug-draw circles: segments by level of detail, plane, radius, winding", "[debugdraw]")
{
    // The count halves with each level, 64 >> lod, until it reaches 8 at level 3; levels 7 and 255
    // show that it stays there.
    const std::pair<uint8_t, uint32_t> lods[] = {{0, 64}, {1, 32}, {2, 16}, {3, 8}, {7, 8}, {255, 8}};
    for (const auto& [lod, segments] : lods)
        CHECK(kgfx::extras::circleSegments(lod) == segments);

    // The last normal is oblique and not of unit length, so circlePoints has to normalise it for
    // the radius check to hold.
    const Point3 normals[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 2, -3}};
    const Point3 center{1.0f, -2.0f, 3.0f};
    std::vector<Point3> points;
    for (const Point3& normal : normals)
    {
        kgfx::extras::circlePoints(normal, center, 2.5f, 0.0f, 16, points);
        REQUIRE(points.size() == 16);
        // Unit normal, so that the dot product below is a distance from the circle's plane and can
        // be held to a fixed margin.
        const Point3 n{normal.x / length(normal), normal.y / length(normal), normal.z / length(normal)};
        for (size_t i = 0; i < points.size(); ++i)
        {
            // Three properties pin the circle down: the offset's length is the radius, its part
            // along the normal is zero, and the next point, wrapping from 15 to 0, lies
            // counter-clockwise.
            const Point3 offset = sub(points[i], center);
            CHECK(length(offset) == Approx(2.5f));
            CHECK(dot(offset, n) == Approx(0.0f).margin(1e-5));
            // Counter-clockwise about the normal.
            CHECK(dot(cross(offset, sub(points[(i + 1) % 16], center)), n) > 0.0f);
        }
    }
    SECTION("weight 1 gives the enclosing square")
    {
        // With 8 points they fall 45 degrees apart: point 0 is the middle of a side at distance 1,
        // point 1 a corner at distance sqrt(2).
        kgfx::extras::circlePoints({0, 0, 1}, {0, 0, 0}, 1.0f, 1.0f, 8, points);
        CHECK(length(points[0]) == Approx(1.0f));
        CHECK(length(points[1]) == Approx(std::sqrt(2.0f)));
    }
}

TEST_CASE("Debug-draw boxes and frustums: corners in world space", "[debugdraw]")
{
    // Scale (1, 2, 3), then move by (10, 20, 30).
    const float obb[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1};
    // Corner 0 is the unit cube's (-1, -1, -1) and corner 7 its (1, 1, 1). Scaled and moved, x
    // gives 10 - 1 = 9 and 10 + 1 = 11, y gives 20 - 2 = 18 and 20 + 2 = 22, z gives 30 - 3 = 27
    // and 30 + 3 = 33. These are small whole numbers, exact in float, hence the plain ==.
    Point3 corners[8];
    kgfx::extras::boxCorners(obb, corners);
    CHECK(corners[0].x == 9.0f);
    CHECK(corners[0].y == 18.0f);
    CHECK(corners[0].z == 27.0f);
    CHECK(corners[7].x == 11.0f);
    CHECK(corners[7].y == 22.0f);
    CHECK(corners[7].z == 33.0f);

    // Every edge joins corners one bit apart: 12 distinct edges.
    std::vector<std::pair<int, int>> edges;
    for (int e = 0; e < 24; e += 2)
    {
        // The table holds 24 corner indices, read as 12 pairs. In a pair such as 0 and 1 only one
        // bit differs, so the line follows one axis; 0 and 3 would be a face diagonal.
        const int a = kgfx::extras::kBoxEdges[e], b = kgfx::extras::kBoxEdges[e + 1];
        CHECK(__builtin_popcount(unsigned(a ^ b)) == 1);
        // Ordering the ends makes (1, 0) and (0, 1) the same edge, so a repeat drawn in the other
        // direction is caught as well.
        edges.emplace_back(std::min(a, b), std::max(a, b));
    }
    // std::unique only finds neighbouring duplicates, so the list must be sorted first.
    std::sort(edges.begin(), edges.end());
    CHECK(std::unique(edges.begin(), edges.end()) == edges.end());

    SECTION("a perspective frustum's near and far corners, for both depth conventions")
    {
        // Left-handed perspective, 90 degrees, aspect 1, near 1, far 10.
        const float n = 1.0f, f = 10.0f;
        for (const bool homogeneous : {true, false})
        {
            // Depth after the divide is aa + bb / z. Homogeneous: aa = 11/9 and bb = -20/9, so z =
            // 1 gives -1 and z = 10 gives 1. Otherwise aa = 10/9 and bb = -10/9, which gives 0 and
            // 1.
            const float aa = homogeneous ? (f + n) / (f - n) : f / (f - n);
            const float bb = homogeneous ? 2.0f * n * f / (n - f) : n * f / (n - f);
            const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, aa, 1, 0, 0, bb, 0};
            // The second argument is the clip depth of the near plane, and must match the
            // convention the matrix was built for.
            REQUIRE(kgfx::extras::frustumCorners(proj, homogeneous ? -1.0f : 0.0f, corners));
            CHECK(corners[0].x == Approx(-1.0f));
            CHECK(corners[0].y == Approx(-1.0f));
            CHECK(corners[0].z == Approx(1.0f));
            // At 90 degrees the half width equals the distance: 1 on the near plane, 10 on the far
            // one.
            CHECK(corners[7].x == Approx(10.0f));
            CHECK(corners[7].z == Approx(10.0f));
        }
        // An all-zero matrix has no inverse, so no corners can be computed and the call must
        // return false.
        const float singular[16] = {};
        CHECK_FALSE(kgfx::extras::frustumCorners(singular, -1.0f, corners));
    }
}

TEST_CASE("Debug-draw encoder submissions as the Noop capture sees them", "[debugdraw]")
{
    DebugDrawFrame frame;
    DebugDrawEncoder& dde = frame.dde;
    // The state every line draw here is expected to carry; the depth bits are added on top of it
    // in the checks.
    const uint64_t lineBase = KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_BLEND_ALPHA | KGFX_STATE_MSAA
                              | KGFX_STATE_PT_LINES;
    const DdVertex ends[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}};

    SECTION("each line list is one draw; see-through and depth-tested states")
    {
        dde.begin(kView);
        // Judging by the captured states, the first flag turns the depth test on and the second
        // depth writes.
        dde.setState(false, false, true);
        dde.setColor(0x1affffffu);
        dde.drawLineList(4, ends);
        dde.setState(true, false, true);
        dde.setColor(0xff0000ffu);
        dde.drawLineList(4, ends);
        dde.setState(true, true, true);
        // One line from vertex 3 to vertex 0: the capture counts the 2 indices, not the 4 vertices
        // supplied.
        const uint16_t indices[2] = {3, 0};
        dde.drawLineList(4, ends, 2, indices);
        dde.end();
        const kgfx::CapturedView& view = frame.run();
        REQUIRE(view.draws.size() == 3);
        CHECK(view.draws[0].programName == "kgfx debug draw");
        CHECK(view.draws[0].state == lineBase);
        CHECK(view.draws[0].numVertices == 4);
        CHECK(view.draws[1].state == (lineBase | KGFX_STATE_DEPTH_TEST_LESS));
        CHECK(view.draws[2].state == (lineBase | KGFX_STATE_DEPTH_TEST_LESS | KGFX_STATE_WRITE_Z));
        CHECK(view.draws[2].numIndices == 2);
    }
    SECTION("shapes between state changes share one draw")
    {
        const float normal[3] = {0, 0, 1}, center[3] = {0, 0, 0};
        // With false as the second argument the depth test becomes GREATER instead of LESS. No
        // setState follows before the shapes, so the expected state also shows the defaults: depth
        // tested but not written.
        dde.begin(kView, false);
        dde.drawCircle(normal, center, 1.0f);
        // A change of detail does not flush, so circles of 64 and 8 segments still share a draw.
        dde.setLod(3);
        dde.drawCircle(normal, center, 2.0f);
        dde.drawObb(kIdentity);
        dde.drawAxis(0, 0, 0, 2.0f);
        dde.moveTo(0, 0, 0);
        dde.lineTo(1, 0, 0);
        dde.lineTo(1, 1, 0);
        dde.close();
        dde.setState(false, false, true);   // flushes
        dde.drawFrustum(kIdentity);
        dde.end();
        const kgfx::CapturedView& view = frame.run();
        REQUIRE(view.draws.size() == 2);
        // Two vertices per line: 64 and 8 circle segments, 12 box edges (24), 3 axes (6) and a
        // closed path of 3 lines (6), 180 in all.
        CHECK(view.draws[0].numVertices == 64 * 2 + 8 * 2 + 24 + 6 + 6);
        CHECK(view.draws[0].state == (lineBase | KGFX_STATE_DEPTH_TEST_GREATER));
        // The frustum, queued after the flush, has a draw of its own: 12 edges, 24 vertices.
        CHECK(view.draws[1].numVertices == 24);
    }
    SECTION("cones: edges in wireframe, outward triangles otherwise")
    {
        const float from[3] = {0, 0, 0}, to[3] = {0, 1, 0};
        dde.begin(kView);
        dde.setLod(3);
        dde.setWireframe(true);
        dde.drawCone(from, to, 0.5f);
        // The third flag is false here, and the solid cone's draw is then expected to cull
        // clockwise faces.
        dde.setState(true, false, false);
        dde.setWireframe(false);
        dde.drawCone(from, to, 0.5f);
        dde.end();
        const kgfx::CapturedView& view = frame.run();
        REQUIRE(view.draws.size() == 2);
        // Level 3 has 8 segments. In wireframe each takes a base edge and a line to the tip, 4
        // vertices; solid, it takes a side and a base triangle, 6 vertices.
        CHECK(view.draws[0].numVertices == 8 * 4);
        CHECK((view.draws[0].state & KGFX_STATE_PT_MASK) == KGFX_STATE_PT_LINES);
        CHECK(view.draws[1].numVertices == 8 * 6);
        // No primitive bits set means a triangle list.
        CHECK((view.draws[1].state & KGFX_STATE_PT_MASK) == 0);
        CHECK((view.draws[1].state & KGFX_STATE_CULL_MASK) == KGFX_STATE_CULL_CW);
    }
    SECTION("nothing queued draws nothing; bad input is refused")
    {
        dde.begin(kView);
        // Four vertices allow indices 0 to 3, so 4 is the first one out of range.
        const uint16_t badIndices[2] = {0, 4};
        dde.drawLineList(4, ends, 2, badIndices);
        dde.drawLineList(0, ends);
        const float singular[16] = {};
        dde.drawFrustum(singular);
        dde.end();
        // The refused calls must leave no draw behind, so the view is absent from the capture
        // altogether.
        const kgfx::FrameCapture& capture = frame.layer.runFrame();
        CHECK(capture.findView(kView) == nullptr);
        CHECK(frame.layer.log.hasError("index 4 refers past the 4 vertices"));
        CHECK(frame.layer.log.hasError("drawFrustum"));
    }
}

TEST_CASE("Debug drawing without ddInit is refused with a logged error", "[debugdraw]")
{
    // The layer runs but ddInit is left out on purpose, so the encoder has no program to draw
    // with.
    NoopFixture layer;
    DebugDrawEncoder dde;
    dde.begin(kView);
    dde.drawAxis(0, 0, 0);
    dde.end();
    CHECK(layer.log.hasError("ddInit has not succeeded"));
    CHECK(layer.runFrame().findView(kView) == nullptr);
    ddShutdown();
    // With the layer down, ddInit must fail and log instead of creating resources.
    kgfx::shutdown();
    CHECK_FALSE(ddInit());
    CHECK(layer.log.hasError("ddInit: the layer is not initialised"));
}

TEST_CASE("Debug lines on the GL backend: depth-tested lines hide behind geometry, see-through ones do not",
          "[debugdraw][gl]")
{
    GlFixture gl(64, 64);
    REQUIRE(ddInit());
    kgfx::setViewRect(kView, 0, 0, 64, 64);
    // Depth is cleared to 1, the farthest value, so lines at 0.6 pass the test wherever the cone
    // was not drawn.
    kgfx::setViewClear(kView, KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH, 0x000000ff, 1.0f);
    // Identity transforms let the vertices below be given directly in clip space.
    kgfx::setViewTransform(kView, kIdentity, kIdentity);

    // A solid cone whose base disc faces the viewer at depth 0 and covers the middle.
    const float from[3] = {0, 0, 0}, to[3] = {0, 0, 0.5f};
    // Rows 31 (y = 1/64) and 40 (y = -17/64) through the cone, row 4 above it.
    const DdVertex behind[2] = {{-1, 1.0f / 64, 0.6f}, {1, 1.0f / 64, 0.6f}};
    // Row centres come from (1 - y) * 32: y = -17/64 gives 40.5, the middle of row 40, and y =
    // 55/64 gives 4.5, the middle of row 4. A line through pixel centres does not hinge on
    // rounding.
    const DdVertex seeThrough[2] = {{-1, -17.0f / 64, 0.6f}, {1, -17.0f / 64, 0.6f}};
    const DdVertex free[2] = {{-1, 55.0f / 64, 0.6f}, {1, 55.0f / 64, 0.6f}};

    DebugDrawEncoder dde;
    dde.begin(kView);
    // The cone goes first and writes depth; otherwise the red line behind it would have nothing to
    // fail against.
    dde.setState(true, true, true);
    dde.setColor(0xffff0000u);   // blue
    dde.drawCone(from, to, 0.8f);
    dde.setState(true, false, true);
    dde.setColor(0xff0000ffu);   // red
    dde.drawLineList(2, behind);
    dde.drawLineList(2, free);
    dde.setState(false, false, true);
    dde.setColor(0xff00ff00u);   // green
    dde.drawLineList(2, seeThrough);
    dde.end();
    const kgfx::test::ScreenShotCatcher& shot = gl.capture();
    CHECK(shot.pixel(32, 20) == bgra(0, 0, 255));   // cone
    CHECK(shot.pixel(32, 31) == bgra(0, 0, 255));   // depth-tested line hidden by the cone
    CHECK(shot.pixel(32, 4) == bgra(255, 0, 0));    // depth-tested line in the open
    CHECK(shot.pixel(32, 40) == bgra(0, 255, 0));   // see-through line over the cone
    CHECK(shot.pixel(2, 20) == bgra(0, 0, 0));      // outside everything
    ddShutdown();
}
