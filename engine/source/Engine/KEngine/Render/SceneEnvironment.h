#pragma once
// A scene's lighting environment (the scene's "environment" field): sky colour and cube map,
// exposure and tone-mapping mix, a baked lightmap with its per-renderer placement table, and a
// grid of spherical-harmonic probes (SHField). Nothing here computes lighting: the baked data
// reaches the shaders as textures and uniforms through ApplyUniforms, which runs before every
// material draw; missing pieces fall back to the default black texture, the default cube map or
// fixed fallback values, silently.
//
// Probe texture layout: cell (x, y, z) owns seven RGBA32F texels from the linear index
// ((x * gridSize.y + y) * gridSize.z + z) * 7, all in one row.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/System.h"
#include "KEngine/Types/Vector.h"

// The seven coefficient vectors of one probe, uploaded as seven consecutive vec4.
struct PackedSH
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::Vector4 cAr{0.0f, 0.0f, 0.0f, 0.0f};
    ke::Vector4 cAg{0.0f, 0.0f, 0.0f, 0.0f};
    ke::Vector4 cAb{0.0f, 0.0f, 0.0f, 0.0f};
    ke::Vector4 cBr{0.0f, 0.0f, 0.0f, 0.0f};
    ke::Vector4 cBg{0.0f, 0.0f, 0.0f, 0.0f};
    ke::Vector4 cBb{0.0f, 0.0f, 0.0f, 0.0f};
    ke::Vector4 cC{0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(PackedSH) == 7 * sizeof(ke::Vector4), "PackedSH is uploaded as seven vec4");

class BakedLightmapData : public Object
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<Texture> lightmapTexture;
    // One scale-and-offset per lightmapped renderer, indexed by its lightmapMeshIndex.
    ke::vector<ke::Vector4> lightmapOffsets;
};

class SHField : public Object
{
    KE_REFLECTED_OBJECT()

public:
    float cellSize = 1.0f;
    float intensity = 1.0f;
    ke::Vector3 probesOriginShift{0.0f, 0.0f, 0.0f};
    bool forceUseFallback = false;
    tinystl::shared_ptr<Texture> dataTexture;
    PackedSH fallback;
    AABB boundingBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    ke::Vector3Int gridSize{0, 0, 0};
    float bakedIntensityMultiplier = 1.0f;

    // Binds the probe texture (stage 6) and the probe uniforms; field may be empty.
    static void ApplyUniforms(const tinystl::shared_ptr<SHField>& field);
    // Whether shaders light with the fallback coefficients rather than the probe grid (also
    // without a field).
    static bool UsesFallback(const SHField* field);
    // Whether the cell holds a baked probe: every texel of its seven has red, green or alpha set.
    // False outside the grid and without a CPU copy of the probe texture.
    bool HasSHAt(ke::Vector3Int cell) const;
};

class SceneEnvironment : public Object
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<SHField> shField;
    tinystl::shared_ptr<BakedLightmapData> lightmapData;
    // Clear colour of the geometry pass, converted to linear there.
    Color skyboxColor{0.0f, 0.0f, 0.0f, 1.0f};
    tinystl::shared_ptr<Texture> skyboxCubemap;
    bool useCubemapForSkybox = false;
    float exposure = 1.0f;
    float acesMixFactor = 0.0f;

    // Probes, lightmap (stage 11) and cube map (stage 12) of env, which may be empty.
    static void ApplyUniforms(const tinystl::shared_ptr<SceneEnvironment>& env);
};

// Creates the environment's uniforms once, through the renderer's uniform caches.
class SceneEnvironmentSystem : public System<SceneEnvironmentSystem>
{
public:
    bool Init() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};
