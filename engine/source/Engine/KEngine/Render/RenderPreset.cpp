/*
 * Describes the preset's shaders, switches and scale to the reflection system, each under the name
 * of its field. The static registrator at the end calls TypeOf during static initialisation, so
 * the description is requested before any other code has to ask for it.
 */
#include "KEngine/Render/RenderPreset.h"

ReflectedTypeBase* RenderPreset::TypeOf()
{
    // Static, so the pointer outlives the call and every call hands DescribeType the same one.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RenderPreset>(staticType, "RenderPreset", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "mainReplacementShader", &RenderPreset::mainReplacementShader);
        ReflectUtils::AddVar(t, "mainSkinnedReplacementShader", &RenderPreset::mainSkinnedReplacementShader);
        ReflectUtils::AddVar(t, "instancedReplacementShader", &RenderPreset::instancedReplacementShader);
        ReflectUtils::AddVar(t, "instancedWithColorReplacementShader", &RenderPreset::instancedWithColorReplacementShader);
        ReflectUtils::AddVar(t, "particlesReplacementShader", &RenderPreset::particlesReplacementShader);
        ReflectUtils::AddVar(t, "hasShadows", &RenderPreset::hasShadows);
        ReflectUtils::AddVar(t, "hasSSAO", &RenderPreset::hasSSAO);
        ReflectUtils::AddVar(t, "hasZPrepass", &RenderPreset::hasZPrepass);
        ReflectUtils::AddVar(t, "disablePostProcess", &RenderPreset::disablePostProcess);
        ReflectUtils::AddVar(t, "resolutionScale", &RenderPreset::resolutionScale);
    });
}

static TypeRegistrator renderPresetRegistrator(RenderPreset::TypeOf());
