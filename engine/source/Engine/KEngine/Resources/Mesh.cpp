#include "KEngine/Resources/Mesh.h"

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

Mesh& Mesh::operator=(const Mesh& other)
{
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
        if (!layout.has(kgfx::Attrib::Weight) || stride == 0 || vertices.size() < stride)
            return false;
        const uint32_t count = uint32_t(vertices.size() / stride);
        for (uint32_t i = 0; i < count; ++i)
        {
            float weights[4];
            kgfx::vertexUnpack(weights, kgfx::Attrib::Weight, layout, vertices.data(), i);
            if (weights[0] != 1.0f || weights[1] != 0.0f || weights[2] != 0.0f || weights[3] != 0.0f)
                return false;
        }
        return true;
    }
}

void Mesh::Init()
{
    Term();
    const kgfx::VertexLayout runtimeLayout =
        CreateLayout(true, layout.has(kgfx::Attrib::Weight), layout.has(kgfx::Attrib::TexCoord1));
    const kgfx::Memory* vertices =
        VertexLayoutSystem::CreateBgfxMemory(layout, rawVertices.data(), uint32_t(rawVertices.size()), runtimeLayout);
    rigidSkin = HasRigidSkin(layout, rawVertices);
    vertexBuffer = kgfx::createVertexBuffer(vertices, runtimeLayout);
    kgfx::setName(vertexBuffer, name.c_str());

    const kgfx::Memory* indices = kgfx::copy(rawIndices.data(), uint32_t(rawIndices.size()));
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
    vertexBuffer = kgfx::invalidHandle<kgfx::VertexBufferHandle>();
    indexBuffer = kgfx::invalidHandle<kgfx::IndexBufferHandle>();
}

uint32_t Mesh::GetVertexCount() const
{
    return layout.getStride() == 0 ? 0 : uint32_t(rawVertices.size() / layout.getStride());
}

uint32_t Mesh::GetIndexCount() const
{
    return uint32_t(rawIndices.size() / size_t(bytesPerIndex == 4 ? 4 : 2));
}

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

tinystl::shared_ptr<Mesh> FullMeshAsset::FindMesh(const ke::string& meshName) const
{
    for (const tinystl::shared_ptr<Mesh>& mesh : meshes)
        if (mesh && mesh->name == meshName)
            return mesh;
    return {};
}

static TypeRegistrator fullMeshAssetRegistrator(FullMeshAsset::TypeOf());
static TypeRegistrator meshRegistrator(Mesh::TypeOf());
