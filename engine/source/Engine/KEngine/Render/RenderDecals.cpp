/*
 * Packs the visible decals of a scene into records for the list they share with the lights, and
 * binds the two decal atlas textures. Append syncs the decals' parameters, lets the decal system
 * prepare, then adds one record and one bounding sphere per visible decal, in step, so that sphere
 * j belongs to the j-th record added. ApplyDecalAtlases needs no prior Append and copes with a
 * missing decal system.
 */
#include "KEngine/Render/DecalRecords.h"

#include <math.h>
#include <string.h>
#include "KEngine/GameObject.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Decal.h"
#include "KEngine/Render/DecalSystem.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

namespace
{
    // Truncates a 0..1 texture coordinate to 16 bits.
    uint16_t ToUnorm16(float value)
    {
        // The negated test also sends NaN to 0, which a cast to an unsigned integer would leave
        // undefined.
        if (!(value > 0.0f))
            return 0;
        // 0.5 gives 32767, since 32767.5 is cut and not rounded.
        return value >= 1.0f ? uint16_t(65535) : uint16_t(value * 65535.0f);
    }

    uint8_t ToAlpha8(float alpha)
    {
        if (!(alpha > 0.0f))
            return 0;
        return alpha >= 1.0f ? uint8_t(255) : uint8_t(alpha * 255.0f);
    }

    RenderData::DecalOrLightData DecalRecord(const Decal& decal, const ke::Matrix4& world, const ke::Vector4& rect)
    {
        RenderData::DecalOrLightData record;
        // Zeroes the bytes no field below sets, because the record is later uploaded byte for
        // byte.
        memset(&record, 0, sizeof(record));
        RenderData::DecalData& data = record.decal;
        // The inverse takes world positions into the decal's own space.
        const ke::AffineTransform toDecal = ke::Matrix4::ToAffineTransform(world.Inverse());
        memcpy(data.worldAffineMatrix1, &toDecal.data_[0], sizeof(data.worldAffineMatrix1));
        memcpy(data.worldAffineMatrix2, &toDecal.data_[1], sizeof(data.worldAffineMatrix2));
        memcpy(data.worldAffineMatrix3, &toDecal.data_[2], sizeof(data.worldAffineMatrix3));
        data.texturePosU = ToUnorm16(rect.x);
        data.texturePosV = ToUnorm16(rect.y);
        data.textureSizeU = ToUnorm16(rect.z);
        data.textureSizeV = ToUnorm16(rect.w);
        data.mask = decal.decalMask;
        data.alpha = ToAlpha8(decal.alpha);
        return record;
    }
}

bool decal_records::Append(const Scene& scene, const ICamera& camera, float t, size_t maxRecords,
                           ke::vector<RenderData::DecalOrLightData>& records, ke::vector<Sphere>& spheres)
{
    DecalSystem* system = DecalSystem::Get();
    // No system means no decals, which isn't an overflow, so the result is still true.
    if (!system)
        return true;
    for (Decal* decal : scene.decals)
        decal->SyncParameters();
    // Runs after the sync of all decals and before the first GetOffsetAndSize below.
    system->OnBeforeRender();

    for (const Decal* decal : scene.decals)
    {
        const tinystl::shared_ptr<GameObject> owner = decal->gameObject();
        const tinystl::shared_ptr<Transform> transform = owner ? owner->transform() : tinystl::shared_ptr<Transform>();
        if (!transform || !decal->parameters || !(decal->alpha > 0.0f))
            continue;
        // The unit box's corners lie half a cube diagonal from its centre.
        const ke::Matrix4 matrix = transform->GetInterpolatedRenderMatrix(t);
        const Sphere sphere = TransformAffine(matrix, Sphere(ke::Vector3(0.0f, 0.0f, 0.0f), 0.5f * 1.7320508f));
        if (!camera.IsVisible(sphere))
            continue;
        // Tested after visibility, so false means that a visible decal was really left out.
        if (records.size() >= maxRecords)
            return false;
        records.push_back(DecalRecord(*decal, matrix, system->GetOffsetAndSize(decal->parameters)));
        spheres.push_back(sphere);
    }
    return true;
}

void Render::ApplyDecalAtlases()
{
    DecalSystem* system = DecalSystem::Get();
    const tinystl::shared_ptr<Texture> albedo = system ? system->GetDecalsTextureAlbedo() : tinystl::shared_ptr<Texture>();
    const tinystl::shared_ptr<Texture> pbr = system ? system->GetDecalsTexturePbr() : tinystl::shared_ptr<Texture>();
    const tinystl::shared_ptr<Texture>& white = defaultAssets ? defaultAssets->whiteTexture : albedo;
    const auto handleOf = [&white](const tinystl::shared_ptr<Texture>& texture) {
        const tinystl::shared_ptr<Texture>& chosen = texture ? texture : white;
        // With neither an atlas nor a fallback the invalid handle is bound instead of reading
        // through null.
        return chosen ? chosen->handle : kgfx::invalidHandle<kgfx::TextureHandle>();
    };
    kgfx::setTexture(14, s_texDecalsAlbedo, handleOf(albedo));
    kgfx::setTexture(15, s_texDecalsPbr, handleOf(pbr));
}
