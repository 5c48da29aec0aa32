/*
 * Collects debug shapes in file-local queues and replays them through a DebugDrawEncoder. Every
 * line-based shape is broken into AddLine calls, which append to whichever of the two line sets
 * currentRays points to; points and cones have queues of their own, and the caller may still
 * recolour the newest entry through the returned handle. DrawAll runs DrawAllGizmos twice over the
 * same queues, faintly and then at full strength, and empties them afterwards. The queues are
 * unsynchronised globals, so queueing and drawing have to stay on one thread.
 */
#include "KEngine/Dbg.h"

#include "KEngine/EngineHooks.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Reflect.h"

#include <kgfx/DebugDraw.h>
#include <kgfx/kgfx.h>

#include <array>

namespace
{
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);

    VectorOfRays rays;
    // Despite the name, these lines are drawn only in the pass with the depth test on, so geometry
    // hides them.
    VectorOfRays raysNoDepth;
    VectorOfRays* currentRays = &rays;
    ke::vector<Dbg::Point> points;
    ke::vector<Dbg::Cone> cones;

    // Keeps the invariant of the line sets: two entries in startEnd for each entry in color, which
    // GetLineRuns relies on when it turns a line index into a point index.
    void AddLine(const ke::Vector3& from, const ke::Vector3& to, const Color& color)
    {
        ke::vector<ke::Vector3>& ends = currentRays->startEnd;
        if (ends.size() + 2 > ends.capacity())
        {
            // Room for both ends is made at once and grows by doubling, so many single lines do
            // not each cause a reallocation. Starting from capacity 0, doubling gives 0, so 2 is
            // reserved instead; the next steps are 4 and 8.
            size_t doubled = ends.capacity() * 2;
            ends.reserve(doubled >= ends.size() + 2 ? doubled : ends.size() + 2);
        }
        ends.push_back(from);
        ends.push_back(to);
        currentRays->color.push_back(color);
    }

    // End points in the encoder's vertex type, kept across frames.
    ke::vector<DdVertex> scratchVertices;

    // The colour is taken by value, so scaling its alpha leaves the queued entry intact for the
    // second pass.
    uint32_t PackWithAlpha(Color color, float alphaMultiplier)
    {
        color.a *= alphaMultiplier;
        return color.ToIntABGR();
    }

    void DrawRays(DebugDrawEncoder& dde, const VectorOfRays& lines, float alphaMultiplier)
    {
        for (const Dbg::LineRun& run : Dbg::GetLineRuns(lines))
        {
            // Clearing keeps the storage, so the buffer is reused from run to run.
            scratchVertices.clear();
            for (size_t i = run.firstPoint; i < run.firstPoint + run.pointsCount; i++)
            {
                const ke::Vector3& p = lines.startEnd[i];
                scratchVertices.push_back(DdVertex{p.x, p.y, p.z});
            }
            dde.setColor(PackWithAlpha(run.color, alphaMultiplier));
            dde.drawLineList(static_cast<uint32_t>(scratchVertices.size()), scratchVertices.data());
        }
    }

    // Every face's four edges, so each box edge is queued twice.
    void AddBoxEdges(const std::array<ke::Vector3, 8>& corners, const int32_t (&quads)[24])
    {
        for (int face = 0; face < 6; face++)
        {
            for (int j = 1; j <= 4; j++)
            {
                // With j from 1 to 4 the corners pair up as 0-1, 1-2, 2-3 and 3-0; the modulo
                // closes the loop. Six faces of four edges give 24 lines.
                AddLine(corners[quads[4 * face + j - 1]], corners[quads[4 * face + j % 4]], white);
            }
        }
    }
}

void Dbg::DrawLine(ke::Vector3 from, ke::Vector3 to, Color color)
{
    AddLine(from, to, color);
}

void Dbg::DrawTriangle(const ke::Vector3& a, const ke::Vector3& b, const ke::Vector3& c, const Color& color)
{
    AddLine(a, b, color);
    AddLine(b, c, color);
    AddLine(c, a, color);
}

void Dbg::Draw(const Ray& ray, float length, Color color)
{
    AddLine(ray.origin, ray.origin + ray.dir * length, color);
}

void Dbg::Draw(const OBB& box)
{
    // The index table has to come from the same type as the corners, since it refers to them by
    // their order in GetVertices.
    AddBoxEdges(box.GetVertices(), OBB::GetQuadIndices());
}

void Dbg::Draw(const AABB& box)
{
    Draw(box.ToOBB());
}

void Dbg::Draw(const Frustum& frustum)
{
    const kgfx::Caps* caps = kgfx::getCaps();
    // Without caps the homogeneous depth range from -1 to 1 is assumed.
    Draw(frustum, caps == nullptr || caps->homogeneousDepth);
}

void Dbg::Draw(const Frustum& frustum, bool homogeneousDepth)
{
    // Works backwards from clip space: the corners of the clip box are carried through the inverse
    // of the frustum's matrix, so the matrix has to be invertible.
    ke::Matrix4 toWorld = frustum.GetMatrix().Inverse();
    AABB unitBox(ke::Vector3(-1.0f, -1.0f, homogeneousDepth ? -1.0f : 0.0f), ke::Vector3(1.0f, 1.0f, 1.0f));
    std::array<ke::Vector3, 8> corners = unitBox.GetVertices();
    for (ke::Vector3& corner : corners)
    {
        corner = toWorld * corner;
    }
    AddBoxEdges(corners, AABB::GetQuadIndices());
}

void Dbg::Draw(const ke::Matrix4& matrix, float length)
{
    ke::Vector4 column = matrix.GetColumn(3);
    ke::Vector3 origin(column.x, column.y, column.z);
    ke::Matrix3 rotation = ke::Matrix4::ToRotationMatrix(matrix);
    ke::Vector3 scale = matrix.ScaleVector3D();
    for (int i = 0; i < 3; i++)
    {
        // Indexing from the address of x relies on x, y and z lying next to each other as floats.
        float axisScale = (&scale.x)[i];
        // An axis with zero scale is left alone to avoid dividing by zero. Otherwise a column (2,
        // 0, 0) with scale 2 becomes (1, 0, 0), so the quaternion is built from rotation alone and
        // the drawn axes do not grow with the object.
        if (axisScale != 0.0f)
        {
            rotation.GetColumn(i) = rotation.GetColumn(i) / axisScale;
        }
    }
    ke::Quaternion q = ke::Quaternion::FromMatrix(rotation);
    q.Normalize();
    AddLine(origin, origin + q * ke::Vector3(0.0f, 1.0f, 0.0f) * length, Color(0.0f, 1.0f, 0.0f, 1.0f));
    AddLine(origin, origin + q * ke::Vector3(1.0f, 0.0f, 0.0f) * length, Color(1.0f, 0.0f, 0.0f, 1.0f));
    AddLine(origin, origin + q * ke::Vector3(0.0f, 0.0f, 1.0f) * length, Color(0.0f, 0.0f, 1.0f, 1.0f));
}

// Returns the queued element itself, so a chained SetColor changes what will be drawn. A later
// push_back may move the storage and leave the reference dangling.
DbgDrawHandle& Dbg::Draw(ke::Vector3 pos, float radius)
{
    Point point;
    point.pos = pos;
    point.radius = radius;
    points.push_back(point);
    return points.back();
}

DbgDrawHandle& Dbg::Draw(const Sphere& sphere)
{
    return Draw(sphere.pos, sphere.radius);
}

DbgDrawHandle& Dbg::DrawCone(ke::Vector3 from, ke::Vector3 to, float radius)
{
    Cone cone;
    cone.from = from;
    cone.to = to;
    cone.radius = radius;
    cones.push_back(cone);
    return cones.back();
}

void Dbg::Text(const ke::string& text)
{
    EngineHooks::DebugText(text);
}

// Switches the target of later AddLine calls; lines already queued stay in their set, and points
// and cones are unaffected.
void Dbg::SetSeeThroughEnabled(bool enabled)
{
    currentRays = enabled ? &rays : &raysNoDepth;
}

void Dbg::ClearAll()
{
    rays.startEnd.clear();
    rays.color.clear();
    raysNoDepth.startEnd.clear();
    raysNoDepth.color.clear();
    points.clear();
    cones.clear();
}

void Dbg::Init()
{
    ddInit();
}

void Dbg::Term()
{
    // Drops shapes queued since the last frame, so none survive into a later Init.
    ClearAll();
    ddShutdown();
}

void Dbg::DrawAll(int viewId)
{
    DebugDrawEncoder dde;
    dde.begin(static_cast<kgfx::ViewId>(viewId), true);
    dde.setState(false, false, true);
    // First pass, without depth test and at a tenth of the alpha: hidden parts show through
    // faintly. The second pass draws over the visible parts at full alpha.
    DrawAllGizmos(&dde, 0.1f, true);
    dde.setState(true, false, true);
    DrawAllGizmos(&dde, 1.0f, false);
    dde.setColor(white.ToIntABGR());
    dde.setWireframe(false);
    dde.end();
    // Cleared only after both passes, as each of them reads the same queues.
    ClearAll();
}

// The encoder comes as a void pointer, so the caller must pass a DebugDrawEncoder on which begin
// and setState have already been called.
void Dbg::DrawAllGizmos(void* ddeVoid, float alphaMultiplier, bool isNoZTest)
{
    DebugDrawEncoder& dde = *static_cast<DebugDrawEncoder*>(ddeVoid);
    dde.setWireframe(true);
    if (!isNoZTest)
    {
        DrawRays(dde, raysNoDepth, alphaMultiplier);
    }
    DrawRays(dde, rays, alphaMultiplier);

    dde.setColor(white.ToIntABGR());
    const float normals[3][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    for (const Point& point : points)
    {
        dde.setColor(PackWithAlpha(point.color, alphaMultiplier));
        const float center[3] = {point.pos.x, point.pos.y, point.pos.z};
        // Three circles facing along z, y and x stand in for a wire sphere.
        for (const float(&normal)[3] : normals)
        {
            dde.drawCircle(normal, center, point.radius, 0.0f);
        }
    }

    dde.setLod(3);
    for (const Cone& cone : cones)
    {
        dde.setColor(PackWithAlpha(cone.color, alphaMultiplier));
        // The encoder puts the base circle at its first point and the tip at its second.
        const float base[3] = {cone.to.x, cone.to.y, cone.to.z};
        const float tip[3] = {cone.from.x, cone.from.y, cone.from.z};
        dde.drawCone(base, tip, cone.radius);
    }
    // Restores the level of detail, so the value chosen for cones does not carry over to the
    // circles of the next pass.
    dde.setLod(0);
}

const VectorOfRays& Dbg::GetRays()
{
    return rays;
}

const VectorOfRays& Dbg::GetRaysNoDepth()
{
    return raysNoDepth;
}

const ke::vector<Dbg::Point>& Dbg::GetPoints()
{
    return points;
}

const ke::vector<Dbg::Cone>& Dbg::GetCones()
{
    return cones;
}

// Merges neighbours only and never reorders. Colours red, red, blue give a run from point 0 with 4
// points and one from point 4 with 2, while alternating colours give one run per line.
ke::vector<Dbg::LineRun> Dbg::GetLineRuns(const VectorOfRays& lines)
{
    ke::vector<LineRun> runs;
    for (size_t i = 0; i < lines.color.size(); i++)
    {
        if (runs.empty() || runs.back().color != lines.color[i])
        {
            LineRun run;
            run.color = lines.color[i];
            run.firstPoint = 2 * i;
            runs.push_back(run);
        }
        runs.back().pointsCount += 2;
    }
    return runs;
}

ReflectedTypeBase* DbgDrawHandle::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<DbgDrawHandle>(staticType, "DbgDrawHandle", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* Dbg::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Dbg>(staticType, "Dbg", [](ReflectedTypeBase* type) {
        // The typed pointer selects the position-and-radius version among the Draw overloads; the
        // bare name would be ambiguous.
        DbgDrawHandle& (*drawPoint)(ke::Vector3, float) = &Dbg::Draw;
        ReflectUtils::AddMethod(type, GenerateMethodBinding("DrawPoint", types<DbgDrawHandle, void, ke::Vector3, float>{},
                                                            drawPoint, "pos", "radius"));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("Text", types<void, void, const ke::string&>{}, &Dbg::Text, "text"));
    });
}

static TypeRegistrator dbgDrawHandleTypeRegistrator(DbgDrawHandle::TypeOf());
static TypeRegistrator dbgTypeRegistrator(Dbg::TypeOf());
