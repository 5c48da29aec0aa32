/*
 * Computes the points of boxes, frustums and circles without touching the renderer. Boxes and
 * frustums both push the same numbered cube corners through a matrix, the frustum through an
 * inverse and a division by w, so one edge table serves both. Circles are laid out in a plane
 * basis derived from the normal.
 */
#include "DebugDrawShapes.h"

#include <algorithm>
#include <cmath>

#include "../../src/Matrix.h"

namespace kgfx::extras
{
    namespace
    {
        Point3 add(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
        Point3 scale(const Point3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
        Point3 cross(const Point3& a, const Point3& b)
        {
            return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }
        // A zero-length vector becomes +z, so a degenerate normal still yields a usable circle
        // plane.
        Point3 normalize(const Point3& a)
        {
            const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
            return length > 0.0f ? scale(a, 1.0f / length) : Point3{0.0f, 0.0f, 1.0f};
        }

        // Leaves the division by w to the caller; boxCorners ignores w and so expects an affine
        // matrix.
        Point3 transformPoint(const float m[16], const Point3& p, float& w)
        {
            w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
            return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
        }

        // Index 5 is binary 101, which gives x = 1, y = -1, z = 1.
        Point3 cubeCorner(int index, float nearDepth)
        {
            return {(index & 1) ? 1.0f : -1.0f, (index & 2) ? 1.0f : -1.0f, (index & 4) ? 1.0f : nearDepth};
        }
    }

    const uint8_t kBoxEdges[24] = {
        0, 1, 2, 3, 4, 5, 6, 7,     // along x
        0, 2, 1, 3, 4, 6, 5, 7,     // along y
        0, 4, 1, 5, 2, 6, 3, 7,     // along z
    };

    uint32_t circleSegments(uint8_t lod)
    {
        // Levels 0 to 3 give 64, 32, 16 and 8, and higher ones stay at 8. Capping the shift
        // matters because shifting a 32-bit value by 32 or more is undefined.
        return std::max(8u, 64u >> std::min<uint32_t>(lod, 8));
    }

    void circlePoints(const Point3& normal, const Point3& center, float radius, float weight, uint32_t segments,
                      std::vector<Point3>& points)
    {
        const Point3 n = normalize(normal);
        // The helper must not be nearly parallel to n, or the cross product below would shrink
        // towards zero.
        const Point3 helper = std::fabs(n.x) > 0.9f ? Point3{0.0f, 1.0f, 0.0f} : Point3{1.0f, 0.0f, 0.0f};
        const Point3 u = normalize(cross(n, helper));
        const Point3 v = cross(n, u);
        const float w = std::clamp(weight, 0.0f, 1.0f);
        points.clear();
        for (uint32_t i = 0; i < segments; ++i)
        {
            const float angle = 6.2831853f * float(i) / float(segments);
            const float c = std::cos(angle), s = std::sin(angle);
            // Scale that carries the point from the circle to the enclosing square. At 45 degrees
            // it is 1 / 0.7071 = 1.414, at 0 degrees 1; weight 0.5 therefore gives 1.207 times the
            // radius on the diagonal.
            const float toSquare = 1.0f / std::max(std::fabs(c), std::fabs(s));
            const float r = radius * (1.0f + w * (toSquare - 1.0f));
            points.push_back(add(center, add(scale(u, c * r), scale(v, s * r))));
        }
    }

    void boxCorners(const float mtx[16], Point3 corners[8])
    {
        for (int i = 0; i < 8; ++i)
        {
            float w;
            corners[i] = transformPoint(mtx, cubeCorner(i, -1.0f), w);
        }
    }

    bool frustumCorners(const float viewProj[16], float nearDepth, Point3 corners[8])
    {
        float inverse[16];
        if (!mtxInverse(inverse, viewProj))
            return false;
        for (int i = 0; i < 8; ++i)
        {
            float w;
            const Point3 p = transformPoint(inverse, cubeCorner(i, nearDepth), w);
            // A w near zero means the corner lies at infinity. Corners written before this point
            // stay in the output, so callers must not use it after a false result.
            if (std::fabs(w) < 1e-12f)
                return false;
            corners[i] = scale(p, 1.0f / w);
        }
        return true;
    }
}
