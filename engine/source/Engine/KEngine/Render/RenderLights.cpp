// The clustered light list: the directional light of a scene draw, the visible point and spot
// lights and decals as 64-byte records, and per screen cluster the records whose spheres touch it.
#include "KEngine/Render/Render.h"

#include <math.h>
#include <string.h>
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Profiler.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DecalRecords.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Render/ShadowRenderer.h"
#include "KEngine/Render/ShadowmapBuffer.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

namespace
{
    constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
    // Cluster headers and items share one array, with the headers in its first clustersCount
    // texels, so this leaves room for exactly maxItemsCount items.
    constexpr size_t kMaxItemTexels = size_t(Render::clustersCount) + size_t(Render::maxItemsCount);

    bool HasLight(const Color& color)
    {
        // One positive channel is enough. Alpha is ignored, and NaN or negative channels count as
        // dark.
        return color.r > 0.0f || color.g > 0.0f || color.b > 0.0f;
    }

    // The light's interpolated render matrix; false without a transform or with a broken one.
    bool RenderMatrixOf(const Light& light, float t, ke::Matrix4& out)
    {
        const tinystl::shared_ptr<GameObject> owner = light.gameObject();
        const tinystl::shared_ptr<Transform> transform = owner ? owner->transform() : tinystl::shared_ptr<Transform>();
        if (!transform)
            return false;
        out = transform->GetInterpolatedRenderMatrix(t);
        // A NaN or infinity in the matrix would otherwise spread into the record, the sphere tests
        // and the shadow draws.
        return out.IsFinite();
    }

    // A point or spot light with range and colour, a sound transform and a sphere the camera sees.
    bool IsListed(const Light& light, float radius, const ICamera& camera, float t, ke::Matrix4& matrix)
    {
        // The negated comparison rejects a NaN radius and isfinite an infinite one. The matrix
        // comes last since it costs the most; it is usable by the caller only after a true result.
        if (!(radius > 0.0f) || !isfinite(radius) || !HasLight(light.color) || !RenderMatrixOf(light, t, matrix))
            return false;
        return camera.IsVisible(Sphere(matrix.GetColumn(3).xyz(), radius));
    }

    // Position, range and colour of a light record; the rest zero.
    RenderData::DecalOrLightData LightRecord(const Light& light, const ke::Matrix4& matrix, float radius)
    {
        const ke::Vector3 pos = matrix.GetColumn(3).xyz();
        RenderData::DecalOrLightData record;
        // PrepareLights fills in the direction and cone afterwards; until then they are zero and
        // not stack garbage.
        memset(&record, 0, sizeof(record));
        RenderData::LightData& data = record.light;
        data.pos[0] = pos.x;
        data.pos[1] = pos.y;
        data.pos[2] = pos.z;
        data.radius = radius;
        // Intensity is multiplied into the colour here, so the record carries no separate
        // intensity.
        data.color[0] = light.color.r * light.intensity;
        data.color[1] = light.color.g * light.intensity;
        data.color[2] = light.color.b * light.intensity;
        return record;
    }

    // Appends the records of the listed lights of the list, each completed by fill; false when the
    // records ran out.
    template <class L, class Fill>
    bool AppendLightRecords(const ke::vector<L*>& lights, const ICamera& camera, float t,
                            ke::vector<RenderData::DecalOrLightData>& records, Fill&& fill)
    {
        for (const L* light : lights)
        {
            ke::Matrix4 matrix;
            if (!IsListed(*light, light->radius, camera, t, matrix))
                continue;
            // The limit is checked after IsListed, so false means a light that should be drawn was
            // dropped. Point lights, spot lights and decals go into the same vector and share this
            // limit, in that order.
            if (records.size() >= size_t(Render::maxLightsCount))
                return false;
            RenderData::DecalOrLightData record = LightRecord(*light, matrix, light->radius);
            fill(*light, matrix, record.light);
            records.push_back(record);
        }
        return true;
    }

    // A sphere is outside once it lies wholly behind one plane: at distance -3 a radius of 2 gives
    // -1 and is rejected, a radius of 4 gives 1 and passes. The test is conservative, since a
    // sphere near a frustum corner can pass all planes without touching the volume. That costs an
    // extra item but loses no light.
    bool SphereTouches(const Frustum& frustum, const float pos[3], float radius)
    {
        for (const ke::Vector4& plane : frustum.frustumPlanes)
        {
            if (plane.x * pos[0] + plane.y * pos[1] + plane.z * pos[2] + plane.w + radius < 0.0f)
                return false;
        }
        return true;
    }

    // The static renderer's last draw still holds for this light and scene.
    bool StaticShadowsCached(const RenderData& renderData, const DirLight& light, const Scene* scene, bool everyFrame)
    {
        // Reuse needs a static owner, a light that draws shadows, an earlier static draw
        // (lastRenderedFrame other than -1) and the same scene. The scene is remembered weakly:
        // once it is destroyed the lock gives null, so a new scene at the same address doesn't
        // match.
        const tinystl::shared_ptr<GameObject> owner = light.gameObject();
        const tinystl::shared_ptr<Scene> cachedScene = renderData.prevRenderedShadowsScene.lock();
        return owner && owner->isStatic && !everyFrame && light.drawShadows &&
               light.shadowDrawingMode != ShadowDrawingMode::None && renderData.shadowRendererStatic->lastRenderedFrame != -1 &&
               cachedScene.get() == scene;
    }

    // The static and dynamic shadow maps of a directional light, the static one from the cache
    // when it still holds.
    void DrawDirectionalShadows(RenderData& renderData, DirLight& light, const ICamera& camera,
                                const tinystl::shared_ptr<Scene>& scene, bool everyFrame)
    {
        // In combined mode the dynamic renderer is told so by its fifth argument, and a cached
        // static region stays disabled.
        const bool combined = light.shadowDrawingMode == ShadowDrawingMode::DynamicAndStaticCombined;
        if (StaticShadowsCached(renderData, light, scene.get(), everyFrame))
        {
            // Regions were disabled at the start of the preparation: the cached one is in use again.
            if (!combined)
            {
                for (int index : renderData.shadowRendererStatic->globalShadowMapRectIndices)
                {
                    // Looked up first because only a region with a stored matrix may be enabled.
                    if (renderData.shadowmap->shadowMatrices.find(index) != renderData.shadowmap->shadowMatrices.end())
                        renderData.shadowmap->isEnabled[index] = true;
                }
            }
        }
        else
        {
            renderData.shadowRendererStatic->Draw(&renderData, &light, camera, scene, true, false);
            // Remembered for StaticShadowsCached, which compares it at the next preparation.
            renderData.prevRenderedShadowsScene = scene;
        }
        renderData.shadowRenderer->Draw(&renderData, &light, camera, scene, combined, true);
    }

    // The part of the view-projection that covers cluster (x, y) of the grid.
    ke::Matrix4 ClusterProjection(int x, int y)
    {
        // Scales and shifts clip space so that the cluster's tile fills -1..1. For x = 0 with 16
        // columns the tile spans -1 to -0.875 and the offset is +15: -1 maps to -16 + 15 = -1 and
        // -0.875 to -14 + 15 = 1. The constants 0.0625, 0.9375, 0.125 and 0.875 are written for a
        // grid of 16 by 8 and must change together with clusterWidth and clusterHeight. The
        // offsets sit in column 3, so they are multiplied by w and hold before the perspective
        // divide.
        ke::Matrix4 c = ke::Matrix4::Identity();
        c(0, 0) = float(Render::clusterWidth);
        c(1, 1) = float(Render::clusterHeight);
        c(0, 3) = -(float(x) * 0.0625f * 2.0f - 0.9375f) * float(Render::clusterWidth);
        c(1, 3) = -(float(y) * 0.125f * 2.0f - 0.875f) * float(Render::clusterHeight);
        c(2, 3) = -0.0f;
        return c;
    }

    // Decal items (record index, type 0) follow the cluster's light items; false when a count or
    // the item texture ran out.
    bool AppendDecalItems(const Frustum& cluster, size_t lightCount, const ke::vector<Sphere>& decalSpheres,
                          RenderData::LightClusterData& header, ke::vector<RenderData::ClusterOrItemData>& texels)
    {
        for (size_t j = 0; j < decalSpheres.size(); ++j)
        {
            const Sphere& sphere = decalSpheres[j];
            const float pos[3] = {sphere.pos.x, sphere.pos.y, sphere.pos.z};
            if (!SphereTouches(cluster, pos, sphere.radius))
                continue;
            // Checked before the push, so that the counter can't wrap from 255 to 0 and the array
            // can't outgrow its limit.
            if (header.numDecals == UINT8_MAX || texels.size() >= kMaxItemTexels)
                return false;
            RenderData::ClusterOrItemData item{};
            // Decal records follow the lights in the record list: with 10 lights, the decal with
            // sphere 2 is record 12.
            item.item.lightIdx = uint32_t(lightCount + j);
            item.item.lightType = 0;
            texels.push_back(item);
            ++header.numDecals;
        }
        return true;
    }

    // Lists every record whose sphere touches a cluster after the cluster headers; false when a
    // count or the item texture ran out.
    // Records from lightCount on are decals, tested with their spheres.
    bool AppendClusterItems(const ke::vector<RenderData::DecalOrLightData>& records, size_t lightCount,
                            const ke::vector<Sphere>& decalSpheres, const ke::Matrix4& viewProjection,
                            ke::vector<RenderData::ClusterOrItemData>& texels)
    {
        // An overflow in one cluster only marks the result; the remaining clusters are still
        // filled as far as there is room.
        bool fits = true;
        for (int x = 0; x < Render::clusterWidth; ++x)
        {
            for (int y = 0; y < Render::clusterHeight; ++y)
            {
                Frustum cluster;
                cluster.SetFromViewProjection(ClusterProjection(x, y) * viewProjection);
                RenderData::LightClusterData header{};
                // The cluster's items start here and run without a gap, numLights lights first and
                // then numDecals decals. The caller has already sized the array to the headers, so
                // the first cluster's offset is clustersCount.
                header.offset = uint32_t(texels.size());
                for (size_t i = 0; i < lightCount; ++i)
                {
                    const RenderData::LightData& light = records[i].light;
                    if (!SphereTouches(cluster, light.pos, light.radius))
                        continue;
                    if (header.numLights == UINT8_MAX || texels.size() >= kMaxItemTexels)
                    {
                        fits = false;
                        // Ends the lights of this cluster only. Decals have a counter of their own
                        // and are still tried below.
                        break;
                    }
                    RenderData::ClusterOrItemData item{};
                    item.item.lightIdx = uint32_t(i);
                    // PrepareLights gives point lights a halfInnerAngle of 100, while a spot light
                    // holds radians, about 3.14 for a full 360 degrees. The threshold of 10
                    // separates the two.
                    item.item.lightType = uint32_t(light.halfInnerAngle > 10.0f ? RenderData::LightType::Point
                                                                                : RenderData::LightType::Spot);
                    texels.push_back(item);
                    ++header.numLights;
                }
                if (!AppendDecalItems(cluster, lightCount, decalSpheres, header, texels))
                    fits = false;
                // Written last, when the counts are final, and by index, because the pushes above
                // may have moved the array. Columns are contiguous: with 8 rows, cluster (2, 3) is
                // texel 19.
                texels[size_t(x * Render::clusterHeight + y)].cluster = header;
            }
        }
        return fits;
    }

    // The texels in rows of itemsDiv (the last row zero-padded) and the records in one row.
    void UploadLightLists(const RenderData& renderData, const ke::vector<RenderData::DecalOrLightData>& records,
                          ke::vector<RenderData::ClusterOrItemData>& texels)
    {
        // At least the cluster headers are present, so count - 1 below can't wrap.
        const size_t count = texels.size();
        const size_t rowLength = size_t(Render::itemsDiv);
        const uint16_t width = uint16_t(count < rowLength ? count : rowLength);
        // Rounds up to whole rows. If itemsDiv were 1000, 2500 texels would give a width of 1000
        // and a height of 2499 / 1000 + 1 = 3.
        const uint16_t height = uint16_t((count - 1) / rowLength + 1);
        // The upload covers the full rectangle, so the array must be as large: 2500 texels in rows
        // of 1000 grow to 3000. A list shorter than one row needs no padding, as its width is the
        // count itself.
        texels.resize(size_t(width) * height, RenderData::ClusterOrItemData{});
        kgfx::updateTexture2D(renderData.clustersAndItemsListTex, 0, 0, 0, 0, width, height,
                              kgfx::copy(texels.data(), uint32_t(texels.size() * sizeof(RenderData::ClusterOrItemData))));
        // Without records the texture keeps its old content, which no cluster refers to because
        // their counts are zero.
        if (!records.empty())
            kgfx::updateTexture2D(renderData.lightsListTex, 0, 0, 0, 0, uint16_t(records.size() * Render::texelsPerLight), 1,
                                  kgfx::copy(records.data(), uint32_t(records.size() * sizeof(RenderData::DecalOrLightData))));
    }
}

// Draws the shadows, gathers lights and then decals into one record list, sorts the records into
// clusters, uploads both lists and keeps the spheres for ClusterItemsMayReach. Culling for the
// light list uses camera, while the shadow renderers get cameraForShadowRenderers. A null scene
// still uploads empty clusters, so lights of an earlier draw don't linger.
void Render::PrepareLights(RenderData& renderData, const ICamera& camera, const ICamera& cameraForShadowRenderers,
                           const tinystl::shared_ptr<Scene>& scene, bool disableShadows)
{
    KPROFILE_SCOPE("Render::PrepareLights");
    // The two pairs of arrays take turns, so the arrays filled by the previous call stay untouched
    // during this one.
    const bool useFirstPair = renderData.lightDataFlipped;
    renderData.lightDataFlipped = !renderData.lightDataFlipped;
    ke::vector<RenderData::DecalOrLightData>& records = useFirstPair ? renderData.lightDataTemp : renderData.lightDataTemp2;
    ke::vector<RenderData::ClusterOrItemData>& texels =
        useFirstPair ? renderData.lightClustersAndItemDataTemp : renderData.lightClustersAndItemDataTemp2;
    records.clear();
    texels.clear();
    // Reserves the zeroed headers before any item is pushed, since AppendClusterItems writes them
    // by index.
    texels.resize(clustersCount, RenderData::ClusterOrItemData{});
    const float t = float(Time::getRenderInterpolationFactor());
    bool overflow = false;

    // Black unless a directional light below replaces it. The direction isn't reset and keeps its
    // last value.
    renderData.dirLightColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    const bool hasShadowObjects = renderData.shadowmap && renderData.shadowRenderer && renderData.shadowRendererStatic;
    // Only a draw of this preparation enables a region: a light gone dark or disabled leaves none.
    if (hasShadowObjects)
        renderData.shadowmap->DisableAllRegions();
    const bool drawShadows = hasShadowObjects && Settings().HasShadows() && !disableShadows;
    if (scene)
    {
        // With several directional lights the last one wins.
        for (DirLight* light : scene->dirLights)
        {
            ke::Matrix4 matrix;
            if (!HasLight(light->color) || !RenderMatrixOf(*light, t, matrix))
                continue;
            if (drawShadows)
                DrawDirectionalShadows(renderData, *light, cameraForShadowRenderers, scene,
                                       Settings().drawStaticShadowsEveryFrame);
            renderData.dirLightColor = Color(light->color.r * light->intensity, light->color.g * light->intensity,
                                             light->color.b * light->intensity, 1.0f);
            renderData.dirLightDir = matrix.GetColumn(2).xyz();
        }
        const bool pointsFit = AppendLightRecords(scene->pointLights, camera, t, records,
                                                  [](const PointLight&, const ke::Matrix4&, RenderData::LightData& data) {
                                                      // No half angle in radians comes near 100, and
                                                      // AppendClusterItems recognises a point light by
                                                      // this value.
                                                      data.halfDeltaAngleInv = 100.0f;
                                                      data.dir[2] = 1.0f;
                                                      data.halfInnerAngle = 100.0f;
                                                  });
        const bool spotsFit = AppendLightRecords(scene->spotLights, camera, t, records,
                                                 [](const SpotLight& light, const ke::Matrix4& matrix, RenderData::LightData& data) {
                                                     const float halfOuter = light.outerAngle * 0.5f * kDegreesToRadians;
                                                     const float halfInner = light.innerAngle * 0.5f * kDegreesToRadians;
                                                     const float delta = halfOuter - halfInner;
                                                     // The floor of 0.001 avoids a division by zero when
                                                     // both angles are equal and a negative result when
                                                     // the inner one is larger; either gives 1000. Angles
                                                     // of 60 and 40 degrees give a delta of 10 degrees,
                                                     // 0.1745 radians, and an inverse of about 5.73.
                                                     data.halfDeltaAngleInv = delta < 0.001f ? 1.0f / 0.001f : 1.0f / delta;
                                                     const ke::Vector4& forward = matrix.GetColumn(2);
                                                     data.dir[0] = forward.x;
                                                     data.dir[1] = forward.y;
                                                     data.dir[2] = forward.z;
                                                     data.halfInnerAngle = halfInner;
                                                 });
        overflow = !pointsFit || !spotsFit;
    }

    // Taken before decals are appended: it is the border between light and decal records for the
    // rest of the function.
    const size_t lightCount = records.size();
    // Kept between calls so that its memory can be reused; the clear below drops the spheres of
    // the last call.
    thread_local ke::vector<Sphere> tempDecalBoundingSpheres;
    tempDecalBoundingSpheres.clear();
    if (scene && !decal_records::Append(*scene, camera, t, size_t(maxLightsCount), records, tempDecalBoundingSpheres))
        overflow = true;
    if (!AppendClusterItems(records, lightCount, tempDecalBoundingSpheres, camera.GetViewProjectionMatrix(), texels))
        overflow = true;
    // Reported once for this Render, or a crowded scene would log at each preparation.
    if (overflow && !lightListOverflowReported)
    {
        Log(LogLevel::Warning, "Too many lights for the light list (at most %d records, %d per cluster, %d items): the "
            "excess is not drawn", maxLightsCount, int(UINT8_MAX), maxItemsCount);
        lightListOverflowReported = true;
    }

    UploadLightLists(renderData, records, texels);
    renderData.hasClusterItems = !records.empty();
    // Rebuilt in record order, lights and then decals, and needed with hasClusterItems by the
    // shader choice in DrawMesh.
    renderData.clusterItemSpheres.clear();
    for (size_t i = 0; i < lightCount; ++i)
    {
        const RenderData::LightData& light = records[i].light;
        renderData.clusterItemSpheres.push_back(Sphere(ke::Vector3(light.pos[0], light.pos[1], light.pos[2]), light.radius));
    }
    renderData.clusterItemSpheres.insert(renderData.clusterItemSpheres.end(), tempDecalBoundingSpheres.begin(),
                                         tempDecalBoundingSpheres.end());
    // Comes after the shadow draws, and also runs when none took place, since the regions were
    // disabled above.
    if (hasShadowObjects)
        renderData.shadowmap->PrepareUniforms();
}
