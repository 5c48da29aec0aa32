/*
 * Collects coloured lines and triangles on the CPU and hands them to kgfx in batches. ddInit
 * builds the program and vertex layout that the submissions use. Between begin and end, the shape
 * methods break each shape down into addLine and addTriangle calls, which append to two lists.
 * flush turns those lists into at most two draws; it runs at end, before a state change and before
 * a caller's line list. The file-level resources also lend their vectors to the encoder, so state
 * is shared between encoders as well as with ddInit and ddShutdown.
 */
#include "kgfx/DebugDraw.h"

#include <cstring>

#include "../../src/Log.h"
#include "DebugDrawShapes.h"
#include "EmbeddedShaders.h"

using kgfx::extras::Point3;

namespace
{
    struct DebugDrawResources
    {
        // UINT16_MAX marks the handle invalid, which is how ddInit, begin and ddShutdown tell
        // whether there is a program.
        kgfx::ProgramHandle program{UINT16_MAX};
        kgfx::VertexLayout layout;
        // Storage lent to the encoder between begin and end, so an encoder
        // made for one frame does not allocate again the next.
        std::vector<DebugDrawEncoder::Vertex> lines, triangles;
        std::vector<DdVertex> rim;
    };

    DebugDrawResources s_resources;

    // Relies on x, y and z lying next to each other in DdVertex.
    const float* asArray(const Point3& p)
    {
        return &p.x;
    }

    // Copies vertices into a transient buffer and submits them; false when the buffer is full.
    bool submitVertices(kgfx::ViewId view, uint64_t state, const DebugDrawEncoder::Vertex* vertices, uint32_t count,
                        const uint16_t* indices, uint32_t numIndices)
    {
        // An empty batch counts as success, so flush can pass both lists without checking them.
        if (count == 0)
            return true;
        kgfx::TransientVertexBuffer tvb;
        kgfx::TransientIndexBuffer tib;
        const bool allocated = numIndices == 0
                                   ? kgfx::allocTransientVertexBuffer(&tvb, count, s_resources.layout)
                                   : kgfx::allocTransientBuffers(&tvb, s_resources.layout, count, &tib, numIndices);
        if (!allocated)
        {
            KGFX_ERROR("debug draw: transient buffers are full, %u vertices dropped", count);
            return false;
        }
        memcpy(tvb.data, vertices, size_t(count) * sizeof(DebugDrawEncoder::Vertex));
        kgfx::setVertexBuffer(0, &tvb);
        if (numIndices > 0)
        {
            memcpy(tib.data, indices, size_t(numIndices) * sizeof(uint16_t));
            kgfx::setIndexBuffer(&tib);
        }
        kgfx::setState(state);
        kgfx::submit(view, s_resources.program);
        return true;
    }
}

// submitVertices copies vertices as raw bytes, so the struct has to match the layout declared in
// ddInit: 3 * 4 bytes of position plus 4 of colour make 16.
static_assert(sizeof(DebugDrawEncoder::Vertex) == 16, "the vertex layout is 3 floats and 4 bytes of colour");

bool ddInit()
{
    if (kgfx::isValid(s_resources.program))
        return true;
    if (!kgfx::getCaps())
    {
        KGFX_ERROR("ddInit: the layer is not initialised");
        return false;
    }
    s_resources.layout.begin()
        .add(kgfx::Attrib::Position, 3, kgfx::AttribType::Float)
        .add(kgfx::Attrib::Color0, 4, kgfx::AttribType::Uint8, true)
        .end();
    s_resources.program = kgfx::extras::createEmbeddedProgram(kgfx::extras::EmbeddedProgram::DebugDraw);
    return kgfx::isValid(s_resources.program);
}

void ddShutdown()
{
    // The program is destroyed only while the layer runs. The reset below forgets the handle and
    // frees the lent vectors either way, so a later ddInit starts afresh.
    if (kgfx::isValid(s_resources.program) && kgfx::getCaps())
        kgfx::destroy(s_resources.program);
    s_resources = DebugDrawResources{};
}

void DebugDrawEncoder::begin(kgfx::ViewId viewId, bool depthTestLess)
{
    // A begin without an end first submits the open batch, while the view and state it was
    // recorded under are still in place.
    if (m_active)
        end();
    m_view = viewId;
    m_depthTestLess = depthTestLess;
    m_depthTest = true;
    m_depthWrite = false;
    m_clockwise = true;
    m_wireframe = false;
    m_lod = 0;
    m_color = 0xffffffffu;
    m_hasPen = false;
    // Swapping takes over the capacity grown in earlier frames, and the clears below drop old
    // vertices but keep that capacity. m_rim needs no clear because circlePoints empties it before
    // filling it.
    m_lines.swap(s_resources.lines);
    m_triangles.swap(s_resources.triangles);
    m_rim.swap(s_resources.rim);
    m_lines.clear();
    m_triangles.clear();
    m_active = kgfx::isValid(s_resources.program);
    if (!m_active)
        KGFX_ERROR("DebugDrawEncoder::begin: ddInit has not succeeded, view %u gets no debug drawing", viewId);
}

void DebugDrawEncoder::end()
{
    if (!m_active)
        return;
    flush();
    m_active = false;
    // Storage goes back only when it is larger than what is held there, so with two encoders open
    // at once the smaller vector does not replace the bigger one.
    if (m_lines.capacity() > s_resources.lines.capacity())
        m_lines.swap(s_resources.lines);
    if (m_triangles.capacity() > s_resources.triangles.capacity())
        m_triangles.swap(s_resources.triangles);
    if (m_rim.capacity() > s_resources.rim.capacity())
        m_rim.swap(s_resources.rim);
}

void DebugDrawEncoder::setState(bool depthTest, bool depthWrite, bool clockwise)
{
    // The flags apply to a whole batch, so vertices already recorded must go out under the old
    // ones first. Returning early on an unchanged state avoids splitting the batch.
    if (depthTest == m_depthTest && depthWrite == m_depthWrite && clockwise == m_clockwise)
        return;
    flush();
    m_depthTest = depthTest;
    m_depthWrite = depthWrite;
    m_clockwise = clockwise;
}

// Colour is stored in each vertex, so a change needs no flush and affects only what is recorded
// afterwards.
void DebugDrawEncoder::setColor(uint32_t abgr)
{
    m_color = abgr;
}

void DebugDrawEncoder::setLod(uint8_t lod)
{
    m_lod = lod;
}

void DebugDrawEncoder::setWireframe(bool wireframe)
{
    m_wireframe = wireframe;
}

// Builds the flags of one batch. Lines get the line primitive flag and no culling; triangles keep
// the winding chosen as front, so clockwise culls counter-clockwise faces. With the depth test
// off, m_depthTestLess has no effect.
uint64_t DebugDrawEncoder::stateFor(bool lines) const
{
    uint64_t state = KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_BLEND_ALPHA | KGFX_STATE_MSAA;
    if (m_depthWrite)
        state |= KGFX_STATE_WRITE_Z;
    if (m_depthTest)
        state |= m_depthTestLess ? KGFX_STATE_DEPTH_TEST_LESS : KGFX_STATE_DEPTH_TEST_GREATER;
    if (lines)
        state |= KGFX_STATE_PT_LINES;
    else
        state |= m_clockwise ? KGFX_STATE_CULL_CCW : KGFX_STATE_CULL_CW;
    return state;
}

// Lines go out before triangles, whatever order the shapes were recorded in. Both lists are
// emptied even when a submission fails, so a full transient buffer loses the batch instead of
// retrying it.
void DebugDrawEncoder::flush()
{
    submitVertices(m_view, stateFor(true), m_lines.data(), uint32_t(m_lines.size()), nullptr, 0);
    submitVertices(m_view, stateFor(false), m_triangles.data(), uint32_t(m_triangles.size()), nullptr, 0);
    m_lines.clear();
    m_triangles.clear();
}

void DebugDrawEncoder::addLine(const float a[3], const float b[3])
{
    m_lines.push_back({a[0], a[1], a[2], m_color});
    m_lines.push_back({b[0], b[1], b[2], m_color});
}

void DebugDrawEncoder::addTriangle(const float a[3], const float b[3], const float c[3])
{
    m_triangles.push_back({a[0], a[1], a[2], m_color});
    m_triangles.push_back({b[0], b[1], b[2], m_color});
    m_triangles.push_back({c[0], c[1], c[2], m_color});
}

void DebugDrawEncoder::addBoxEdges(const DdVertex corners[8])
{
    for (int e = 0; e < 24; e += 2)
        addLine(asArray(corners[kgfx::extras::kBoxEdges[e]]), asArray(corners[kgfx::extras::kBoxEdges[e + 1]]));
}

// Starts a new path: the point becomes both the pen position and the place close returns to.
void DebugDrawEncoder::moveTo(float x, float y, float z)
{
    m_pen[0] = m_penStart[0] = x;
    m_pen[1] = m_penStart[1] = y;
    m_pen[2] = m_penStart[2] = z;
    m_hasPen = true;
}

void DebugDrawEncoder::lineTo(float x, float y, float z)
{
    // Without a pen, as after begin or close, the first point only starts a path.
    if (!m_hasPen)
    {
        moveTo(x, y, z);
        return;
    }
    const float to[3] = {x, y, z};
    // The pen moves even while the encoder is inactive; only the recording is skipped.
    if (m_active)
        addLine(m_pen, to);
    memcpy(m_pen, to, sizeof(to));
}

void DebugDrawEncoder::close()
{
    if (m_hasPen)
        lineTo(m_penStart[0], m_penStart[1], m_penStart[2]);
    m_hasPen = false;
}

void DebugDrawEncoder::drawLineList(uint32_t numVertices, const DdVertex* vertices, uint32_t numIndices,
                                    const uint16_t* indices)
{
    if (!m_active || numVertices == 0 || !vertices || (numIndices > 0 && !indices))
        return;
    // Every index is checked before anything is flushed or recorded, so a rejected list leaves the
    // pending batch untouched.
    for (uint32_t i = 0; i < numIndices; ++i)
        if (indices[i] >= numVertices)
        {
            KGFX_ERROR("drawLineList: index %u refers past the %u vertices", indices[i], numVertices);
            return;
        }
    // The caller's indices count from 0, so m_lines must be empty before these vertices enter it;
    // with 10 vertices pending, index 0 would name one of those. Flushing also keeps earlier
    // shapes ahead of this list.
    flush();
    for (uint32_t i = 0; i < numVertices; ++i)
        m_lines.push_back({vertices[i].x, vertices[i].y, vertices[i].z, m_color});
    submitVertices(m_view, stateFor(true), m_lines.data(), numVertices, indices, numIndices);
    m_lines.clear();
}

void DebugDrawEncoder::drawObb(const float mtx[16])
{
    if (!m_active)
        return;
    Point3 corners[8];
    kgfx::extras::boxCorners(mtx, corners);
    addBoxEdges(corners);
}

void DebugDrawEncoder::drawFrustum(const float viewProj[16])
{
    if (!m_active)
        return;
    const kgfx::Caps* caps = kgfx::getCaps();
    // Clip-space depth starts at -1 with homogeneous depth and at 0 otherwise; the wrong value
    // would put four corners off the near plane.
    const float nearDepth = caps && caps->homogeneousDepth ? -1.0f : 0.0f;
    Point3 corners[8];
    if (!kgfx::extras::frustumCorners(viewProj, nearDepth, corners))
    {
        KGFX_ERROR("drawFrustum: the view-projection matrix cannot be inverted");
        return;
    }
    addBoxEdges(corners);
}

void DebugDrawEncoder::drawAxis(float x, float y, float z, float length)
{
    if (!m_active)
        return;
    const uint32_t color = m_color;
    const float origin[3] = {x, y, z};
    const float ends[3][3] = {{x + length, y, z}, {x, y + length, z}, {x, y, z + length}};
    // Colours are packed as ABGR, so 0xff0000ff is opaque red for x, followed by green for y and
    // blue for z. m_color is borrowed for this and restored after the loop.
    const uint32_t colors[3] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u};
    for (int axis = 0; axis < 3; ++axis)
    {
        m_color = colors[axis];
        addLine(origin, ends[axis]);
    }
    m_color = color;
}

void DebugDrawEncoder::drawCircle(const float normal[3], const float center[3], float radius, float weight)
{
    if (!m_active)
        return;
    kgfx::extras::circlePoints({normal[0], normal[1], normal[2]}, {center[0], center[1], center[2]}, radius, weight,
                               kgfx::extras::circleSegments(m_lod), m_rim);
    // The modulo joins the last point to the first. At level of detail 0 this gives 64 lines, or
    // 128 vertices.
    for (size_t i = 0; i < m_rim.size(); ++i)
        addLine(asArray(m_rim[i]), asArray(m_rim[(i + 1) % m_rim.size()]));
}

// Builds the base rim around from, facing to, then joins it to the tip. With 64 segments a
// wireframe cone takes 128 lines and a solid one 128 triangles. The radius applies at from.
void DebugDrawEncoder::drawCone(const float from[3], const float to[3], float radius)
{
    if (!m_active)
        return;
    const Point3 base{from[0], from[1], from[2]};
    const Point3 axis{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    kgfx::extras::circlePoints(axis, base, radius, 0.0f, kgfx::extras::circleSegments(m_lod), m_rim);
    const std::vector<DdVertex>& rim = m_rim;
    for (size_t i = 0; i < rim.size(); ++i)
    {
        const float* current = asArray(rim[i]);
        const float* next = asArray(rim[(i + 1) % rim.size()]);
        if (m_wireframe)
        {
            addLine(current, next);
            addLine(current, to);
        }
        else
        {
            // Outward faces wind counter-clockwise about their normal (right-handed).
            addTriangle(current, next, to);
            // The rim order is reversed here so that the base faces away from the tip.
            addTriangle(from, next, current);
        }
    }
}
