#pragma once
// Immediate debug geometry: any code on the main thread queues lines, boxes, frustums, axis
// crosses, points and cones during a frame; the renderer draws the queues once per rendered
// frame and empties them. Lines go to the see-through set (drawn faintly through geometry and
// fully in front of it) or, with see-through disabled, to the depth-tested set.

#include "KEngine/Color.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class ReflectedTypeBase;

struct DbgDrawHandle
{
    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);

    DbgDrawHandle& SetColor(const Color& newColor)
    {
        color = newColor;
        return *this;
    }

    static ReflectedTypeBase* TypeOf();
};

// Lines as pairs of end points (2i, 2i + 1), one colour per line.
struct VectorOfRays
{
    ke::vector<ke::Vector3> startEnd;
    ke::vector<Color> color;
};

class Dbg
{
public:
    struct Point : DbgDrawHandle
    {
        ke::Vector3 pos;
        float radius = 0.0f;
    };

    struct Cone : DbgDrawHandle
    {
        ke::Vector3 from;
        ke::Vector3 to;
        float radius = 0.0f;
    };

    // Consecutive lines of one colour, drawn with one line-list call.
    struct LineRun
    {
        Color color;
        size_t firstPoint = 0;
        size_t pointsCount = 0;
    };

    static void DrawLine(ke::Vector3 from, ke::Vector3 to, Color color);
    static void DrawTriangle(const ke::Vector3& a, const ke::Vector3& b, const ke::Vector3& c, const Color& color);
    static void Draw(const Ray& ray, float length, Color color);
    // The 24 edge lines of the six faces, white.
    static void Draw(const OBB& box);
    static void Draw(const AABB& box);
    // The 24 edge lines of the six faces in world space, white; the near face at depth -1 with a
    // homogeneous clip-space depth, else 0.
    static void Draw(const Frustum& frustum);
    static void Draw(const Frustum& frustum, bool homogeneousDepth);
    // Up green, right red, forward blue, each `length` long, from the matrix's translation.
    static void Draw(const ke::Matrix4& matrix, float length);
    // The returned handle is valid until the next point or cone is queued.
    static DbgDrawHandle& Draw(ke::Vector3 pos, float radius);
    static DbgDrawHandle& Draw(const Sphere& sphere);
    static DbgDrawHandle& DrawCone(ke::Vector3 from, ke::Vector3 to, float radius);
    static void Text(const ke::string& text);

    // Affects only lines queued afterwards; on at start.
    static void SetSeeThroughEnabled(bool enabled);
    // The renderer's calls: Init after the graphics layer starts, DrawAll once per rendered frame
    // (or ClearAll for a frame it skips), Term before the graphics layer stops.
    static void Init();
    static void Term();
    // Empties every queue, keeping the storage.
    static void ClearAll();
    // Draws everything queued into the view, see-through pass first, then empties the queues.
    static void DrawAll(int viewId);
    // One pass into the DebugDrawEncoder that ddeVoid points to.
    static void DrawAllGizmos(void* ddeVoid, float alphaMultiplier, bool isNoZTest);

    static const VectorOfRays& GetRays();
    static const VectorOfRays& GetRaysNoDepth();
    static const ke::vector<Point>& GetPoints();
    static const ke::vector<Cone>& GetCones();
    // The runs of equal colour of a line set, in order.
    static ke::vector<LineRun> GetLineRuns(const VectorOfRays& rays);

    static ReflectedTypeBase* TypeOf();
};
