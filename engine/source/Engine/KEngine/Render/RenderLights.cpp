// The clustered light list: the directional light of a scene draw, the visible point and spot
// lights as 64-byte records, and per screen cluster the records whose spheres touch it.
#include "KEngine/Render/Render.h"

#include <math.h>
#include <string.h>
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Profiler.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

namespace
{
    constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
    constexpr size_t kMaxItemTexels = size_t(Render::clustersCount) + size_t(Render::maxItemsCount);

    bool HasLight(const Color& color)
    {
        return color.r > 0.0f || color.g > 0.0f || color.b > 0.0f;
    }

    bool IsFinite(const ke::Matrix4& m)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (!isfinite(m(i)))
                return false;
        }
        return true;
    }

    // The light's interpolated render matrix; false without a transform or with a broken one.
    bool RenderMatrixOf(const Light& light, float t, ke::Matrix4& out)
    {
        const tinystl::shared_ptr<GameObject> owner = light.gameObject();
        const tinystl::shared_ptr<Transform> transform = owner ? owner->transform() : tinystl::shared_ptr<Transform>();
        if (!transform)
            return false;
        out = transform->GetInterpolatedRenderMatrix(t);
        return IsFinite(out);
    }

    // A point or spot light with range and colour, a sound transform and a sphere the camera sees.
    bool IsListed(const Light& light, float radius, const ICamera& camera, float t, ke::Matrix4& matrix)
    {
        if (!(radius > 0.0f) || !isfinite(radius) || !HasLight(light.color) || !RenderMatrixOf(light, t, matrix))
            return false;
        return camera.IsVisible(Sphere(matrix.GetColumn(3).xyz(), radius));
    }

    // Position, range and colour of a light record; the rest zero.
    RenderData::DecalOrLightData LightRecord(const Light& light, const ke::Matrix4& matrix, float radius)
    {
        const ke::Vector3 pos = matrix.GetColumn(3).xyz();
        RenderData::DecalOrLightData record;
        memset(&record, 0, sizeof(record));
        RenderData::LightData& data = record.light;
        data.pos[0] = pos.x;
        data.pos[1] = pos.y;
        data.pos[2] = pos.z;
        data.radius = radius;
        data.color[0] = light.color.r * light.intensity;
        data.color[1] = light.color.g * light.intensity;
        data.color[2] = light.color.b * light.intensity;
        return record;
    }

    bool SphereTouches(const Frustum& frustum, const float pos[3], float radius)
    {
        for (const ke::Vector4& plane : frustum.frustumPlanes)
        {
            if (plane.x * pos[0] + plane.y * pos[1] + plane.z * pos[2] + plane.w + radius < 0.0f)
                return false;
        }
        return true;
    }

    // The part of the view-projection that covers cluster (x, y) of the 16 x 8 grid.
    ke::Matrix4 ClusterProjection(int x, int y)
    {
        ke::Matrix4 c = ke::Matrix4::Identity();
        c(0, 0) = float(Render::clusterWidth);
        c(1, 1) = float(Render::clusterHeight);
        c(0, 3) = -(float(x) * 0.0625f * 2.0f - 0.9375f) * float(Render::clusterWidth);
        c(1, 3) = -(float(y) * 0.125f * 2.0f - 0.875f) * float(Render::clusterHeight);
        c(2, 3) = -0.0f;
        return c;
    }
}

void Render::PrepareLights(RenderData& renderData, const ICamera& camera, const ICamera& cameraForShadowRenderers,
                           const tinystl::shared_ptr<Scene>& scene, bool disableShadows)
{
    KPROFILE_SCOPE("Render::PrepareLights");
    (void)cameraForShadowRenderers;
    (void)disableShadows;
    const bool useFirstPair = renderData.lightDataFlipped;
    renderData.lightDataFlipped = !renderData.lightDataFlipped;
    ke::vector<RenderData::DecalOrLightData>& records = useFirstPair ? renderData.lightDataTemp : renderData.lightDataTemp2;
    ke::vector<RenderData::ClusterOrItemData>& texels =
        useFirstPair ? renderData.lightClustersAndItemDataTemp : renderData.lightClustersAndItemDataTemp2;
    records.clear();
    texels.clear();
    const RenderData::ClusterOrItemData zero{};
    texels.resize(clustersCount, zero);
    const float t = float(Time::getRenderInterpolationFactor());
    bool overflow = false;

    renderData.dirLightColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    if (scene)
    {
        // With several directional lights the last one wins.
        for (const DirLight* light : scene->dirLights)
        {
            ke::Matrix4 matrix;
            if (!HasLight(light->color) || !RenderMatrixOf(*light, t, matrix))
                continue;
            renderData.dirLightColor = Color(light->color.r * light->intensity, light->color.g * light->intensity,
                                             light->color.b * light->intensity, 1.0f);
            renderData.dirLightDir = matrix.GetColumn(2).xyz();
        }
        for (const PointLight* light : scene->pointLights)
        {
            ke::Matrix4 matrix;
            if (!IsListed(*light, light->radius, camera, t, matrix))
                continue;
            if (records.size() >= size_t(maxLightsCount))
            {
                overflow = true;
                break;
            }
            RenderData::DecalOrLightData record = LightRecord(*light, matrix, light->radius);
            record.light.halfDeltaAngleInv = 100.0f;
            record.light.dir[2] = 1.0f;
            record.light.halfInnerAngle = 100.0f;
            records.push_back(record);
        }
        for (const SpotLight* light : scene->spotLights)
        {
            ke::Matrix4 matrix;
            if (!IsListed(*light, light->radius, camera, t, matrix))
                continue;
            if (records.size() >= size_t(maxLightsCount))
            {
                overflow = true;
                break;
            }
            RenderData::DecalOrLightData record = LightRecord(*light, matrix, light->radius);
            const float halfOuter = light->outerAngle * 0.5f * kDegreesToRadians;
            const float halfInner = light->innerAngle * 0.5f * kDegreesToRadians;
            const float delta = halfOuter - halfInner;
            record.light.halfDeltaAngleInv = delta < 0.001f ? 1.0f / 0.001f : 1.0f / delta;
            const ke::Vector4& forward = matrix.GetColumn(2);
            record.light.dir[0] = forward.x;
            record.light.dir[1] = forward.y;
            record.light.dir[2] = forward.z;
            record.light.halfInnerAngle = halfInner;
            records.push_back(record);
        }
    }

    const size_t lightCount = records.size();
    for (int x = 0; x < clusterWidth; ++x)
    {
        for (int y = 0; y < clusterHeight; ++y)
        {
            Frustum cluster;
            cluster.SetFromViewProjection(ClusterProjection(x, y) * camera.GetViewProjectionMatrix());
            RenderData::LightClusterData header{};
            header.offset = uint32_t(texels.size());
            for (size_t i = 0; i < lightCount; ++i)
            {
                const RenderData::LightData& light = records[i].light;
                if (!SphereTouches(cluster, light.pos, light.radius))
                    continue;
                if (header.numLights == UINT8_MAX || texels.size() >= kMaxItemTexels)
                {
                    overflow = true;
                    break;
                }
                RenderData::ClusterOrItemData item{};
                item.item.lightIdx = uint32_t(i);
                item.item.lightType = uint32_t(light.halfInnerAngle > 10.0f ? RenderData::LightType::Point
                                                                            : RenderData::LightType::Spot);
                texels.push_back(item);
                ++header.numLights;
            }
            texels[size_t(x * clusterHeight + y)].cluster = header;
        }
    }
    if (overflow && !lightListOverflowReported)
    {
        Log(LogLevel::Warning, "Too many lights for the light list (at most %d records, %d per cluster, %d items): the "
            "excess is not drawn", maxLightsCount, int(UINT8_MAX), maxItemsCount);
        lightListOverflowReported = true;
    }

    const size_t count = texels.size();
    const uint16_t width = uint16_t(count < size_t(itemsDiv) ? count : size_t(itemsDiv));
    const uint16_t height = uint16_t((count - 1) / size_t(itemsDiv) + 1);
    texels.resize(size_t(width) * height, zero);
    kgfx::updateTexture2D(renderData.clustersAndItemsListTex, 0, 0, 0, 0, width, height,
                          kgfx::copy(texels.data(), uint32_t(texels.size() * sizeof(RenderData::ClusterOrItemData))));
    if (!records.empty())
        kgfx::updateTexture2D(renderData.lightsListTex, 0, 0, 0, 0, uint16_t(records.size() * texelsPerLight), 1,
                              kgfx::copy(records.data(), uint32_t(records.size() * sizeof(RenderData::DecalOrLightData))));
}
