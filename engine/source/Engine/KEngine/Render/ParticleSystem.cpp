/*
 * Turns the particles of the listed emitters into one vertex and one index stream per draw and
 * submits a slice of them for each shader. Draw first counts what could be drawn and creates the
 * per-shader materials, then walks those materials, collects, culls and sorts the matching
 * particles, and has WriteBatch expand them into the CPU buffers at the running offsets. These
 * offsets tie the steps together: the CPU arrays, the GPU buffers and the index values all use the
 * same numbering. The GPU buffers are made on demand and belong to one instance, while the
 * combined materials and atlas slots fill up as new shaders and materials appear.
 */
#include "KEngine/Render/ParticleSystem.h"

#include <algorithm>
#include <string.h>
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/Shader.h"

static SceneSystemRegistrator<ParticleSystem> particleSystemRegistrator("ParticleSystem");
static TypeRegistrator particleSystemTypeRegistrator(ParticleSystem::TypeOf());
static SystemRegistrator<ParticleSystemLayout> particleSystemLayoutRegistrator("ParticleSystemLayout");

namespace
{
    // Uploaded as raw bytes, so the field order and float types must match the attributes that
    // ParticleSystemLayout::Init adds: position, uv, Color0, Color1.
    struct ParticleVertex
    {
        float position[3];
        float uv[2];
        float color[4];
        float emissive[4];
    };
    // 3 + 2 + 4 + 4 = 13 floats of 4 bytes make 52. Padding or a new field would shift the later
    // vertices against the stride the GPU uses.
    static_assert(sizeof(ParticleVertex) == ParticleSystemLayout::vertexSize, "the layout's stride");

    // The running counts of one draw: vertices and indices are written one batch after another.
    struct Totals
    {
        uint32_t vertices = 0;
        uint32_t indices = 0;
        uint32_t particles = 0;
    };

    // Grows to exactly the needed size when too small; never shrinks.
    void EnsureSize(ke::vector<uint8_t>& buffer, size_t size)
    {
        // A larger buffer keeps old bytes past the part in use. That does no harm because Draw
        // uploads just the ranges WriteBatch has filled in the same call.
        if (buffer.size() < size)
        {
            buffer.reserve(size);
            buffer.resize(size);
        }
    }

    // Both passes of Draw use this same test, so an emitter that gets written has also been
    // counted and its shader has a combined material.
    bool IsDrawable(const ParticleEmitter* emitter)
    {
        return emitter && emitter->material && emitter->material->shader;
    }

    // Frustum planes with inward normals: a sphere is outside when below one plane by its radius.
    bool IsCulled(const Frustum& frustum, const ke::Vector3& p, float radius)
    {
        for (const ke::Vector4& plane : frustum.frustumPlanes)
            if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w + radius < 0.0f)
                return true;
        // Not being outside any single plane counts as visible, so a sphere beyond a corner of the
        // frustum may be kept. That costs a quad but loses nothing on screen.
        return false;
    }
}

ReflectedTypeBase* ParticleSystemLayout::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ParticleSystemLayout>(staticType, "ParticleSystemLayout", [](ReflectedTypeBase*) {});
}

bool ParticleSystemLayout::Init()
{
    // The order of the add calls sets the byte offsets: position at 0, uv at 12, colour at 20,
    // emissive at 36, with a stride of 52.
    layout.begin(kgfx::getRendererType())
        .add(kgfx::Attrib::Position, 3, kgfx::AttribType::Float)
        .add(kgfx::Attrib::TexCoord0, 2, kgfx::AttribType::Float)
        .add(kgfx::Attrib::Color0, 4, kgfx::AttribType::Float)
        .add(kgfx::Attrib::Color1, 4, kgfx::AttribType::Float);
    layout.end();
    return true;
}

ReflectedTypeBase* ParticleSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ParticleSystem>(staticType, "ParticleSystem", [](ReflectedTypeBase*) {});
}

// CopyFrom sets both buffer handles to invalid, so the new object owns no GPU buffer until
// CreateBuffers runs for it.
ParticleSystem::ParticleSystem(const ParticleSystem& other) : SceneSystem<ParticleSystem>(other) { CopyFrom(other); }

ParticleSystem& ParticleSystem::operator=(const ParticleSystem& other)
{
    if (this != &other)
    {
        // The own buffers must go before CopyFrom, which overwrites the handles with invalid ones
        // and would leak them. The self-assignment test above keeps an object from destroying its
        // buffers for nothing.
        DestroyBuffers();
        scene = other.scene;
        CopyFrom(other);
    }
    return *this;
}

ParticleSystem::~ParticleSystem() { DestroyBuffers(); }

void ParticleSystem::CopyFrom(const ParticleSystem& other)
{
    combinedMaterials = other.combinedMaterials;
    // The list holds plain pointers, so both systems then refer to the same emitters; neither owns
    // them.
    emitters = other.emitters;
    combinedMaterialIndices = other.combinedMaterialIndices;
    combinedAlbedoPacker = other.combinedAlbedoPacker;
    tempVerticesBuffer = other.tempVerticesBuffer;
    tempIndicesBuffer = other.tempIndicesBuffer;
    vertexBufferHandle = kgfx::invalidHandle<kgfx::DynamicVertexBufferHandle>();
    indexBufferHandle = kgfx::invalidHandle<kgfx::DynamicIndexBufferHandle>();
}

void ParticleSystem::Add(ParticleEmitter* emitter) { emitters.push_back(emitter); }

void ParticleSystem::Remove(ParticleEmitter* emitter)
{
    ParticleEmitter** found = std::find(emitters.begin(), emitters.end(), emitter);
    // An emitter that is not listed is ignored, so removing twice is harmless.
    if (found != emitters.end())
        emitters.erase(found);
}

bool ParticleSystem::Init()
{
    // The result is dropped on purpose of the retry: Draw calls CreateBuffers again, so a failure
    // here does not fail the scene system.
    CreateBuffers();
    return true;
}

void ParticleSystem::Term() { DestroyBuffers(); }

// Can be called for each draw: a handle that is already valid is left alone, so after a partial
// failure just the missing buffer is tried again. False means that drawing has to be skipped.
bool ParticleSystem::CreateBuffers()
{
    const ParticleSystemLayout* layoutSystem = ParticleSystemLayout::Get();
    if (!layoutSystem || !Render::Get())
        return false;
    // Two elements are merely a starting size; the resize flag lets the updates in Draw grow the
    // buffer to what a frame needs.
    if (!kgfx::isValid(vertexBufferHandle))
        vertexBufferHandle = kgfx::createDynamicVertexBuffer(2, layoutSystem->layout, KGFX_BUFFER_ALLOW_RESIZE);
    // Indices count through all batches of a draw, so they can pass 65535 and need 32 bits: 20000
    // plain quads already use 80000 vertices.
    if (!kgfx::isValid(indexBufferHandle))
        indexBufferHandle = kgfx::createDynamicIndexBuffer(2, KGFX_BUFFER_ALLOW_RESIZE | KGFX_BUFFER_INDEX32);
    return kgfx::isValid(vertexBufferHandle) && kgfx::isValid(indexBufferHandle);
}

// Resetting the handles makes a repeated call do nothing, which matters because both Term and the
// destructor come here.
void ParticleSystem::DestroyBuffers()
{
    if (kgfx::isValid(vertexBufferHandle))
        kgfx::destroy(vertexBufferHandle);
    if (kgfx::isValid(indexBufferHandle))
        kgfx::destroy(indexBufferHandle);
    vertexBufferHandle = kgfx::invalidHandle<kgfx::DynamicVertexBufferHandle>();
    indexBufferHandle = kgfx::invalidHandle<kgfx::DynamicIndexBufferHandle>();
}

const tinystl::shared_ptr<Material>& ParticleSystem::CombinedMaterialFor(const tinystl::shared_ptr<Shader>& shader)
{
    // Indexing inserts an empty entry for a new shader, which is filled below. Draw calls this in
    // its counting loop and not while it iterates over combinedMaterials, because an insertion
    // there could disturb the iteration.
    tinystl::shared_ptr<Material>& combined = combinedMaterials[shader];
    if (!combined)
    {
        combined = tinystl::make_shared<Material>();
        combined->shader = shader;
        combined->SetTexture("sparam_albedoTexture", combinedAlbedoPacker.GetTexture());
        const Render* render = Render::Get();
        combined->SetTexture("sparam_emissiveTexture", render && render->defaultAssets ? render->defaultAssets->whiteTexture
                                                                                        : tinystl::shared_ptr<Texture>());
        // Neutral white texture and colour, because the emitter's own emissive colour travels in
        // the vertices; emitters with different emissive colours can thus share one draw.
        combined->SetColor("uparam_emissiveColor", Colors::white);
    }
    return combined;
}

// Returns the uv offset in x and y and the uv size in z and w. The albedo texture is packed at the
// first request for a material and the slot is remembered, failure included.
ke::Vector4 ParticleSystem::AtlasRectOf(const tinystl::shared_ptr<Material>& material)
{
    // A weak key lets the cache remember a material without keeping it alive.
    const tinystl::weak_ptr<Material> key(material);
    auto found = combinedMaterialIndices.find(key);
    if (found == combinedMaterialIndices.end())
    {
        const tinystl::shared_ptr<Texture> albedo = material->params.GetTexture("sparam_albedoTexture", {});
        const int32_t index = combinedAlbedoPacker.AddTexture(albedo, Colors::white, ke::Vector2Int{0, 0});
        found = combinedMaterialIndices.insert(tinystl::pair<tinystl::weak_ptr<Material>, int32_t>(key, index)).first;
    }
    // A texture that could not be packed falls back to the uv range of the whole atlas, so the
    // particles are still drawn.
    if (found->second == -1)
        return ke::Vector4{0.0f, 0.0f, 1.0f, 1.0f};
    return combinedAlbedoPacker.rectPacker.GetRectUVOffsetSize(found->second);
}

// The two passes must agree on the emitters: the first sizes the CPU buffers for all particles
// before culling, so the second can write without any bounds check.
void ParticleSystem::Draw(const ICamera& camera)
{
    Totals totals;
    for (ParticleEmitter* emitter : emitters)
    {
        if (!IsDrawable(emitter))
            continue;
        CombinedMaterialFor(emitter->material->shader);
        const uint32_t n = uint32_t(emitter->particles.size());
        // Ten plain and two subdivided particles give 4 * 10 + 9 * 2 = 58 vertices and 6 * 10 + 24
        // * 2 = 108 indices, or 58 * 52 = 3016 vertex bytes.
        totals.vertices += emitter->subdivideParticleQuad ? 9 * n : 4 * n;
        totals.indices += emitter->subdivideParticleQuad ? 24 * n : 6 * n;
        totals.particles += n;
    }
    Render* render = Render::Get();
    if (totals.vertices == 0 || !render || !CreateBuffers())
        return;

    EnsureSize(tempVerticesBuffer, size_t(totals.vertices) * ParticleSystemLayout::vertexSize);
    EnsureSize(tempIndicesBuffer, size_t(totals.indices) * sizeof(uint32_t));
    ke::vector<SortableParticle> sortable;
    sortable.reserve(totals.particles);

    // The inverse of the view matrix places the camera in the world: columns 0 to 2 are its axes,
    // used by WriteBatch, and column 3 is its position.
    const ke::Matrix4 cameraWorld = camera.GetViewMatrix().Inverse();
    const ke::Vector3 cameraPosition = cameraWorld.GetColumn(3).xyz();
    const Frustum frustum = camera.GetFrustum();
    uint32_t firstVertex = 0;
    uint32_t firstIndex = 0;

    // Materials stay in the map after their emitters are gone; such a shader yields an empty
    // batch, which submits nothing and moves no offset.
    for (const auto& entry : combinedMaterials)
    {
        const tinystl::shared_ptr<Material>& combined = entry.second;
        sortable.clear();
        for (ParticleEmitter* emitter : emitters)
        {
            if (!IsDrawable(emitter) || emitter->particles.empty() || emitter->material->shader != entry.first)
                continue;
            const ke::Vector4 uvOffsetSize = AtlasRectOf(emitter->material);
            const Color emissive = emitter->material->params.GetColor("uparam_emissiveColor", Colors::clear);
            for (const ParticleEmitter::Particle& particle : emitter->particles)
            {
                // A culled particle leaves no gap: it is not added to the list, so the following
                // ones move up and the counted size remains an upper bound.
                if (IsCulled(frustum, particle.position, particle.size))
                    continue;
                const ke::Vector3 d = particle.position - cameraPosition;
                // The squared distance gives the same order as the distance and saves the square
                // root.
                sortable.push_back(SortableParticle{particle, uvOffsetSize, d.x * d.x + d.y * d.y + d.z * d.z, emissive,
                                                    emitter->subdivideParticleQuad});
            }
        }
        // Blending needs the far particles first. The order holds inside one shader's batch;
        // batches follow each other in map order, and particles at equal distance have no fixed
        // order.
        std::sort(sortable.begin(), sortable.end(), [](const SortableParticle& a, const SortableParticle& b) {
            return a.distanceFromCamera > b.distanceFromCamera;
        });

        const uint32_t indexCount = WriteBatch(sortable, cameraWorld, firstVertex, firstIndex);
        uint32_t vertexCount = 0;
        for (const SortableParticle& p : sortable)
            vertexCount += p.subdivide ? 9 : 4;
        if (indexCount > 0)
        {
            // The start is given in indices (or vertices below), but the source offset and length
            // in bytes. Both start numbers match the places where WriteBatch wrote.
            kgfx::update(indexBufferHandle, firstIndex,
                         kgfx::copy(tempIndicesBuffer.data() + size_t(firstIndex) * sizeof(uint32_t),
                                    indexCount * uint32_t(sizeof(uint32_t))));
            kgfx::update(vertexBufferHandle, firstVertex,
                         kgfx::copy(tempVerticesBuffer.data() + size_t(firstVertex) * ParticleSystemLayout::vertexSize,
                                    vertexCount * ParticleSystemLayout::vertexSize));
            // Particle positions are already in world space, so the model matrix must not move
            // them again.
            const ke::Matrix4 identity = ke::Matrix4::Identity();
            kgfx::setTransform(identity.Data());
            kgfx::setVertexBuffer(0, vertexBufferHandle);
            kgfx::setIndexBuffer(indexBufferHandle, firstIndex, indexCount);
            const Shader* shader = Render::DefaultShaderReplacementFunction(combined->shader.get());
            // A replacement without a usable program falls back to the batch's own shader. The
            // blend state below follows the shader that is finally used, while the properties
            // still come from the combined material.
            if (!shader || !kgfx::isValid(shader->program))
                shader = combined->shader.get();
            kgfx::setState(shader->isAlphaBlending ? alphaBlendedState : opaqueState);
            render->ApplyMaterialProperties(combined.get());
            kgfx::submit(render->CurrentRenderData().outputViewId, shader->program, 0, KGFX_DISCARD_ALL);
        }
        firstVertex += vertexCount;
        firstIndex += indexCount;
    }
}

// Expects the CPU buffers to be large enough already. It fills them in list order, which is
// therefore the drawing order.
uint32_t ParticleSystem::WriteBatch(const ke::vector<SortableParticle>& sorted, const ke::Matrix4& cameraWorld,
                                    uint32_t firstVertex, uint32_t firstIndex)
{
    ParticleVertex* vertices = reinterpret_cast<ParticleVertex*>(tempVerticesBuffer.data()) + firstVertex;
    uint32_t* indices = reinterpret_cast<uint32_t*>(tempIndicesBuffer.data()) + firstIndex;
    const ke::Vector3 right = cameraWorld.GetColumn(0).xyz();
    const ke::Vector3 up = cameraWorld.GetColumn(1).xyz();
    const ke::Vector3 forward = cameraWorld.GetColumn(2).xyz();
    // Indices are absolute because the vertex buffer is bound without a base vertex. A second
    // batch that starts at vertex 8 begins with 8, 9, 10, 10, 9, 11.
    uint32_t b = firstVertex;
    uint32_t written = 0;

    for (const SortableParticle& entry : sorted)
    {
        const ParticleEmitter::Particle& particle = entry.particle;
        // Turning about the camera's forward axis spins the quad while keeping it in the camera
        // plane.
        const ke::Quaternion q = ke::Quaternion::FromAngleAxis(particle.rotation, forward);
        // Size is a half-extent, so a size of 0.5 gives a quad one unit wide.
        const ke::Vector3 r = (q * right) * particle.size;
        const ke::Vector3 u = (q * up) * particle.size;
        const ke::Vector3 p = particle.position;
        const float ox = entry.uvOffsetSize.x, oy = entry.uvOffsetSize.y;
        const float sx = entry.uvOffsetSize.z, sy = entry.uvOffsetSize.w;
        const Color& c = particle.color;
        const Color& e = entry.emissiveColor;
        const auto put = [&](const ke::Vector3& position, float tu, float tv) {
            *vertices++ = ParticleVertex{{position.x, position.y, position.z}, {tu, tv}, {c.r, c.g, c.b, c.a},
                                         {e.r, e.g, e.b, e.a}};
        };
        // The corner order is fixed by the index tables below: 0 is left-down, 1 left-up, 2
        // right-down and 3 right-up.
        put(p - r - u, ox, oy);
        put(p - r + u, ox, oy + sy);
        put(p + r - u, ox + sx, oy);
        put(p + r + u, ox + sx, oy + sy);
        if (!entry.subdivide)
        {
            // Two triangles that share the diagonal from 1 to 2 and wind the same way.
            const uint32_t quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
            memcpy(indices, quad, sizeof(quad));
            indices += 6;
            written += 6;
            b += 4;
            continue;
        }
        // Vertices 4 to 7 are the middles of the right, left, upper and lower edges, and 8 is the
        // centre; their uvs lie halfway in the same atlas rect.
        put(p + r, ox + sx, oy + sy / 2.0f);
        put(p - r, ox, oy + sy / 2.0f);
        put(p + u, ox + sx / 2.0f, oy + sy);
        put(p - u, ox + sx / 2.0f, oy);
        put(p, ox + sx / 2.0f, oy + sy / 2.0f);
        const uint32_t c8 = b + 8;
        // Eight triangles around the centre follow the rim 0, 5, 1, 6, 3, 4, 2, 7 and back to 0,
        // so a changed vertex order above needs a changed table.
        const uint32_t fan[24] = {c8, b,     b + 5, c8, b + 5, b + 1, c8, b + 1, b + 6, c8, b + 6, b + 3,
                                  c8, b + 3, b + 4, c8, b + 4, b + 2, c8, b + 2, b + 7, c8, b + 7, b};
        memcpy(indices, fan, sizeof(fan));
        indices += 24;
        written += 24;
        b += 9;
    }
    return written;
}
