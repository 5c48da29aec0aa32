/*
 * Culls, packs and submits the instances of one mesh, and keeps the maps that let callers address
 * instances by id while the array stays dense. Draw picks a shader, asks VisibleInstances for the
 * list, has PackInstances write it out as bytes, uploads these and submits. Methods that can
 * change instances mark the bounding sphere stale, and it is rebuilt when culling next needs it.
 * Init must come before Draw, which returns at once without a valid instance buffer.
 */
#include "KEngine/Render/InstancedMeshRenderer.h"

#include <string.h>
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Scene.h"

static TypeRegistrator instancedMeshRendererComponentRegistrator(InstancedMeshRendererComponent::TypeOf());

namespace
{
    constexpr uint64_t kStateNoColor = UINT64_C(0x100002000000020);
    constexpr uint64_t kStateColor = UINT64_C(0x10000200000002f);
    constexpr uint64_t kStateBlend = UINT64_C(0x6565000);
    constexpr uint64_t kStateDepthWrite = UINT64_C(0x4000000000);
    // Created with room for two records; updates grow it.
    constexpr uint32_t kInitialRecords = 2;

    ke::Vector3 TranslationOf(const InstancedMeshRenderer::InstanceInfo& info)
    {
        return ke::Vector3(info.transform.data_[0].w, info.transform.data_[1].w, info.transform.data_[2].w);
    }

    float PlaneDistance(const ke::Vector4& plane, const ke::Vector3& p)
    {
        return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
    }
}

bool InstancedMeshRenderer::Init(tinystl::shared_ptr<Scene> newScene)
{
    // Leaving any earlier scene and freeing the old buffer first keeps a repeated Init from
    // listing the renderer twice or leaking the buffer.
    Term();
    if (!hasTransform && !hasColor)
    {
        Log(LogLevel::Error, "Instanced mesh renderer: neither transform nor colour is set, so instances carry no data; "
            "it is not drawn");
        return false;
    }
    if (!newScene)
        return false;
    scene = newScene;
    newScene->enabledInstancedMeshRenderers.push_back(this);

    kgfx::VertexLayout layout;
    layout.begin();
    if (hasTransform)
    {
        // With both parts a record is 64 bytes: matrix rows at 0, 16 and 32, colour at 48.
        // PackInstances writes in this order, so the two must change together.
        layout.add(kgfx::Attrib::TexCoord7, 4, kgfx::AttribType::Float);
        layout.add(kgfx::Attrib::TexCoord6, 4, kgfx::AttribType::Float);
        layout.add(kgfx::Attrib::TexCoord5, 4, kgfx::AttribType::Float);
    }
    if (hasColor)
        layout.add(kgfx::Attrib::Color0, 4, kgfx::AttribType::Float);
    layout.end();
    vertexBufferHandle = kgfx::createDynamicVertexBuffer(kInitialRecords, layout, KGFX_BUFFER_ALLOW_RESIZE);
    return true;
}

InstancedMeshRenderer::~InstancedMeshRenderer()
{
    Unlist();
}

void InstancedMeshRenderer::Term()
{
    Unlist();
    if (kgfx::isValid(vertexBufferHandle))
    {
        kgfx::destroy(vertexBufferHandle);
        vertexBufferHandle = kgfx::invalidHandle<kgfx::DynamicVertexBufferHandle>();
    }
}

// The last entry fills the gap, so the order of the scene's list is not kept. If the scene has
// already been destroyed, lock gives null and only the reference is reset.
void InstancedMeshRenderer::Unlist()
{
    if (const tinystl::shared_ptr<Scene> listedIn = scene.lock())
    {
        ke::vector<InstancedMeshRenderer*>& list = listedIn->enabledInstancedMeshRenderers;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i] == this)
            {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        }
    }
    scene.reset();
}

int InstancedMeshRenderer::PositionOf(int id) const
{
    const auto found = instancesIndices.find(id);
    return found == instancesIndices.end() ? -1 : found->second;
}

void InstancedMeshRenderer::RemoveInstance(int id)
{
    const int position = PositionOf(id);
    if (position < 0 || instances.empty())
    {
        Log(LogLevel::Error, "Instanced mesh renderer: instance id %d is not live; nothing is removed", id);
        return;
    }
    // The last instance moves into the gap so that the array stays dense. With ids 0, 1, 2 at
    // positions 0, 1, 2, removing id 0 puts id 2 at position 0 and leaves id 1 alone.
    const int last = int(instances.size()) - 1;
    const int lastId = instancesIndices2[last];
    instancesIndices[lastId] = position;
    instancesIndices2[position] = lastId;
    instances[size_t(position)] = instances[size_t(last)];
    // The erases must follow the assignments: when id is itself the last one, the lines above
    // write its own entries again and these remove them.
    instancesIndices.erase(id);
    instancesIndices2.erase(last);
    instances.pop_back();
    isBoundingSphereValid = false;
}

InstancedMeshRenderer::InstanceInfo& InstancedMeshRenderer::GetInstanceByIndex(int id)
{
    // The caller may write through the returned reference, so the sphere is marked stale in
    // advance. A write made after the sphere has been rebuilt is not noticed; call again for each
    // change.
    isBoundingSphereValid = false;
    const int position = PositionOf(id);
    if (position < 0)
    {
        Log(LogLevel::Error, "Instanced mesh renderer: instance id %d is not live", id);
        static InstanceInfo scratch;
        // Reset on each call, so writes made for one dead id do not show up for the next.
        scratch = InstanceInfo{};
        return scratch;
    }
    return instances[size_t(position)];
}

void InstancedMeshRenderer::SetInstanceByIndex(int id, const InstanceInfo& info)
{
    isBoundingSphereValid = false;
    const int position = PositionOf(id);
    if (position < 0)
    {
        Log(LogLevel::Error, "Instanced mesh renderer: instance id %d is not live; nothing is set", id);
        return;
    }
    instances[size_t(position)] = info;
}

void InstancedMeshRenderer::SetInstances(ke::vector<InstanceInfo>&& list)
{
    instances.swap(list);
    list.clear();
    instancesIndices.clear();
    // Ids start again at 0: after a list of three, the next EmplaceBack returns id 0 at position
    // 3. Ids handed out earlier must be dropped, as they can come to name other instances.
    nextFreeIndex = 0;
    isBoundingSphereValid = false;
}

void InstancedMeshRenderer::Clear()
{
    instances.clear();
    // nextFreeIndex runs on, so unlike after SetInstances, old ids do not come to name new
    // instances.
    instancesIndices.clear();
    isBoundingSphereValid = false;
}

uint64_t InstancedMeshRenderer::DrawState(const Shader& shader, RenderDebugDrawType debugDrawType, bool writeRGB)
{
    const uint64_t state = writeRGB ? kStateColor : kStateNoColor;
    const bool blends = shader.isAlphaBlending || (shader.isDebugShader && debugDrawType == RenderDebugDrawType::Overdraw);
    // The added constants share no bits with the base, so the sum acts as an OR: a colour draw
    // without blending gives 0x10000600000002f. A blending draw gets no depth-write bit.
    return state + (blends ? kStateBlend : kStateDepthWrite);
}

// The result points to instances or to instancesTemp, which the next call refills, so use it
// before then. mesh must be set when culling is on.
const ke::vector<InstancedMeshRenderer::InstanceInfo>* InstancedMeshRenderer::VisibleInstances(const ICamera& camera)
{
    if (!useFrustumCulling)
        return &instances;
    instancesTemp.clear();
    instancesTemp.reserve(instances.size());
    if (!isBoundingSphereValid)
    {
        boundingSphere = ComputeBoundingSphere();
        isBoundingSphereValid = true;
    }
    const ke::Vector4* planes = camera.GetFrustum().frustumPlanes;
    bool inside = true;
    for (int p = 0; p < 6; ++p)
    {
        // For a radius of 2, a distance of -3 puts the whole group outside and ends the test, 5 is
        // fully inside this plane, and 1 straddles it and leads to the per-instance loop.
        const float distance = PlaneDistance(planes[p], boundingSphere.pos);
        if (distance + boundingSphere.radius < 0.0f)
            return nullptr;
        inside &= boundingSphere.radius <= distance;
    }
    if (inside)
        return &instances;
    const float radius = mesh->boundingSphere.radius;
    for (const InstanceInfo& info : instances)
    {
        const ke::Vector3 centre = TranslationOf(info);
        bool visible = true;
        for (int p = 0; p < 6 && visible; ++p)
            visible = PlaneDistance(planes[p], centre) + radius >= 0.0f;
        if (visible)
            instancesTemp.push_back(info);
    }
    return instancesTemp.empty() ? nullptr : &instancesTemp;
}

void InstancedMeshRenderer::PackInstances(const ke::vector<InstanceInfo>& list)
{
    const uint32_t stride = InstanceStride();
    indexedVertexBufferMemory.resize(size_t(stride) * list.size());
    uint8_t* out = indexedVertexBufferMemory.data();
    for (const InstanceInfo& info : list)
    {
        if (hasTransform)
        {
            memcpy(out, &info.transform.data_[0], 48);
            out += 48;
        }
        if (hasColor)
        {
            const float color[4] = {info.color.r, info.color.g, info.color.b, info.color.a};
            memcpy(out, color, 16);
            out += 16;
        }
    }
}

void InstancedMeshRenderer::Draw(int viewId, const ICamera& camera, Render::GetReplacementShaderFunc getShaderFunc,
                                 RenderDebugDrawType debugDrawType, bool writeRGB, bool disableCulling)
{
    // Instanced draws always cull back faces: shadow views do not turn culling off here.
    (void)disableCulling;
    if (!material || !mesh || instances.empty() || !kgfx::isValid(vertexBufferHandle))
        return;
    if (!getShaderFunc)
        getShaderFunc = &Render::GetShader;
    const Shader* shader = getShaderFunc(material->shader.get());
    if (!shader || !shader->HasProgram())
        return;
    const ke::vector<InstanceInfo>* visible = VisibleInstances(camera);
    if (!visible)
        return;

    PackInstances(*visible);
    kgfx::update(vertexBufferHandle, 0,
                 kgfx::copy(indexedVertexBufferMemory.data(), uint32_t(indexedVertexBufferMemory.size())));
    kgfx::setVertexBuffer(0, mesh->vertexBuffer);
    kgfx::setIndexBuffer(mesh->indexBuffer);
    kgfx::setInstanceDataBuffer(vertexBufferHandle, 0, uint32_t(visible->size()));
    kgfx::setState(DrawState(*shader, debugDrawType, writeRGB));
    Render* render = Render::Get();
    if (render)
    {
        render->ApplyMaterialProperties(material.get());
        // DrawState above used the shader from before this call; only the submitted program comes
        // from the variant.
        shader = render->SimpleLightingVariant(shader, material.get(), false, nullptr);
    }
    kgfx::submit(kgfx::ViewId(viewId), shader->program, 0, KGFX_DISCARD_ALL);
}

Sphere InstancedMeshRenderer::ComputeBoundingSphere() const
{
    if (!mesh || instances.empty())
        return Sphere{ke::Vector3{0.0f, 0.0f, 0.0f}, 0.0f};
    const float radius = mesh->boundingSphere.radius;
    Sphere bounds{TranslationOf(instances[0]), radius};
    for (size_t i = 1; i < instances.size(); ++i)
        bounds = Sphere::Combine(bounds, Sphere{TranslationOf(instances[i]), radius});
    return bounds;
}

void InstancedMeshRenderer::ExpandBoundingBox(AABB& box) const
{
    if (!mesh)
        return;
    for (const InstanceInfo& info : instances)
        box.Expand((ke::Matrix4::FromAffineTransform(info.transform) * mesh->aabb).ToAABB());
}

ReflectedTypeBase* InstancedMeshRendererComponent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<InstancedMeshRendererComponent>(
        staticType, "InstancedMeshRendererComponent", [](ReflectedTypeBase* t) {
            ReflectUtils::SetParentType<InstancedMeshRendererComponent, Component>(t);
            t->AddAttribute<ComponentAttribute>(false, false);
            t->AddAttribute<ExecuteInEditModeAttribute>();
        });
}

void InstancedMeshRendererComponent::OnEnable()
{
    // The result of Init is ignored: a refused renderer is not listed and has no buffer to draw
    // from. hasTransform and hasColor have to be set before the component is enabled.
    renderer.Init(GetScene());
}

void InstancedMeshRendererComponent::OnDisable()
{
    // Term leaves the instances in place, so enabling the component again needs no refilling.
    renderer.Term();
}
