/*
 * Keeps a mesh's raw vertex and index bytes and turns them into graphics buffers on demand. Init
 * converts the vertices to a runtime layout, derives the rigidSkin and closedSurface flags from
 * the raw data, and creates both buffers; Term releases them and is also used by Init, assignment
 * and the destructor. The helpers in between analyse the raw bytes on the CPU, reading them
 * through the mesh's own layout. FullMeshAsset groups the meshes of one model with its animations,
 * textures and materials, and finds a mesh by name.
 */
#include "KEngine/Resources/Mesh.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "KEngine/Resources/Animation.h"
#include "KEngine/Render/Material.h"
#include "KEngine/SimpleFieldAttributes.h"
#include "KEngine/Resources/VertexLayouts.h"

ReflectedTypeBase* Mesh::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Mesh>(staticType, "Mesh", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Mesh, Object>(t);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetBoneIndex", types<int, Mesh, const ke::string&>{},
                                                         &Mesh::GetBoneIndex));
    });
}

// Copies the data but not the graphics buffers: this mesh's own buffers are released and its
// handles stay invalid until Init is called. The derived flags are copied too, so they hold
// without recomputing.
Mesh& Mesh::operator=(const Mesh& other)
{
    // Without this check, assigning a mesh to itself would destroy its buffers and leave it
    // undrawable until the next Init.
    if (this == &other)
        return *this;
    Term();
    layout = other.layout;
    name = other.name;
    bakedLightmapUvsScale = other.bakedLightmapUvsScale;
    lightmapUvSize = other.lightmapUvSize;
    rawVertices = other.rawVertices;
    bytesPerIndex = other.bytesPerIndex;
    rawIndices = other.rawIndices;
    bones = other.bones;
    physicsData = other.physicsData;
    aabb = other.aabb;
    boundingSphere = other.boundingSphere;
    rigidSkin = other.rigidSkin;
    closedSurface = other.closedSurface;
    return *this;
}

Mesh::~Mesh()
{
    Term();
}

namespace
{
    // True when the layout has bone weights and every vertex puts all of its weight on the first.
    bool HasRigidSkin(const kgfx::VertexLayout& layout, const ke::vector<uint8_t>& vertices)
    {
        const uint32_t stride = layout.getStride();
        // The stride test also guards the division below, and a buffer with less than one whole
        // vertex is not rigid.
        if (!layout.has(kgfx::Attrib::Weight) || stride == 0 || vertices.size() < stride)
            return false;
        const uint32_t count = uint32_t(vertices.size() / stride);
        for (uint32_t i = 0; i < count; ++i)
        {
            float weights[4];
            kgfx::vertexUnpack(weights, kgfx::Attrib::Weight, layout, vertices.data(), i);
            // The comparison is exact: weights of 0.75 and 0.25 on one vertex make the whole mesh
            // non-rigid.
            if (weights[0] != 1.0f || weights[1] != 0.0f || weights[2] != 0.0f || weights[3] != 0.0f)
                return false;
        }
        return true;
    }

    // Where a vertex lands when drawn: its position and, in a skinned layout, its bones and weights.
    using PlacedVertex = std::array<uint32_t, 11>;

    PlacedVertex PlacedVertexOf(const kgfx::VertexLayout& layout, const ke::vector<uint8_t>& vertices, uint32_t index)
    {
        // Slots 0 to 2 hold the position, 3 to 6 the bone indices and 7 to 10 the weights. In an
        // unskinned layout the last eight stay zero, so vertices compare by position alone.
        float values[11] = {};
        // Unpacking writes four floats for any attribute, so the position goes through this buffer
        // and its fourth value is dropped.
        float unpacked[4];
        kgfx::vertexUnpack(unpacked, kgfx::Attrib::Position, layout, vertices.data(), index);
        std::copy(unpacked, unpacked + 3, values);
        if (layout.has(kgfx::Attrib::Weight))
        {
            kgfx::vertexUnpack(unpacked, kgfx::Attrib::Indices, layout, vertices.data(), index);
            std::copy(unpacked, unpacked + 4, values + 3);
            kgfx::vertexUnpack(unpacked, kgfx::Attrib::Weight, layout, vertices.data(), index);
            std::copy(unpacked, unpacked + 4, values + 7);
        }
        PlacedVertex placed;
        // Keeps the bit patterns of the floats. Comparing integers gives the sort a strict order
        // for any input, even NaN, and makes welding exact, with no tolerance for nearby
        // positions.
        std::memcpy(placed.data(), values, sizeof(values));
        return placed;
    }

    // One id per distinct placed vertex: vertices split only for their normals or texture
    // coordinates share it.
    std::vector<uint32_t> WeldedVertexIds(const kgfx::VertexLayout& layout, const ke::vector<uint8_t>& vertices,
                                          uint32_t count)
    {
        std::vector<PlacedVertex> placed(count);
        for (uint32_t i = 0; i < count; ++i)
            placed[i] = PlacedVertexOf(layout, vertices, i);
        // Sorting indices instead of the vertices brings equal vertices next to each other while
        // their original numbers stay known.
        std::vector<uint32_t> order(count);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&placed](uint32_t a, uint32_t b) { return placed[a] < placed[b]; });
        std::vector<uint32_t> ids(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const bool sameAsLast = i > 0 && placed[order[i]] == placed[order[i - 1]];
            // The first vertex of each equal run lends its index as the id, and the rest copy it.
            // If vertices 0 and 2 coincide and 1 differs, the order may be 2, 0, 1, giving ids 2,
            // 1, 2. Which member lends the id is not fixed, as std::sort is not stable; callers
            // may only test ids for equality.
            ids[order[i]] = sameAsLast ? ids[order[i - 1]] : order[i];
        }
        return ids;
    }

    // True when every directed edge of the triangle list appears once and its reverse appears too.
    // Degenerate triangles cover nothing and are left out.
    bool IsClosedSurface(const Mesh& mesh)
    {
        const uint32_t vertexCount = mesh.GetVertexCount();
        const size_t indexCount = mesh.GetIndexCount();
        // Index counts that are not a multiple of three cannot be a triangle list. Rejecting them
        // here also keeps the corner reads below within the index data.
        if (!mesh.layout.has(kgfx::Attrib::Position) || vertexCount == 0 || indexCount < 3 || indexCount % 3 != 0)
            return false;
        // Edges are matched by welded id; otherwise a cube whose faces have their own vertices for
        // hard normals would look open along every edge.
        const std::vector<uint32_t> ids = WeldedVertexIds(mesh.layout, mesh.rawVertices, vertexCount);
        std::vector<uint64_t> edges;
        edges.reserve(indexCount);
        // Packs the start into the high half and the end into the low half, so sorting and
        // searching work on plain integers: 1 to 2 becomes 0x0000000100000002.
        const auto edge = [](uint32_t from, uint32_t to) { return (uint64_t(from) << 32) | to; };
        for (size_t i = 0; i < indexCount; i += 3)
        {
            uint32_t corner[3];
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t index = mesh.GetIndex(i + size_t(k));
                // Checked before the lookup, since an index past the vertices would read outside
                // ids.
                if (index >= vertexCount)
                    return false;
                corner[k] = ids[index];
            }
            // Tested after welding, so a triangle whose corners differ only in normals or texture
            // coordinates is skipped too.
            if (corner[0] == corner[1] || corner[1] == corner[2] || corner[2] == corner[0])
                continue;
            for (int k = 0; k < 3; ++k)
                edges.push_back(edge(corner[k], corner[(k + 1) % 3]));
        }
        // Reached when all triangles were degenerate; the loop below would otherwise accept the
        // empty list as closed.
        if (edges.empty())
            return false;
        std::sort(edges.begin(), edges.end());
        for (size_t i = 0; i < edges.size(); ++i)
        {
            // The same directed edge twice means that more than two triangles meet there or that
            // neighbours disagree in winding.
            if (i > 0 && edges[i] == edges[i - 1])
                return false;
            // Swaps the halves to get the opposite direction. A lone triangle 0, 1, 2 has the edge
            // 0 to 1 but not 1 to 0, so it fails; a consistently wound tetrahedron has 12 directed
            // edges, each with its reverse.
            const uint64_t reverse = edge(uint32_t(edges[i]), uint32_t(edges[i] >> 32));
            if (!std::binary_search(edges.begin(), edges.end(), reverse))
                return false;
        }
        return true;
    }
}

void Mesh::Init()
{
    // Releases buffers from an earlier call, so Init can be repeated after the raw data has
    // changed.
    Term();
    // The runtime layout depends on whether the source has bone weights and a second set of
    // texture coordinates. The raw bytes stay in the source layout, which is why the helpers below
    // are given `layout`.
    const kgfx::VertexLayout runtimeLayout =
        CreateLayout(true, layout.has(kgfx::Attrib::Weight), layout.has(kgfx::Attrib::TexCoord1));
    const kgfx::Memory* vertices =
        VertexLayoutSystem::CreateBgfxMemory(layout, rawVertices.data(), uint32_t(rawVertices.size()), runtimeLayout);
    rigidSkin = HasRigidSkin(layout, rawVertices);
    closedSurface = IsClosedSurface(*this);
    vertexBuffer = kgfx::createVertexBuffer(vertices, runtimeLayout);
    kgfx::setName(vertexBuffer, name.c_str());

    const kgfx::Memory* indices = kgfx::copy(rawIndices.data(), uint32_t(rawIndices.size()));
    // The flag has to agree with the width of the raw indices: 4 bytes select 32-bit, any other
    // value is treated as 16-bit, as in GetIndexCount and GetIndex.
    indexBuffer = kgfx::createIndexBuffer(indices, bytesPerIndex == 4 ? KGFX_BUFFER_INDEX32 : KGFX_BUFFER_NONE);
    kgfx::setName(indexBuffer, name.c_str());
}

void Mesh::Term()
{
    // After the graphics layer has shut down its own teardown freed the buffers.
    const bool graphicsRunning = kgfx::getCaps() != nullptr;
    if (kgfx::isValid(vertexBuffer) && graphicsRunning)
        kgfx::destroy(vertexBuffer);
    if (kgfx::isValid(indexBuffer) && graphicsRunning)
        kgfx::destroy(indexBuffer);
    // The handles are reset even when nothing was destroyed, so calling Term again has no effect.
    vertexBuffer = kgfx::invalidHandle<kgfx::VertexBufferHandle>();
    indexBuffer = kgfx::invalidHandle<kgfx::IndexBufferHandle>();
}

uint32_t Mesh::GetVertexCount() const
{
    // A mesh without a layout has a stride of zero and reports no vertices; an incomplete vertex
    // at the end is not counted.
    return layout.getStride() == 0 ? 0 : uint32_t(rawVertices.size() / layout.getStride());
}

uint32_t Mesh::GetIndexCount() const
{
    return uint32_t(rawIndices.size() / size_t(bytesPerIndex == 4 ? 4 : 2));
}

// Widens 16-bit indices to 32 bits. There is no range check: i must be below GetIndexCount().
uint32_t Mesh::GetIndex(size_t i) const
{
    if (bytesPerIndex == 4)
    {
        uint32_t index;
        // The index data is a byte array, so the value is copied out instead of being read through
        // a cast pointer, which avoids alignment and aliasing trouble.
        std::memcpy(&index, rawIndices.data() + i * 4, 4);
        return index;
    }
    uint16_t index;
    std::memcpy(&index, rawIndices.data() + i * 2, 2);
    return index;
}

// Returns the idx stored in the bone, not its position in the list. The first bone with the name
// wins, and -1 means there is none.
int Mesh::GetBoneIndex(const ke::string& boneName) const
{
    for (const BoneInfo& bone : bones)
        if (bone.name == boneName)
            return bone.idx;
    return -1;
}

ke::string Mesh::GetDbgName() const
{
    ke::string text("Mesh '");
    text.append(name);
    text.append('\'');
    return text;
}

ReflectedTypeBase* FullMeshAsset::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<FullMeshAsset>(staticType, "FullMeshAsset", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<FullMeshAsset, Object>(t);
        ReflectUtils::AddVar(t, "meshes", &FullMeshAsset::meshes);
        ReflectUtils::AddVar(t, "animations", &FullMeshAsset::animations);
        ReflectUtils::AddVar(t, "textures", &FullMeshAsset::textures);
        ReflectUtils::AddVar(t, "materials", &FullMeshAsset::materials).AddAttribute<OwnedObjectFieldAttribute>();
        ReflectUtils::AddMethod(t, GenerateMethodBinding("FindMesh", types<tinystl::shared_ptr<Mesh>, FullMeshAsset,
                                                         const ke::string&>{}, &FullMeshAsset::FindMesh));
    });
}

// A linear search in which null entries are skipped and the first of several equal names wins;
// without a match the pointer is empty.
tinystl::shared_ptr<Mesh> FullMeshAsset::FindMesh(const ke::string& meshName) const
{
    for (const tinystl::shared_ptr<Mesh>& mesh : meshes)
        if (mesh && mesh->name == meshName)
            return mesh;
    return {};
}

static TypeRegistrator fullMeshAssetRegistrator(FullMeshAsset::TypeOf());
static TypeRegistrator meshRegistrator(Mesh::TypeOf());
