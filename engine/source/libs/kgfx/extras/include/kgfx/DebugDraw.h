#pragma once
// Debug drawing on kgfx: world-space wire geometry drawn into one view with
// that view's transform. Shapes queued between state changes go out as one
// draw (lines and, for solid cones, triangles); drawLineList is always a draw
// of its own, so a caller's runs of lines stay visible as separate draws.
//
//   ddInit();                       // after kgfx::init
//   DebugDrawEncoder dde;
//   dde.begin(viewId);
//   dde.setState(true, false, true);
//   dde.setColor(0xff0000ffu);      // ABGR: opaque red
//   dde.drawLineList(2, ends);
//   dde.end();
//   ddShutdown();                   // before kgfx::shutdown

#include <cstdint>
#include <vector>

#include <kgfx/kgfx.h>

// Creates the encoder's program and vertex layout; false, with the reason
// logged, when the layer is not running or the program does not build.
bool ddInit();
void ddShutdown();

struct DdVertex
{
    float x, y, z;
};

class DebugDrawEncoder
{
public:
    // Starts drawing into viewId with the default state (depth test on,
    // depth write off, clockwise front faces), white, lod 0, solid.
    // depthTestLess: the depth test passes on less (false: on greater, for reversed depth).
    void begin(kgfx::ViewId viewId, bool depthTestLess = true);
    // Submits what is still queued.
    void end();

    // clockwise: front faces wind clockwise on screen; counter-clockwise faces of solid shapes are culled.
    void setState(bool depthTest, bool depthWrite, bool clockwise);
    // Colour of the shapes queued afterwards, packed as ABGR (red in the low byte).
    void setColor(uint32_t abgr);
    // Level of detail of circles and cones: 0 gives 64 segments, each step halves them (at least 8).
    void setLod(uint8_t lod);
    // With wireframe on, cones are drawn as edges instead of triangles.
    void setWireframe(bool wireframe);

    // A polyline: moveTo starts it, lineTo extends it, close joins its end to its start.
    void moveTo(float x, float y, float z);
    void lineTo(float x, float y, float z);
    void close();

    // One draw of numVertices / 2 lines (or numIndices / 2 with indices) in the current colour.
    void drawLineList(uint32_t numVertices, const DdVertex* vertices, uint32_t numIndices = 0,
                      const uint16_t* indices = nullptr);
    // The 12 edges of the unit cube -1..1 transformed by mtx (column-major, translation in 12..14).
    void drawObb(const float mtx[16]);
    // The 12 edges of the volume seen through viewProj; near plane at depth -1 or 0 as the renderer's caps say.
    void drawFrustum(const float viewProj[16]);
    // Lines of length along +X (red), +Y (green) and +Z (blue) from x, y, z.
    void drawAxis(float x, float y, float z, float length = 1.0f);
    // A circle of radius around center in the plane normal to normal; weight 0..1 bends it towards a square.
    void drawCircle(const float normal[3], const float center[3], float radius, float weight = 0.0f);
    // A cone whose base circle of radius is centred on from and whose tip is at to.
    void drawCone(const float from[3], const float to[3], float radius);

    struct Vertex
    {
        float x, y, z;
        uint32_t abgr;
    };

private:
    void addLine(const float a[3], const float b[3]);
    void addTriangle(const float a[3], const float b[3], const float c[3]);
    void addBoxEdges(const DdVertex corners[8]);
    void flush();
    uint64_t stateFor(bool lines) const;

    kgfx::ViewId m_view = 0;
    bool m_active = false;
    bool m_depthTestLess = true;
    bool m_depthTest = true;
    bool m_depthWrite = false;
    bool m_clockwise = true;
    bool m_wireframe = false;
    uint8_t m_lod = 0;
    uint32_t m_color = 0xffffffffu;
    bool m_hasPen = false;
    float m_pen[3] = {};
    float m_penStart[3] = {};
    std::vector<Vertex> m_lines;       // pairs of end points
    std::vector<Vertex> m_triangles;
    std::vector<DdVertex> m_rim;       // scratch points of the circle being drawn
};
