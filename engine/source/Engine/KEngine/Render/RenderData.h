#pragma once
// One set of GPU targets a scene is drawn into through one camera: the colour and depth targets
// (the g-buffer), the ambient-occlusion targets and the two lookup textures of the clustered light
// list. Built by Render::InitRenderData for a resolution and the render settings, released by
// Render::TermRenderData; GPU objects are never released by the destructor.

#include <stdint.h>
#include <kgfx/kgfx.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Render/RenderSettings.h"

class Scene;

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
    RenderData() = default;
    RenderData(const RenderData&) = delete;
    RenderData& operator=(const RenderData&) = delete;

    uint32_t resetFlags = 0;
    BackBufferFormat backBufferFormat = BackBufferFormat::Rgb8;
    kgfx::TextureHandle clustersAndItemsListTex = kgfx::invalidHandle<kgfx::TextureHandle>();
    kgfx::TextureHandle lightsListTex = kgfx::invalidHandle<kgfx::TextureHandle>();
    GBuffer gBuffer;
    bool inheritStuffFromDefault = false;
    // The view whose target holds this record's current image.
    kgfx::ViewId outputViewId = 0;
    kgfx::ViewId ui3dViewId = 0;
    Color dirLightColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    ke::Vector3 dirLightDir{0.0f, 0.0f, 0.0f};
    bool isValid = false;
    // The scene being drawn; null outside a draw.
    Scene* currentScene = nullptr;
    bool aoRenderedThisFrame = false;

    bool IsValid() const { return isValid; }
};

// The colour format of a back-buffer format; a value outside the list gives RGBA32F.
kgfx::TextureFormat::Enum ColorFormatOf(BackBufferFormat format);
// The ambient-occlusion target size: size shifted right by the downsampling (taken as 0..15), at
// least 1 on each axis.
ke::Vector2Int AmbientOcclusionSizeOf(ke::Vector2Int size, int32_t ssaoDownsample);
// The render-target flags of an MSAA setting (a plain render target for None).
uint64_t MsaaTargetFlagsOf(MsaaType msaa);
