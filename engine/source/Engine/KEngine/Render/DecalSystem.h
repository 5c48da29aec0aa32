#pragma once
// The engine-wide decal atlases: the albedo and pbr textures of every decal parameters object in
// use are copied into two 1024 x 1024 RGBA8 atlases, once per object however many decals use it.
// Both atlases receive the same sequence of rectangles (the pbr copy is made at the size of the
// albedo texture), so one rectangle index names the place in both.
//
// A parameters object is packed at the first OnBeforeRender after its first use or after it
// changed, and its rectangles are freed when its last user goes. An object needs both textures:
// without either, or when an atlas is full, it gets no rectangles and its decals show nothing.
// A full atlas is reported once.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/Decal.h"
#include "KEngine/Resources/TexturePacker.h"
#include "KEngine/System.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

class DecalSystem : public System<DecalSystem>
{
public:
    static constexpr int atlasSide = 1024;

    // Nothing for an empty pointer.
    virtual void AddUsed(const tinystl::shared_ptr<DecalParameters>& parameters) = 0;
    // Nothing for an empty pointer or an object that is not in use.
    virtual void RemoveUsed(const tinystl::shared_ptr<DecalParameters>& parameters) = 0;
    // Packs the objects used or changed since the last call.
    virtual void OnBeforeRender() = 0;
    // (u offset, v offset, u size, v size) in 0..1; size 0 without rectangles.
    virtual ke::Vector4 GetOffsetAndSize(const tinystl::shared_ptr<DecalParameters>& parameters) = 0;
    // The atlases, created on first request.
    virtual tinystl::shared_ptr<Texture> GetDecalsTextureAlbedo() = 0;
    virtual tinystl::shared_ptr<Texture> GetDecalsTexturePbr() = 0;
    // Queues an object in use for repacking; others are ignored.
    virtual void OnChanged(DecalParameters* parameters) = 0;

    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};

class DecalSystemImpl : public DecalSystem
{
public:
    struct RuntimeDecalInfo
    {
        int32_t useCount = 0;
        int32_t albedoIndex = -1;
        int32_t pbrIndex = -1;
    };

    TexturePacker texturePackerAlbedo{atlasSide, TextureFormat::RGBA8};
    TexturePacker texturePackerPbr{atlasSide, TextureFormat::RGBA8};
    // The key keeps the parameters object alive while it is in use.
    ke::unordered_map<tinystl::shared_ptr<DecalParameters>, RuntimeDecalInfo> decalInfos;
    // Objects to (re)pack before the next draw, each once, in the order they were queued.
    ke::vector<tinystl::shared_ptr<DecalParameters>> issuedNewDecals;

    bool Init() override;
    void Term() override;
    void AddUsed(const tinystl::shared_ptr<DecalParameters>& parameters) override;
    void RemoveUsed(const tinystl::shared_ptr<DecalParameters>& parameters) override;
    void OnBeforeRender() override;
    ke::Vector4 GetOffsetAndSize(const tinystl::shared_ptr<DecalParameters>& parameters) override;
    tinystl::shared_ptr<Texture> GetDecalsTextureAlbedo() override;
    tinystl::shared_ptr<Texture> GetDecalsTexturePbr() override;
    void OnChanged(DecalParameters* parameters) override;

private:
    void Queue(const tinystl::shared_ptr<DecalParameters>& parameters);
    void ReleaseRects(RuntimeDecalInfo& info);
    void Pack(const tinystl::shared_ptr<DecalParameters>& parameters, RuntimeDecalInfo& info);

    bool fullAtlasReported = false;
};
