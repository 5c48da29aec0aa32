#pragma once
// Draws the particles of every enabled ParticleEmitter of one scene as camera-facing billboards.
// Emitters are batched by shader: each shader gets one combined material whose albedo texture is
// the scene's particle atlas, into which every emitter material's albedo texture is copied once.
// A batch is culled against the camera frustum, sorted far to near, expanded on the CPU into
// quads (or 9-vertex fans) in one shared dynamic vertex buffer and one 32-bit index buffer, and
// submitted with one draw into the view the scene is being drawn into.
//
// Emitters without a material, or whose material has no shader, are skipped. A copy of the
// system shares the materials and the atlas texture but not the GPU buffers: it makes its own
// at its first draw, so two copies never destroy the same buffer.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/ParticleEmitter.h"
#include "KEngine/Resources/TexturePacker.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/System.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

class Material;
class Shader;

// The particle vertex layout: position (3 floats), atlas uv (2), colour (4), emissive colour (4).
class ParticleSystemLayout : public System<ParticleSystemLayout>
{
public:
    static constexpr uint32_t vertexSize = 52;

    kgfx::VertexLayout layout;

    bool Init() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};

class ParticleSystem : public SceneSystem<ParticleSystem>
{
public:
    struct SortableParticle
    {
        ParticleEmitter::Particle particle;
        ke::Vector4 uvOffsetSize{0.0f, 0.0f, 1.0f, 1.0f};
        float distanceFromCamera = 0.0f;
        Color emissiveColor{0.0f, 0.0f, 0.0f, 0.0f};
        bool subdivide = false;
    };

    static constexpr uint64_t alphaBlendedState = 0x010000200656502Full;
    static constexpr uint64_t opaqueState = 0x010000600000002Full;

    ke::unordered_map<tinystl::shared_ptr<Shader>, tinystl::shared_ptr<Material>> combinedMaterials;
    ke::vector<ParticleEmitter*> emitters;
    // Atlas rect of each emitter material's albedo texture; -1 when copying it failed (not tried again).
    ke::unordered_map<tinystl::weak_ptr<Material>, int32_t> combinedMaterialIndices;
    TexturePacker combinedAlbedoPacker{1024, TextureFormat::RGBA8};
    kgfx::DynamicVertexBufferHandle vertexBufferHandle = kgfx::invalidHandle<kgfx::DynamicVertexBufferHandle>();
    kgfx::DynamicIndexBufferHandle indexBufferHandle = kgfx::invalidHandle<kgfx::DynamicIndexBufferHandle>();
    ke::vector<uint8_t> tempVerticesBuffer;
    ke::vector<uint8_t> tempIndicesBuffer;

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& other);
    ParticleSystem& operator=(const ParticleSystem& other);
    ~ParticleSystem() override;

    // Appends without a duplicate check (an emitter listed twice is drawn twice).
    void Add(ParticleEmitter* emitter);
    // Erases the first equal pointer, keeping the order of the rest.
    void Remove(ParticleEmitter* emitter);

    bool Init() override;
    void Draw(const ICamera& camera) override;
    void Term() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();

private:
    bool CreateBuffers();
    void DestroyBuffers();
    void CopyFrom(const ParticleSystem& other);
    const tinystl::shared_ptr<Material>& CombinedMaterialFor(const tinystl::shared_ptr<Shader>& shader);
    ke::Vector4 AtlasRectOf(const tinystl::shared_ptr<Material>& material);
    // Writes the batch's vertices and indices from the running numbers on; returns the index count.
    uint32_t WriteBatch(const ke::vector<SortableParticle>& sorted, const ke::Matrix4& cameraWorld,
                        uint32_t firstVertex, uint32_t firstIndex);
};
