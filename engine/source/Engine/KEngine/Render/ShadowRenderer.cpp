/*
 * Renders the scene's depth from a directional light into regions of a shared shadow map atlas and
 * publishes the matrices needed to sample it. Init loads the settings and creates the uniforms,
 * and has to run before Draw, which does nothing without settings. Draw settles the map size,
 * obtains an atlas region, has DirectionalCascades fit a light view and projection to each split,
 * draws the casters, and only then stores matrices and enables the regions. Most failures are
 * logged through ReportOnce and leave the regions disabled. ApplyUniforms sends values that the
 * last Draw left in the members, and Term gives the regions back.
 */
#include "KEngine/Render/ShadowRenderer.h"

#include <math.h>
#include "KEngine/Dbg.h"
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/BxMath.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/ShadowmapBuffer.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/Resources/Resources.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

extern bool dbg_debugShadows;

static TypeRegistrator shadowSettingsRegistrator(ShadowSettings::TypeOf());

ReflectedTypeBase* ShadowSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ShadowSettings>(staticType, "ShadowSettings", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "resolution", &ShadowSettings::resolution);
        ReflectUtils::AddVar(t, "numSplits", &ShadowSettings::numSplits);
        ReflectUtils::AddVar(t, "splitDistribution", &ShadowSettings::splitDistribution);
        ReflectUtils::AddVar(t, "stabilize", &ShadowSettings::stabilize);
        ReflectUtils::AddVar(t, "near", &ShadowSettings::near);
        ReflectUtils::AddVar(t, "far", &ShadowSettings::far);
        ReflectUtils::AddVar(t, "pcfOffset", &ShadowSettings::pcfOffset);
        ReflectUtils::AddVar(t, "hardShadows", &ShadowSettings::hardShadows);
        ReflectUtils::AddVar(t, "meshNormalOffset", &ShadowSettings::meshNormalOffset);
        ReflectUtils::AddVar(t, "shadowBias", &ShadowSettings::shadowBias);
    });
}

namespace
{
    // One screen view plus one for each cascade. Draw uses views[1 + i], so maxNumSplits must not
    // exceed kViewsPerDraw - 1.
    constexpr int kViewsPerDraw = 5;
    constexpr uint32_t kShadowClearColor = 0xfefefefe;

    template <class T>
    T Clamped(T value, T low, T high)
    {
        return value < low ? low : value > high ? high : value;
    }

    // The rotation of m with each column normalised; zero columns stay zero.
    ke::Matrix3 RotationWithoutScale(const ke::Matrix4& m)
    {
        ke::Matrix3 rotation = ke::Matrix4::ToRotationMatrix(m);
        for (int i = 0; i < 3; ++i)
        {
            const float length = rotation.GetColumn(i).Length();
            if (length > 0.0f)
                rotation.GetColumn(i) = rotation.GetColumn(i) / length;
        }
        // The round trip through a unit quaternion also removes shear that is left once the
        // columns have length 1.
        ke::Quaternion q = ke::Quaternion::FromMatrix(rotation);
        q.Normalize();
        return q.ToMatrix();
    }

    ke::Matrix4 WithoutScale(const ke::Matrix4& m)
    {
        return ke::Matrix4::Transform(m.GetColumn(3).xyz(), RotationWithoutScale(m), ke::Vector3(1.0f, 1.0f, 1.0f));
    }

    // homogeneousDepth selects a clip depth of -1..1 instead of 0..1, as the running backend
    // expects.
    ke::Matrix4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane, bool homogeneousDepth)
    {
        float m[16];
        ke::bx::mtxOrtho(m, left, right, bottom, top, nearPlane, farPlane, 0.0f, homogeneousDepth);
        return ke::Matrix4(m);
    }

    // Clip space to 0..1 texture coordinates and depth.
    ke::Matrix4 BiasMatrix(bool originBottomLeft)
    {
        ke::Matrix4 bias = ke::Matrix4::Identity();
        // With a bottom-left origin x, y and z all become value * 0.5 + 0.5. Otherwise y is
        // flipped, so clip y = 1 lands on texture row 0 instead of 1, and z is passed through as
        // already being 0..1.
        if (originBottomLeft)
        {
            bias(0) = bias(5) = bias(10) = 0.5f;
            bias(12) = bias(13) = bias(14) = 0.5f;
        }
        else
        {
            bias(0) = 0.5f;
            bias(5) = -0.5f;
            bias(12) = bias(13) = 0.5f;
        }
        return bias;
    }

    // The eight corners of the camera frustum slice between the two view depths, in world space.
    void WorldSpaceFrustumCorners(ke::Vector3* corners, float nearDepth, float farDepth, float projWidth,
                                  float projHeight, const ke::Matrix4& invView)
    {
        const float depths[2] = {nearDepth, farDepth};
        int n = 0;
        for (float s : depths)
        {
            for (float sx : {-1.0f, 1.0f})
            {
                for (float sy : {-1.0f, 1.0f})
                    corners[n++] = (invView * ke::Vector4(sx * s * projWidth, sy * s * projHeight, s, 1.0f)).xyz();
            }
        }
    }

    // The text belongs to the game object's tag, not to the local pointer, so the result is for
    // immediate use while that object lives.
    const char* LightName(const Light& light)
    {
        const tinystl::shared_ptr<GameObject> owner = light.gameObject();
        return owner ? owner->tag.c_str() : "";
    }
}

// StaticOnly wants a pass with static casters alone, Combined a pass with both kinds, and Split a
// pass with exactly one kind. Any other mode accepts every pass, and drawShadows overrides them
// all.
bool ShadowRenderer::ModeAllowsDraw(const Light& light, bool drawStatic, bool drawDynamic)
{
    if (!light.drawShadows)
        return false;
    switch (light.shadowDrawingMode)
    {
    case ShadowDrawingMode::None: return false;
    case ShadowDrawingMode::StaticOnly: return drawStatic && !drawDynamic;
    case ShadowDrawingMode::DynamicAndStaticCombined: return drawStatic && drawDynamic;
    case ShadowDrawingMode::DynamicAndStaticSplit: return drawStatic != drawDynamic;
    default: return true;
    }
}

// The size is kept between 4 and half the atlas side: in a 4096 atlas a request of 3000 gives
// 2048, and a request of 1 gives 4. An atlas side below 8 sets no upper limit, since its half
// would fall under the minimum.
int ShadowRenderer::MapSizeFor(int atlasSide) const
{
    const int requested = settings ? settings->resolution : 2048;
    int size = requested < 4 ? 4 : requested;
    // Both renderers of a render data need a region: larger ones would leave the second without.
    const int largest = atlasSide / 2;
    if (largest >= 4 && size > largest)
    {
        // Both renderers of a render data clamp: one line for the pair.
        static int reportedResolution = 0;
        // The static remembers the last clamped request for all renderers, so repeated calls with
        // the same setting log nothing more.
        if (m_currentShadowMapSize != largest && reportedResolution != requested)
            Log(LogLevel::Warning, "Shadow resolution %d is more than half the %d texel shadow map atlas: %d is used",
                requested, atlasSide, largest);
        reportedResolution = requested;
        size = largest;
    }
    return size;
}

// Writes a near and far depth pair per split: splits[2 * i] and splits[2 * i + 1]. weight blends
// logarithmic (1) with uniform (0) spacing. For 2 splits from 1 to 100, t is 1/4, the logarithmic
// value 3.16 and the uniform one 25.75; at weight 0.5 the second split starts at about 14.46.
// nearPlane must be above 0, because it is a divisor here.
void ShadowRenderer::SplitFrustum(float* splits, int numSplits, float nearPlane, float farPlane, float weight)
{
    const int count = 2 * numSplits;
    splits[0] = nearPlane;
    const float ratio = farPlane / nearPlane;
    for (int j = 1; j < count - 1; j += 2)
    {
        const float t = float(j) / float(count);
        const float logarithmic = nearPlane * powf(ratio, t);
        const float uniform = nearPlane + (farPlane - nearPlane) * t;
        const float next = weight * logarithmic + (1.0f - weight) * uniform;
        splits[j + 1] = next;
        // Each split ends half a percent beyond the start of the next, so neighbouring cascades
        // overlap and leave no gap.
        splits[j] = next * 1.005f;
    }
    // The last far depth is set exactly. With one split the loop does not run and the pair is
    // simply nearPlane and farPlane.
    splits[count - 1] = farPlane;
}

void ShadowRenderer::Init(RenderData*)
{
    Render* render = Render::Get();
    if (render)
    {
        u_csmFarDistances = render->GetOrCreateVectorUniform("u_csmFarDistances", 1);
        u_params0 = render->GetOrCreateVectorUniform("u_params0", 1);
        u_params1 = render->GetOrCreateVectorUniform("u_params1", 1);
        u_params2 = render->GetOrCreateVectorUniform("u_params2", 1);
        u_smSamplingParams = render->GetOrCreateVectorUniform("u_smSamplingParams", 1);
    }
    // From here on settings is never null when Init returns: if the asset cannot be loaded, a
    // default-constructed object takes its place.
    settings.reset();
    if (Resources* resources = System<Resources>::GetInternal())
        settings = resources->Load<ShadowSettings>(ke::string_view("settings.asset"));
    if (!settings)
        settings = tinystl::make_shared<ShadowSettings>();
    // The define is global and so becomes part of every shader's define list. The else branch is
    // needed because an earlier Init may have added it under other settings.
    if (settings->hardShadows)
    {
        ShaderDefine hard;
        hard.name = "HARD_SHADOWS";
        hard.intValue = 1;
        Shader::AddGlobalDefine(hard);
    }
    else
    {
        Shader::RemoveGlobalDefine("HARD_SHADOWS");
    }
}

// The regions can be returned only while the atlas exists; without it just the indices are
// dropped.
void ShadowRenderer::Term(RenderData* renderData)
{
    if (renderData && renderData->shadowmap)
    {
        for (int index : globalShadowMapRectIndices)
            renderData->shadowmap->FreeRegion(index);
    }
    globalShadowMapRectIndices.clear();
}

// Keeps the regions reserved and only marks them as not to be used, so a later successful Draw can
// enable them again. renderData and its atlas must not be null, which Draw checks first.
void ShadowRenderer::DisableRegions(RenderData* renderData)
{
    for (int index : globalShadowMapRectIndices)
        renderData->shadowmap->isEnabled[index] = false;
}

int ShadowRenderer::AcquireRegions(RenderData* renderData, int size)
{
    ShadowmapBuffer& atlas = *renderData->shadowmap;
    // Regions are replaced only when the size changes. The old ones are freed before the new one
    // is requested, so their room can be reused.
    if (size != m_currentShadowMapSize)
    {
        for (int index : globalShadowMapRectIndices)
            atlas.FreeRegion(index);
        globalShadowMapRectIndices.clear();
        m_currentShadowMapSize = size;
        m_shadowMapTexelSize = 1.0f / float(size);
        globalShadowMapRectIndices.push_back(atlas.rectPacker.AddRect(ke::Vector2Int(size, size)));
    }
    // A negative index marks a request the atlas could not meet. It stays in the list and is not
    // retried until the size changes, so the usable ones have to be counted.
    int usable = 0;
    for (int index : globalShadowMapRectIndices)
        usable += index >= 0 ? 1 : 0;
    return usable;
}

void ShadowRenderer::ReportOnce(const char* message, const Light& light)
{
    // Compares the pointer and not the text, so callers must pass string literals. Only a message
    // equal to the last one is suppressed; DirectionalCascades clears the memory on success, after
    // which the same failure is logged again.
    if (m_lastReport == message)
        return;
    m_lastReport = message;
    Log(LogLevel::Warning, "Shadows of light '%s': %s; the light casts no shadow", LightName(light), message);
}

bool ShadowRenderer::DirectionalCascades(const Light& light, const ICamera& camera, const tinystl::shared_ptr<Scene>& scene,
                                         bool staticOnly, float projWidth, float projHeight, int size,
                                         bool homogeneousDepth, ke::Matrix4* lightViews, ke::Matrix4* lightProjs)
{
    const tinystl::shared_ptr<GameObject> owner = light.gameObject();
    const tinystl::shared_ptr<Transform> transform = owner ? owner->transform() : tinystl::shared_ptr<Transform>();
    if (!transform)
        return false;
    const ke::Matrix4 lightMatrix = WithoutScale(transform->GetMatrix());
    // The light shines along the z axis of its transform; scale is removed first so that the
    // direction has length 1.
    const ke::Vector3 direction = lightMatrix.GetColumn(2).xyz();

    const ke::Matrix4 invView = camera.GetViewMatrix().Inverse();
    if (!invView.IsFinite())
    {
        ReportOnce("the camera's view matrix cannot be inverted", light);
        return false;
    }
    const ke::Matrix3 cameraRotation = RotationWithoutScale(invView);
    const ke::Vector3 cameraUp = cameraRotation.GetColumn(1);
    const ke::Vector3 cameraRight = cameraRotation.GetColumn(0);
    // This first cross product is only a test: a squared length below 0.0001 means the light runs
    // within about 0.6 degrees of the camera's up axis. The camera's right axis then serves as up;
    // otherwise up is made perpendicular to the light and that axis.
    ke::Vector3 up = ke::Vector3::CrossProduct(direction, cameraUp);
    if (up.LengthSquared() < 0.0001f)
    {
        up = cameraRight;
    }
    else
    {
        up = ke::Vector3::CrossProduct(direction, cameraRight);
        if (up.Length() >= 0.000001f)
            up = up / up.Length();
    }
    const ke::Matrix3 lightRotation = ke::Quaternion::LookAt(direction, up).ToMatrix();
    // The light's view sits at the camera's position, so the depth range below is centred on the
    // camera. All splits start from this one view.
    const ke::Matrix4 lightView =
        ke::Matrix4::Transform(invView.GetColumn(3).xyz(), lightRotation, ke::Vector3(1.0f, 1.0f, 1.0f)).Inverse();
    for (int i = 0; i < m_numSplits; ++i)
        lightViews[i] = lightView;

    const float nearPlane = camera.GetNearPlane();
    const float farPlane = camera.GetFarPlane();
    // The negated comparisons also reject NaN. SplitFrustum divides by the near plane and raises
    // far / near to a power, so both must be sound before it runs.
    if (!(nearPlane > 0.0f) || !(farPlane > nearPlane) || !isfinite(farPlane))
    {
        ReportOnce("the camera's near plane is not in front of its far plane", light);
        return false;
    }
    const float weight = Clamped(settings->splitDistribution, 0.0f, 1.0f);
    float splits[maxNumSplits * 2];
    SplitFrustum(splits, m_numSplits, nearPlane, farPlane, weight);
    for (int i = 0; i < m_numSplits; ++i)
        m_csmFarDistances[i] = splits[2 * i + 1];

    const float depth = settings->far;
    if (!(depth > 0.0f) || !isfinite(depth))
    {
        ReportOnce("the shadow setting \"far\" must be above 0", light);
        return false;
    }
    // Left and right, and bottom and top, are swapped, so x and y change sign; the scale and crop
    // below count on that. Depth reaches from -depth to depth, which keeps casters behind the
    // camera in the map.
    const ke::Matrix4 projection = Ortho(1.0f, -1.0f, 1.0f, -1.0f, -depth, depth, homogeneousDepth);

    ke::Vector3 sceneCorners[8];
    // A static pass does not follow the camera's frustum: every split is fitted to the bounds of
    // the whole scene. Minimum above maximum marks empty bounds.
    if (staticOnly)
    {
        AABB bounds = Render::Get()->CalcRenderAABB(scene, false);
        if (bounds.min.x > bounds.max.x)
        {
            ReportOnce("the scene has nothing to cast shadows", light);
            return false;
        }
        // Bounds without volume, such as those of a flat plane, are expanded first, because a
        // missing extent across the light would make the scale below infinite.
        if (bounds.GetVolume() == 0.0f)
        {
            bounds.Expand(ke::Vector3(-1.0f, -1.0f, -1.0f));
            bounds.Expand(ke::Vector3(1.0f, 1.0f, 1.0f));
        }
        const std::array<ke::Vector3, 8> vertices = bounds.GetVertices();
        for (int c = 0; c < 8; ++c)
            sceneCorners[c] = vertices[size_t(c)];
    }

    const float half = float(size) / 2.0f;
    for (int i = 0; i < m_numSplits; ++i)
    {
        ke::Vector3 corners[8];
        if (staticOnly)
        {
            for (int c = 0; c < 8; ++c)
                corners[c] = sceneCorners[c];
        }
        else
        {
            WorldSpaceFrustumCorners(corners, splits[2 * i], splits[2 * i + 1], projWidth, projHeight, invView);
        }
        ke::Vector3 low(9000.0f, 9000.0f, 9000.0f);
        ke::Vector3 high(-9000.0f, -9000.0f, -9000.0f);
        for (const ke::Vector3& corner : corners)
        {
            const ke::Vector3 p = (lightViews[0] * ke::Vector4(corner.x, corner.y, corner.z, 1.0f)).xyz();
            low = ke::Vector3(fminf(low.x, p.x), fminf(low.y, p.y), fminf(low.z, p.z));
            high = ke::Vector3(fmaxf(high.x, p.x), fmaxf(high.y, p.y), fmaxf(high.z, p.z));
        }
        const ke::Vector3 lowP = ke::bx::mulH(low, projection.Data());
        const ke::Vector3 highP = ke::bx::mulH(high, projection.Data());
        // Both quotients are negative because the projection mirrors, so fmaxf picks the one
        // nearer 0, which belongs to the wider extent. For x from -1 to 3 and y from 0 to 2 the
        // differences are -4 and -2, the quotients -0.5 and -1, and the scale is -0.5, at which
        // both extents fit.
        float scale = fmaxf(2.0f / (highP.x - lowP.x), 2.0f / (highP.y - lowP.y));
        // An extent of 0 gives 2 / 0 = infinity, which fmaxf prefers, so it is caught here.
        if (!isfinite(scale) || scale == 0.0f)
        {
            ReportOnce("the shadow casters have no extent across the light", light);
            return false;
        }
        const float cx = (lowP.x + highP.x) * 0.5f;
        const float cy = (lowP.y + highP.y) * 0.5f;
        float ox = cx * scale;
        float oy = cy * scale;
        if (settings->stabilize)
        {
            // Below one step of 1/64 the quantised scale would divide by zero: it stays as it is.
            const float steps = ceilf(64.0f / scale);
            if (steps != 0.0f)
                scale = 64.0f / steps;
            // One texel is 1 / half wide in clip space, so the offset moves in whole texels. It
            // must use the quantised scale, hence the recalculation.
            ox = ceilf(cx * scale * half) / half;
            oy = ceilf(cy * scale * half) / half;
        }
        // Overwritten for each split, so ApplyUniforms sends the scale of the last one.
        m_mapScaleX = scale;
        ke::Matrix4 crop = ke::Matrix4::Identity();
        crop(0) = scale;
        crop(5) = scale;
        crop(12) = ox;
        crop(13) = oy;

        if (settings->stabilize)
        {
            // The view's origin is turned into the light's axes, rounded to whole texels there and
            // turned back. k is texels per world unit: scale -0.5 and size 2048 give -512, so x =
            // 3.0001 becomes -1536.05, rounds up to -1536 and returns as 3. Depth is left alone,
            // since it does not shift texels.
            ke::Matrix4 inverse = lightViews[i].Inverse();
            const ke::Matrix3 viewRotation = RotationWithoutScale(lightViews[i]);
            ke::Vector3 origin = viewRotation * inverse.GetColumn(3).xyz();
            const float k = scale * half;
            origin.x = ceilf(origin.x * k) / k;
            origin.y = ceilf(origin.y * k) / k;
            const ke::Vector3 snapped = RotationWithoutScale(inverse) * origin;
            inverse.GetColumn(3) = ke::Vector4(snapped.x, snapped.y, snapped.z, 1.0f);
            lightViews[i] = inverse.Inverse();
        }
        // The crop acts first, then the mirroring projection. For x from -1 to 3, scale -0.5 and
        // offset 0.5, the crop gives 1 and -1 and the projection turns them into -1 and 1.
        lightProjs[i] = projection * crop;
        if (!lightViews[i].IsFinite() || !lightProjs[i].IsFinite())
        {
            ReportOnce("its shadow matrices are not finite", light);
            return false;
        }
    }
    m_lastReport = nullptr;
    return true;
}

void ShadowRenderer::Draw(RenderData* renderData, Light* light, const ICamera& camera, const tinystl::shared_ptr<Scene>& scene,
                          bool drawStatic, bool drawDynamic)
{
    if (!renderData || !renderData->shadowmap || !light || !settings)
        return;
    // A pass this light does not take part in also disables the regions, so an older map is not
    // used in its place.
    if (!ModeAllowsDraw(*light, drawStatic, drawDynamic))
    {
        DisableRegions(renderData);
        return;
    }
    Render* render = Render::Get();
    ShadowmapBuffer& atlas = *renderData->shadowmap;
    if (!render || !kgfx::isValid(atlas.shadowmap))
        return;

    const int size = MapSizeFor(atlas.bufferSize.x);
    m_numSplits = Clamped(settings->numSplits, 1, maxNumSplits);
    const kgfx::Caps* caps = kgfx::getCaps();
    const bool originBottomLeft = caps ? caps->originBottomLeft : false;
    const bool homogeneousDepth = caps ? caps->homogeneousDepth : true;

    static const char* const kViewNames[kViewsPerDraw] = {"Shadowmap view 0", "Shadowmap view 1", "Shadowmap view 2",
                                                          "Shadowmap view 3", "Shadowmap view 4"};
    kgfx::ViewId views[kViewsPerDraw];
    for (int v = 0; v < kViewsPerDraw; ++v)
        views[v] = render->GetNextFreeViewId(kViewNames[v]);

    const ke::Vector2Int screen = renderData->gBuffer.size;
    const ke::Matrix4& cameraProjection = camera.GetProjectionMatrix();
    // Element (1, 1) of a perspective projection is 1 / tan(half the vertical angle): 1.732 gives
    // 30 degrees and projHeight 0.577. The width follows from the G-buffer's aspect ratio, and a
    // height of 0 counts as 1 to avoid the division.
    const float halfFov = atan2f(1.0f / cameraProjection(1, 1), 1.0f);
    const float projHeight = tanf(halfFov);
    const float projWidth = projHeight * float(screen.x) / float(screen.y > 0 ? screen.y : 1);

    const DefaultRenderAssets* assets = render->defaultAssets.get();
    const auto hasProgram = [](const tinystl::shared_ptr<Material>& material) {
        return material && material->shader && material->shader->HasProgram();
    };
    if (!assets || !hasProgram(assets->shadowCasterMaterial) || !hasProgram(assets->shadowCasterMaterialInstanced))
        return;
    if (!dynamic_cast<DirLight*>(light))
    {
        ReportOnce("only directional lights cast shadows", *light);
        DisableRegions(renderData);
        return;
    }

    const ke::Matrix4 screenProjection = Ortho(0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f, homogeneousDepth);
    const int usable = AcquireRegions(renderData, size);
    // Limited by the regions obtained as well as by the splits. From here on drawn is at least 1,
    // which the index drawn - 1 further down needs.
    const int drawn = m_numSplits < usable ? m_numSplits : usable;
    if (drawn == 0)
    {
        ReportOnce("the shadow map atlas has no room left", *light);
        DisableRegions(renderData);
        return;
    }

    ke::Matrix4 lightViews[maxNumSplits];
    ke::Matrix4 lightProjs[maxNumSplits];
    const bool staticOnly = drawStatic && !drawDynamic;
    // The matrices are computed before any view is set up, so a failure leaves no half-configured
    // cascade.
    if (!DirectionalCascades(*light, camera, scene, staticOnly, projWidth, projHeight, size, homogeneousDepth,
                             lightViews, lightProjs))
    {
        DisableRegions(renderData);
        return;
    }

    const uint16_t width = uint16_t(screen.x);
    const uint16_t height = uint16_t(screen.y);
    const ke::Matrix4 identity = ke::Matrix4::Identity();
    // All views start on the back buffer with the screen's rectangle; the cascades in use are
    // redirected to the atlas below and the rest stay like this.
    for (kgfx::ViewId view : views)
    {
        kgfx::setViewFrameBuffer(view, kgfx::invalidHandle<kgfx::FrameBufferHandle>());
        kgfx::setViewRect(view, 0, 0, width, height);
    }
    kgfx::setViewTransform(views[0], identity.Data(), screenProjection.Data());
    kgfx::setViewClear(views[0], 0, kShadowClearColor, 1.0f, 0);
    kgfx::touch(views[0]);

    int drawnIndices[maxNumSplits];
    int d = 0;
    // Collects the usable regions in list order, skipping failed requests, so cascade i always
    // goes to drawnIndices[i].
    for (int index : globalShadowMapRectIndices)
    {
        if (index >= 0 && d < drawn)
            drawnIndices[d++] = index;
    }
    for (int i = 0; i < drawn; ++i)
    {
        const kgfx::ViewId view = views[1 + i];
        const TextureRectPacker::OffsetSize rect = atlas.rectPacker.GetRectOffsetSize(drawnIndices[i]);
        kgfx::setViewRect(view, uint16_t(rect.x), uint16_t(rect.y), uint16_t(rect.width), uint16_t(rect.height));
        kgfx::setViewTransform(view, lightViews[i].Data(), lightProjs[i].Data());
        kgfx::setViewFrameBuffer(view, atlas.shadowmap);
        kgfx::setViewClear(view, KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH, kShadowClearColor, 1.0f, 0);
        // Makes the view run even if no mesh is submitted to it, so the region is cleared of the
        // previous frame's depth.
        kgfx::touch(view);
    }

    for (int k = 0; k < drawn; ++k)
    {
        // The light is presented as a camera, so the casters go through the same mesh drawing as
        // any other view. The matrices have to be set before OnBeforeRender.
        ManualCamera lightCamera;
        lightCamera.viewMatrix = lightViews[k];
        lightCamera.projectionMatrix = lightProjs[k];
        lightCamera.clearColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
        lightCamera.filter = ~0ull;
        lightCamera.OnBeforeRender(ke::Vector2Int(0, 0));
        render->DrawAllMeshes(views[1 + k], lightCamera, scene, true, &Render::GetDepthOnlyShader, true, drawStatic,
                              drawDynamic, true, true, false);
    }

    const ke::Matrix4 bias = BiasMatrix(originBottomLeft);
    // Read from right to left: world to light view, to clip space, to texture coordinates and
    // depth.
    for (int i = 0; i < drawn; ++i)
        m_shadowMapMtx[i] = bias * lightProjs[i] * lightViews[i];
    m_shadowMapViewMtx = m_shadowMapMtx[drawn - 1].Inverse().Transpose();

    if (dbg_debugShadows)
    {
        for (int k = 0; k < drawn; ++k)
        {
            Frustum frustum;
            frustum.SetFromViewProjection(lightProjs[k] * lightViews[k]);
            Dbg::Draw(frustum);
        }
    }

    // Runs only after every early return is passed, so an enabled region always has matrices from
    // this Draw. All regions share the one m_shadowMapViewMtx, taken from the last cascade drawn.
    for (int i = 0; i < drawn; ++i)
    {
        const int index = drawnIndices[i];
        atlas.shadowMatrices[index] = m_shadowMapMtx[i];
        atlas.modelMatrices[index] = m_shadowMapViewMtx;
        atlas.isEnabled[index] = true;
    }
    lastRenderedFrame = int(Time::renderFramesCount());
}

void ShadowRenderer::ApplyUniforms()
{
    // Init creates all these uniforms together, so an invalid u_params0 means that it had no
    // render system.
    if (!kgfx::isValid(u_params0))
        return;
    const float params0[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    kgfx::setUniform(u_params0, params0);
    kgfx::setUniform(u_csmFarDistances, m_csmFarDistances);
    const float bias = settings ? settings->shadowBias : 1.0f;
    const float params1[4] = {bias, 0.001f, 0.7f, 500.0f};
    kgfx::setUniform(u_params1, params1);
    // Before the first region is requested the size is still 0, so the setting, at least 4, stands
    // in and 1 / size stays finite. With a size of 2048 the shader receives about 0.00049 as the
    // texel size.
    const int size = m_currentShadowMapSize != 0 ? m_currentShadowMapSize
                                                 : (settings && settings->resolution > 4 ? settings->resolution : 4);
    const float params2[4] = {1.0f, settings ? settings->meshNormalOffset : 0.0f, 1.0f / float(size), 0.0f};
    kgfx::setUniform(u_params2, params2);
    const float pcf = settings ? settings->pcfOffset : 0.2f;
    const float sampling[4] = {m_mapScaleX, m_mapScaleY, pcf, pcf};
    kgfx::setUniform(u_smSamplingParams, sampling);
}
