#pragma once
// The renderer's tunable configuration: one RenderSettings object lives in "settings.asset" and is
// read by the render system at start-up and after every reload of the asset database. Fields are
// read when needed, so edits take effect from the next frame (backend, forceSingleThreaded and
// ssaoDownsample only at start-up). A preset, when set, decides the pipeline switches.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"

class RenderPreset;

enum class BackBufferFormat : uint32_t
{
    Rgb8 = 0,
    Rgba8 = 1,
    Rg11b10f = 2,
    Rgba16f = 3,
    Rgba32f = 4,
    Count = 5,
};

// The value is the layer's MSAA level: reset flags take it shifted left by 4.
enum class MsaaType : uint32_t
{
    None = 0,
    x2 = 1,
    x4 = 2,
    x8 = 3,
    x16 = 4,
    Count = 5,
};

enum class RenderDebugDrawType : uint32_t
{
    None = 0,
    Albedo = 1,
    Normal = 2,
    Metalic = 3,
    Roughness = 4,
    AmbientOcclusion = 5,
    Shadows = 6,
    Overdraw = 7,
    DirLightShadowCoord = 8,
    Lightmap = 9,
    Lightprobes = 10,
    Temp = 11,
    Count = 12,
};

template <> ReflectedTypeBase* GetReflectedType<BackBufferFormat>();
template <> ReflectedTypeBase* GetReflectedType<MsaaType>();
template <> ReflectedTypeBase* GetReflectedType<RenderDebugDrawType>();
// Reflected as "BgfxRendererType".
template <> ReflectedTypeBase* GetReflectedType<kgfx::RendererType::Enum>();

class RenderSettings : public Object
{
    KE_REFLECTED_OBJECT()

public:
    bool frustumCulling = true;
    MsaaType msaa = MsaaType::None;
    BackBufferFormat backBufferFormat = BackBufferFormat::Rgba8;
    bool vsync = false;
    bool debug = false;
    bool profile = false;
    bool bgfxDebugStats = false;
    bool maxAnisotropy = true;
    kgfx::RendererType::Enum backend = kgfx::RendererType::Vulkan;
    bool fixGameResolution = false;
    float resolutionScale = 1.0f;
    ke::Vector2Int fixedGameResolution{1920, 1080};
    float exposure = 1.0f;
    bool zPrepass = false;
    bool ssao = false;
    int32_t ssaoDownsample = 0;
    bool drawBrokenShaders = true;
    tinystl::shared_ptr<RenderPreset> preset;
    RenderDebugDrawType debugType = RenderDebugDrawType::None;
    float debugOverdrawAlpha = 0.1f;
    bool drawStaticShadowsEveryFrame = true;
    bool disablePostProcess = false;
    bool forceSingleThreaded = false;
    float ssaoPower = 1.0f;

    // With a preset its switches win; without one shadows are always on.
    bool HasShadows() const;
    bool HasSSAO() const;
    bool HasZPrepass() const;
    bool HasPostProcess() const;
    float GetResolutionScale() const;
};
