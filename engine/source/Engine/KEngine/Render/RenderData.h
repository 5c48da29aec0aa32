#pragma once
// One set of GPU targets a scene is drawn into through one camera: the colour and depth targets
// (the g-buffer), the ambient-occlusion targets, the two lookup textures of the clustered light
// list, the shadow-map atlas with its two shadow renderers and the scratch arrays the light lists are built in. Built by Render::InitRenderData for a resolution and the render settings, released by
// Render::TermRenderData; GPU objects are never released by the destructor.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Render/RenderSettings.h"
#include "KEngine/Types/Vector.h"

class Scene;
class ShadowmapBuffer;
class ShadowRenderer;

struct GBuffer
{
    // false: the current image is albedoTexture (frame buffer `buffer`); true: albedoTexture2 (`buffer2`).
    bool flippedBuffer = false;
    ke::Vector2Int size{0, 0};
    ke::Vector2Int aoSize{0, 0};
    kgfx::FrameBufferHandle buffer = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    kgfx::FrameBufferHandle buffer2 = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    kgfx::FrameBufferHandle ambientOcclusionBuffer = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    kgfx::FrameBufferHandle ambientOcclusionBufferNonBlured = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    kgfx::FrameBufferHandle depthTextureBlittedBuffer = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    kgfx::TextureHandle albedoTexture = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::TextureHandle albedoTexture2 = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::TextureHandle depthTexture = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::TextureHandle depthTextureBlitted = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::TextureHandle ambientOcclusionTexture = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::TextureHandle ambientOcclusionTextureNonBlured = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::UniformHandle albedoSampler = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle depthSampler = kgfx::invalidHandle<kgfx::UniformHandle>();

    kgfx::FrameBufferHandle CurrentBuffer() const { return flippedBuffer ? buffer2 : buffer; }
    kgfx::TextureHandle CurrentAlbedo() const { return flippedBuffer ? albedoTexture2 : albedoTexture; }
};

struct RenderData
{
    // Kinds of the light list's items; decal items carry Dir.
    enum class LightType : uint32_t
    {
        Dir = 0,
        Point = 1,
        Spot = 2,
    };

    // One texel of "clustersAndItemsListTex": a cluster's first item and its counts.
    struct LightClusterData
    {
        uint32_t offset;
        uint8_t numLights;
        uint8_t numDecals;
        uint8_t numProbes;
        uint8_t padding;
    };

    // One item texel: a record of "lightsList" that touches the cluster.
    struct LightItemData
    {
        uint32_t lightIdx;
        uint32_t lightType;
    };

    // A point or spot light record (four RGBA32F texels). Point lights carry the angles 100.
    struct LightData
    {
        float pos[3];
        float radius;
        float color[3];
        float halfDeltaAngleInv;
        float dir[3];
        float halfInnerAngle;
        float padding0, padding1, padding2, padding3;
    };

    // A decal record: world to decal space, the atlas rectangle, the mask and the alpha.
    struct DecalData
    {
        float worldAffineMatrix1[4];
        float worldAffineMatrix2[4];
        float worldAffineMatrix3[4];
        uint16_t texturePosU, texturePosV, textureSizeU, textureSizeV;
        uint32_t mask;
        uint8_t alpha;
        uint8_t padding1, padding2, padding3;
    };

    union DecalOrLightData
    {
        LightData light;
        DecalData decal;
    };

    // Cluster header and item texels share one 8-byte layout.
    union ClusterOrItemData
    {
        LightClusterData cluster;
        LightItemData item;
    };

    RenderData() = default;
    RenderData(const RenderData&) = delete;
    RenderData& operator=(const RenderData&) = delete;

    uint32_t resetFlags = 0;
    BackBufferFormat backBufferFormat = BackBufferFormat::Rgb8;
    kgfx::TextureHandle clustersAndItemsListTex = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::TextureHandle lightsListTex = kgfx::invalidHandle<kgfx::TextureHandle>();
    GBuffer gBuffer;
    tinystl::shared_ptr<ShadowmapBuffer> shadowmap;
    // Dynamic casters, drawn every frame; its uniforms are the ones materials receive.
    tinystl::shared_ptr<ShadowRenderer> shadowRenderer;
    // Static casters, cached between frames.
    tinystl::shared_ptr<ShadowRenderer> shadowRendererStatic;
    // The three shadow objects are the main record's, not owned.
    bool inheritStuffFromDefault = false;
    // The view whose target holds this record's current image.
    kgfx::ViewId outputViewId = 0;
    kgfx::ViewId ui3dViewId = 0;
    // Which scratch pair the light lists filled last; the pairs alternate per scene draw.
    bool lightDataFlipped = false;
    ke::vector<DecalOrLightData> lightDataTemp;
    ke::vector<ClusterOrItemData> lightClustersAndItemDataTemp;
    ke::vector<DecalOrLightData> lightDataTemp2;
    ke::vector<ClusterOrItemData> lightClustersAndItemDataTemp2;
    Color dirLightColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    ke::Vector3 dirLightDir{0.0f, 0.0f, 0.0f};
    bool isValid = false;
    // The scene being drawn; null outside a draw.
    Scene* currentScene = nullptr;
    // The scene whose static shadows are cached.
    tinystl::weak_ptr<Scene> prevRenderedShadowsScene;
    bool aoRenderedThisFrame = false;
    // Whether the last light preparation listed any point or spot light or decal, and the world
    // spheres of what it listed: a draw outside all of them gets nothing from the cluster loop.
    bool hasClusterItems = true;
    ke::vector<Sphere> clusterItemSpheres;

    bool IsValid() const { return isValid; }
};

static_assert(sizeof(RenderData::LightClusterData) == 8, "cluster header texel");
static_assert(sizeof(RenderData::LightItemData) == 8, "item texel");
static_assert(sizeof(RenderData::LightData) == 64, "light record");
static_assert(sizeof(RenderData::DecalData) == 64, "decal record");
static_assert(sizeof(RenderData::DecalOrLightData) == 64, "light or decal record");

// The colour format of a back-buffer format; a value outside the list gives RGBA32F.
kgfx::TextureFormat::Enum ColorFormatOf(BackBufferFormat format);
// The downsampling shift of the ambient-occlusion targets, 0..15.
int32_t AmbientOcclusionShiftOf(int32_t ssaoDownsample);
// The ambient-occlusion target size: size shifted right by the downsampling (taken as 0..15), at
// least 1 on each axis.
ke::Vector2Int AmbientOcclusionSizeOf(ke::Vector2Int size, int32_t ssaoDownsample);
// The render-target flags of an MSAA setting (a plain render target for None).
uint64_t MsaaTargetFlagsOf(MsaaType msaa);
