#pragma once
// Decals paint a texture onto the surfaces inside the volume of their game object's transform.
// They draw no geometry: each visible decal becomes a record in the clustered light lists, and
// the lit shaders sample its textures from the two atlases of the DecalSystem.
//
// A Decal counts as a user of its parameters while it is enabled. A `parameters` field changed
// while the decal is enabled is picked up at the next frame (the old object is released).

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Resources/Texture.h"

// Textures shared by many decals. The atlas copy of the pbr texture has its green channel times
// metalicMultiplier and its blue channel times roughnessMultiplier.
class DecalParameters : public Object, public IOnAfterDeserializeCallback
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<Texture> textureAlbedo;
    tinystl::shared_ptr<Texture> texturePbr;
    float metalicMultiplier = 1.0f;
    float roughnessMultiplier = 1.0f;

    const tinystl::shared_ptr<Texture>& GetTextureAlbedo() const { return textureAlbedo; }
    const tinystl::shared_ptr<Texture>& GetTexturePbr() const { return texturePbr; }
    float GetMetalicMultiplier() const { return metalicMultiplier; }
    float GetRoughnessMultiplier() const { return roughnessMultiplier; }

    // A parameters object read again gets fresh atlas copies.
    void OnAfterDeserializeCallback() override;
};

class Decal : public Component
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<DecalParameters> parameters;
    // Copied into the decal's record; the shaders compare it with the surface's mask.
    uint32_t decalMask = 0xFFFFFFFFu;
    // Decals with alpha 0 or below are not drawn.
    float alpha = 1.0f;

    void OnEnable() override;
    void OnDisable() override;
    // Moves this decal's use from the parameters it registered to its current `parameters` when
    // they differ (the field was changed while enabled).
    void SyncParameters();

private:
    // The parameters this decal counts as a user of while enabled.
    tinystl::shared_ptr<DecalParameters> usedParameters;
};
