#pragma once
// Cascaded shadow maps of a directional light: depth-only views of the scene's shadow casters
// drawn into one region of the render data's shadow-map atlas, with the matrices that take world
// positions to the region published on the atlas. Each render data owns two renderers: the
// dynamic one, drawn every frame, whose uniforms materials receive, and the static one, whose
// region caches the static casters until the cache goes stale (decided by Render::PrepareLights).
//
// Only directional lights are drawn (the passes ask for no other kind); other lights are logged
// once and get no region. Only the first split is drawn (one region per renderer); the split
// distances cover all of them.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Math/Matrix.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/Vector.h"

class ICamera;
class Light;
class Scene;
struct RenderData;

class ShadowSettings : public Object
{
    KE_REFLECTED_OBJECT()

public:
    // Side of one region in texels (at least 4, at most half the atlas).
    int resolution = 2048;
    // Cascades, 1..4.
    int numSplits = 1;
    // 1 logarithmic, 0 uniform split placement.
    float splitDistribution = 0.6f;
    // Texel-snapped crop and light origin, so a moving camera does not make the edges crawl.
    bool stabilize = true;
    float near = 0.1f;
    // Half depth of the directional projection (-far..far around the camera).
    float far = 22.0f;
    float pcfOffset = 0.2f;
    // Adds the global shader define HARD_SHADOWS.
    bool hardShadows = false;
    float meshNormalOffset = 0.0f;
    float shadowBias = 1.0f;
};

class ShadowRenderer
{
public:
    static constexpr int maxNumSplits = 4;

    int lastRenderedFrame = -1;
    tinystl::shared_ptr<ShadowSettings> settings;
    int m_currentShadowMapSize = 0;
    ke::vector<int> globalShadowMapRectIndices;
    float m_csmFarDistances[maxNumSplits] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_shadowMapTexelSize = 0.0f;
    kgfx::UniformHandle u_csmFarDistances = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_params0 = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_params1 = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_params2 = kgfx::invalidHandle<kgfx::UniformHandle>();
    kgfx::UniformHandle u_smSamplingParams = kgfx::invalidHandle<kgfx::UniformHandle>();
    ke::Matrix4 m_shadowMapMtx[maxNumSplits] = {ke::Matrix4::Zero(), ke::Matrix4::Zero(), ke::Matrix4::Zero(),
                                                ke::Matrix4::Zero()};
    ke::Matrix4 m_shadowMapViewMtx = ke::Matrix4::Identity();
    int m_numSplits = 1;
    float m_mapScaleX = 1.0f;
    float m_mapScaleY = 1.0f;

    ShadowRenderer() = default;

    void Init(RenderData* renderData);
    // Frees the owned regions from the render data's atlas.
    void Term(RenderData* renderData);
    // Draws the light's shadow map as seen for the camera: static casters when drawStatic,
    // dynamic ones when drawDynamic, as the light's mode allows; otherwise disables the regions.
    void Draw(RenderData* renderData, Light* light, const ICamera& camera, const tinystl::shared_ptr<Scene>& scene,
              bool drawStatic, bool drawDynamic);
    void ApplyUniforms();

    // Whether the light's mode lets a draw of these object kinds proceed.
    static bool ModeAllowsDraw(const Light& light, bool drawStatic, bool drawDynamic);
    // The settings' region side, at least 4 and at most half the atlas side.
    int MapSizeFor(int atlasSide) const;
    // 2 N split distances (near, far of each split) from the camera planes, N = 1..4, weight 0..1.
    static void SplitFrustum(float* splits, int numSplits, float nearPlane, float farPlane, float weight);

private:
    void DisableRegions(RenderData* renderData);
    // The owned regions at size S; the count of usable ones.
    int AcquireRegions(RenderData* renderData, int size);
    // Light views and projections of the splits; false (logged once) when a matrix would not be finite.
    bool DirectionalCascades(const Light& light, const ICamera& camera, const tinystl::shared_ptr<Scene>& scene,
                             bool staticOnly, float projWidth, float projHeight, int size, bool homogeneousDepth,
                             ke::Matrix4* lightViews, ke::Matrix4* lightProjs);
    void ReportOnce(const char* message, const Light& light);

    const char* m_lastReport = nullptr;
};
