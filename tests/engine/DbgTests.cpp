/*
 * Checks which lines, points and cones the Dbg calls queue and what DrawAll makes of them. The
 * queues and the see-through switch are static, so a fixture in each test empties the queues
 * before and after it. Most tests read the queues directly: a line is stored as two points and one
 * colour, in one of two lists picked by the switch at the moment of queueing. The DrawAll test
 * starts a no-op graphics layer and counts the vertices of each draw it captured.
 */
#include "KEngine/Dbg.h"
#include "KEngine/Reflect.h"

#include "TestSupport.h"

#include <kgfx/NoopCapture.h>
#include <kgfx/kgfx.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
    struct DbgFixture
    {
        DbgFixture() { Dbg::ClearAll(); }
        ~DbgFixture()
        {
            // A test may leave the switch off, and the next one expects its lines in GetRays(), so
            // it is turned on again.
            Dbg::SetSeeThroughEnabled(true);
            Dbg::ClearAll();
        }
    };

    bool Near(const ke::Vector3& a, const ke::Vector3& b)
    {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    }

    const Color red(1, 0, 0, 1);
}

TEST_CASE("Debug lines of one colour form one run")
{
    DbgFixture fixture;
    Dbg::DrawLine({0, 0, 0}, {1, 0, 0}, red);
    Dbg::DrawLine({0, 0, 0}, {0, 1, 0}, red);
    // A blue of 0.001 is enough to end the run: close colours are not merged.
    Dbg::DrawLine({0, 0, 0}, {0, 0, 1}, Color(1, 0, 0.001f, 1));
    // Red again, but not next to the first red run. Only neighbours join, so the eight points
    // split into 0-3, 4-5 and 6-7.
    Dbg::DrawLine({0, 0, 0}, {0, 0, 2}, red);
    ke::vector<Dbg::LineRun> runs = Dbg::GetLineRuns(Dbg::GetRays());
    REQUIRE(runs.size() == 3);
    CHECK(runs[0].firstPoint == 0);
    CHECK(runs[0].pointsCount == 4);
    CHECK(runs[1].firstPoint == 4);
    CHECK(runs[1].pointsCount == 2);
    CHECK(runs[2].color == red);
    CHECK(Dbg::GetLineRuns(Dbg::GetRaysNoDepth()).empty());
}

TEST_CASE("Debug shapes queue their edges")
{
    DbgFixture fixture;
    SECTION("a box: 24 white lines over its corners")
    {
        Dbg::Draw(AABB({-1, -2, -3}, {1, 2, 3}));
        const VectorOfRays& rays = Dbg::GetRays();
        REQUIRE(rays.color.size() == 24);
        for (size_t i = 0; i < rays.startEnd.size(); i++)
        {
            // A corner has the box's half sizes as its absolute coordinates, so this holds
            // whatever order the edges come in.
            const ke::Vector3& p = rays.startEnd[i];
            CHECK(std::fabs(p.x) == 1.0f);
            CHECK(std::fabs(p.y) == 2.0f);
            CHECK(std::fabs(p.z) == 3.0f);
        }
        CHECK(rays.color[0] == Color(1, 1, 1, 1));
    }
    SECTION("a frustum: its corners in world space, the near face by depth convention")
    {
        Frustum frustum;
        // With an identity matrix world space equals clip space, so the corners' z values show the
        // depth range itself: it starts at -1 when homogeneous and at 0 otherwise.
        frustum.SetFromViewProjection(ke::Matrix4::Identity());
        for (bool homogeneous : {true, false})
        {
            // Without this the second round would find 48 lines, and the near z of the first.
            Dbg::ClearAll();
            Dbg::Draw(frustum, homogeneous);
            const VectorOfRays& rays = Dbg::GetRays();
            REQUIRE(rays.color.size() == 24);
            float nearZ = 1.0f;
            for (size_t i = 0; i < rays.startEnd.size(); i++)
            {
                nearZ = std::min(nearZ, rays.startEnd[i].z);
            }
            CHECK(nearZ == (homogeneous ? -1.0f : 0.0f));
        }
    }
    SECTION("an axis cross of a scaled, rotated matrix has lines of the given length")
    {
        // 90 degrees about Y, scaled by 3, at (1, 2, 3).
        ke::Matrix4 m(0, 0, -3, 0, 0, 3, 0, 0, 3, 0, 0, 0, 1, 2, 3, 1);
        Dbg::Draw(m, 2.0f);
        const VectorOfRays& rays = Dbg::GetRays();
        REQUIRE(rays.color.size() == 3);
        ke::Vector3 origin(1, 2, 3);
        // Lines come in the order Y, X, Z, and the odd points are their ends. Row 0 of the matrix
        // is (0, 0, -3): its length 3 is divided out and 2 put in, so the X axis ends at (0, 0,
        // -2) from the origin.
        CHECK(Near(rays.startEnd[1] - origin, {0, 2, 0}));
        CHECK(Near(rays.startEnd[3] - origin, {0, 0, -2}));
        CHECK(Near(rays.startEnd[5] - origin, {2, 0, 0}));
        CHECK(rays.color[0] == Color(0, 1, 0, 1));
        CHECK(rays.color[1] == Color(1, 0, 0, 1));
        CHECK(rays.color[2] == Color(0, 0, 1, 1));
    }
}

TEST_CASE("Debug see-through switch, points, cones and clearing")
{
    DbgFixture fixture;
    Dbg::DrawLine({0, 0, 0}, {1, 0, 0}, red);
    // The switch affects only what is queued after it: the line above stays in GetRays(), while
    // the triangle's three edges go to GetRaysNoDepth().
    Dbg::SetSeeThroughEnabled(false);
    Dbg::DrawTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, red);
    // Draw returns a handle to the queued point, so its colour can still be set afterwards. The
    // cone below keeps the default white.
    Dbg::Draw(Sphere({1, 1, 1}, 2.0f)).SetColor(red);
    Dbg::DrawCone({0, 0, 0}, {0, 1, 0}, 0.5f);
    CHECK(Dbg::GetRays().color.size() == 1);
    CHECK(Dbg::GetRaysNoDepth().color.size() == 3);
    REQUIRE(Dbg::GetPoints().size() == 1);
    CHECK(Dbg::GetPoints()[0].color == red);
    CHECK(Dbg::GetPoints()[0].radius == 2.0f);
    REQUIRE(Dbg::GetCones().size() == 1);
    CHECK(Dbg::GetCones()[0].color == Color(1, 1, 1, 1));

    // Clearing keeps the allocated memory, so a queue can be refilled to the same size without a
    // new allocation.
    size_t capacity = Dbg::GetRaysNoDepth().startEnd.capacity();
    Dbg::ClearAll();
    CHECK(Dbg::GetRays().startEnd.empty());
    CHECK(Dbg::GetRaysNoDepth().color.empty());
    CHECK(Dbg::GetPoints().empty());
    CHECK(Dbg::GetCones().empty());
    CHECK(Dbg::GetRaysNoDepth().startEnd.capacity() == capacity);
}

TEST_CASE("Scripts reach debug drawing through the reflected methods of Dbg")
{
    DbgFixture fixture;
    ReflectedTypeBase* type = Dbg::TypeOf();
    CHECK(std::string(type->GetName()) == "Dbg");
    const ReflectedMethod* drawPoint = nullptr;
    for (const ReflectedMethod& method : type->GetMethods())
    {
        if (std::string(method.name) == "DrawPoint")
        {
            drawPoint = &method;
        }
    }
    REQUIRE(drawPoint != nullptr);
    CHECK(drawPoint->returnType == DbgDrawHandle::TypeOf());
    ke::Vector3 pos(1, 2, 3);
    float radius = 0.5f;
    // Arguments go in as pointers to their values, in parameter order. The object passed to Invoke
    // is null because DrawPoint needs no instance.
    void* args[] = {&pos, &radius};
    DbgDrawHandle result;
    // Preset to a colour the call has to overwrite, so the white checked below is known to come
    // from Invoke.
    result.color = Color(0, 0, 0, 0);
    drawPoint->Invoke(nullptr, &result, args);
    REQUIRE(Dbg::GetPoints().size() == 1);
    CHECK(Dbg::GetPoints()[0].pos.y == 2.0f);
    CHECK(result.color == Color(1, 1, 1, 1));
}

namespace
{
    // The Noop graphics layer with the debug-draw encoder, for one test.
    struct NoopDebugDraw
    {
        NoopDebugDraw()
        {
            kgfx::Init init;
            init.type = kgfx::RendererType::Noop;
            init.resolution.width = 64;
            init.resolution.height = 64;
            started = kgfx::init(init);
            // Comes after kgfx::init, and Dbg::Term before kgfx::shutdown, so the encoder lives
            // wholly inside the lifetime of the graphics layer.
            Dbg::Init();
        }
        ~NoopDebugDraw()
        {
            Dbg::Term();
            kgfx::shutdown();
        }

        // Vertex counts of the draws the view received in the next frame.
        std::vector<uint32_t> DrawnVertexCounts(kgfx::ViewId view)
        {
            kgfx::frame();
            std::vector<uint32_t> counts;
            const kgfx::FrameCapture* capture = kgfx::getNoopCapture();
            const kgfx::CapturedView* captured = capture != nullptr ? capture->findView(view) : nullptr;
            if (captured != nullptr)
            {
                for (const kgfx::CapturedDraw& draw : captured->draws)
                {
                    counts.push_back(draw.numVertices);
                }
            }
            // Sorted so that tests compare which draws were made and not their order.
            std::sort(counts.begin(), counts.end());
            return counts;
        }

        bool started = false;
    };
}

TEST_CASE("DrawAll draws one line list per run in both passes and empties the queues")
{
    DbgFixture fixture;
    NoopDebugDraw layer;
    REQUIRE(layer.started);

    SECTION("see-through lines in both passes, depth-tested ones in the second only")
    {
        Dbg::DrawLine({0, 0, 0}, {1, 0, 0}, red);
        Dbg::DrawLine({0, 0, 0}, {0, 1, 0}, red);
        Dbg::DrawLine({0, 0, 0}, {0, 0, 1}, Color(1, 0, 1, 1));
        Dbg::SetSeeThroughEnabled(false);
        Dbg::DrawLine({0, 0, 0}, {2, 0, 0}, red);
        Dbg::DrawLine({0, 0, 0}, {3, 0, 0}, red);
        Dbg::DrawLine({0, 0, 0}, {4, 0, 0}, red);
        Dbg::DrawAll(3);
        // The see-through list holds a run of 2 lines (4 vertices) and one of 1 line (2 vertices),
        // each drawn in both passes: 4, 2, 4, 2. The depth-tested run of 3 lines adds a single
        // draw of 6; it has the same red but sits in another list, so it joins no other run.
        CHECK(layer.DrawnVertexCounts(3) == std::vector<uint32_t>{2, 2, 4, 4, 6});
        CHECK(Dbg::GetRays().color.empty());
        CHECK(Dbg::GetRaysNoDepth().color.empty());
    }
    SECTION("nothing queued draws nothing")
    {
        Dbg::DrawAll(3);
        CHECK(layer.DrawnVertexCounts(3).empty());
    }
    SECTION("points and cones are drawn and emptied")
    {
        Dbg::Draw(ke::Vector3(0, 0, 0), 1.0f);
        Dbg::DrawCone({0, 0, 0}, {0, 1, 0}, 0.5f);
        Dbg::DrawAll(3);
        CHECK_FALSE(layer.DrawnVertexCounts(3).empty());
        CHECK(Dbg::GetPoints().empty());
        CHECK(Dbg::GetCones().empty());
    }
}
