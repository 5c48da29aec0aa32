/*
 * Describes the settings and their enums to the reflection system and answers the pipeline
 * questions the renderer asks. In each accessor a set preset decides alone: its value replaces the
 * setting's own and is not combined with it. The preset is looked up on every call, so swapping
 * it, as DrawSceneToTexture does for debug drawing, changes the answers at once.
 */
#include "KEngine/Render/RenderSettings.h"

#include "KEngine/Math/MathReflection.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/Render/RenderPreset.h"
#include "KEngine/SimpleFieldAttributes.h"

template <> ReflectedTypeBase* GetReflectedType<BackBufferFormat>()
{
    return GetEnumDescription<BackBufferFormat, false>("BackBufferFormat");
}

template <> ReflectedTypeBase* GetReflectedType<MsaaType>()
{
    return GetEnumDescription<MsaaType, false>("MsaaType");
}

template <> ReflectedTypeBase* GetReflectedType<RenderDebugDrawType>()
{
    return GetEnumDescription<RenderDebugDrawType, false>("RenderDebugDrawType");
}

template <> ReflectedTypeBase* GetReflectedType<kgfx::RendererType::Enum>()
{
    return GetEnumDescription<kgfx::RendererType::Enum, false>("BgfxRendererType");
}

ReflectedTypeBase* RenderSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RenderSettings>(staticType, "RenderSettings", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<RenderSettings, Object>(t);
        ReflectUtils::AddVar(t, "frustumCulling", &RenderSettings::frustumCulling);
        ReflectUtils::AddVar(t, "msaa", &RenderSettings::msaa);
        ReflectUtils::AddVar(t, "backBufferFormat", &RenderSettings::backBufferFormat);
        ReflectUtils::AddVar(t, "vsync", &RenderSettings::vsync);
        ReflectUtils::AddVar(t, "debug", &RenderSettings::debug);
        ReflectUtils::AddVar(t, "profile", &RenderSettings::profile);
        ReflectUtils::AddVar(t, "bgfxDebugStats", &RenderSettings::bgfxDebugStats);
        ReflectUtils::AddVar(t, "maxAnisotropy", &RenderSettings::maxAnisotropy);
        ReflectUtils::AddVar(t, "backend", &RenderSettings::backend);
        ReflectUtils::AddVar(t, "fixGameResolution", &RenderSettings::fixGameResolution);
        // The range is attached to the reflected field only; GetResolutionScale returns the stored
        // value without clamping it.
        ReflectUtils::AddVar(t, "resolutionScale", &RenderSettings::resolutionScale)
            .AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Range(0.0f, 1.0f, true));
        ReflectUtils::AddVar(t, "fixedGameResolution", &RenderSettings::fixedGameResolution);
        ReflectUtils::AddVar(t, "exposure", &RenderSettings::exposure);
        ReflectUtils::AddVar(t, "zPrepass", &RenderSettings::zPrepass);
        ReflectUtils::AddVar(t, "ssao", &RenderSettings::ssao);
        ReflectUtils::AddVar(t, "ssaoDownsample", &RenderSettings::ssaoDownsample)
            .AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Min(0.0f));
        ReflectUtils::AddVar(t, "drawBrokenShaders", &RenderSettings::drawBrokenShaders);
        ReflectUtils::AddVar(t, "preset", &RenderSettings::preset);
        ReflectUtils::AddVar(t, "debugType", &RenderSettings::debugType);
        ReflectUtils::AddVar(t, "debugOverdrawAlpha", &RenderSettings::debugOverdrawAlpha);
        ReflectUtils::AddVar(t, "drawStaticShadowsEveryFrame", &RenderSettings::drawStaticShadowsEveryFrame);
        ReflectUtils::AddVar(t, "disablePostProcess", &RenderSettings::disablePostProcess);
        ReflectUtils::AddVar(t, "forceSingleThreaded", &RenderSettings::forceSingleThreaded);
        ReflectUtils::AddVar(t, "ssaoPower", &RenderSettings::ssaoPower);
    });
}

bool RenderSettings::HasShadows() const
{
    return preset ? preset->hasShadows : true;
}

bool RenderSettings::HasSSAO() const
{
    // The preset can turn occlusion on as well as off: with ssao false and a preset left at its
    // defaults, the result is true.
    return preset ? preset->hasSSAO : ssao;
}

bool RenderSettings::HasZPrepass() const
{
    // ApplyMaterialProperties asks this too when it picks the depth texture for materials, so the
    // preset must not change in the middle of a draw.
    return preset ? preset->hasZPrepass : zPrepass;
}

bool RenderSettings::HasPostProcess() const
{
    // Both stored flags mean "disabled", hence the negation on either side.
    return preset ? !preset->disablePostProcess : !disablePostProcess;
}

float RenderSettings::GetResolutionScale() const
{
    // The two scales are not multiplied: 0.5 in the settings with a preset at 1.0 gives 1.0.
    return preset ? preset->resolutionScale : resolutionScale;
}
