/*
 * Copies references to the decal atlases and combined particle materials into reflected fields.
 * TypeOf describes those fields once the registrator below asks for the type, and Update refreshes
 * their values.
 */
#include "KEngine/Render/RenderDebugging.h"

#include "KEngine/Render/DecalSystem.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/ParticleSystem.h"
#include "KEngine/SceneSystem.h"

ReflectedTypeBase* RenderDebugging::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RenderDebugging>(staticType, "RenderDebugging", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<RenderDebugging, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, true);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "decalsAlbedo", &RenderDebugging::decalsAlbedo);
        ReflectUtils::AddVar(t, "decalsPbr", &RenderDebugging::decalsPbr);
        ReflectUtils::AddVar(t, "particlesCombinedMaterials", &RenderDebugging::particlesCombinedMaterials);
    });
}

// Calls TypeOf during static initialisation, so the type is described before main runs.
static TypeRegistrator renderDebuggingRegistrator(RenderDebugging::TypeOf());

void RenderDebugging::Update()
{
    // Without a decal system, both texture fields keep their previous values.
    if (DecalSystem* decals = DecalSystem::Get())
    {
        decalsAlbedo = decals->GetDecalsTextureAlbedo();
        decalsPbr = decals->GetDecalsTexturePbr();
    }
    // Emptied before the lookup, so materials do not pile up between updates and the list stays
    // empty when there is no particle system.
    particlesCombinedMaterials.clear();
    if (const ParticleSystem* particles = SceneSystem<ParticleSystem>::Get(this))
        for (const auto& entry : particles->combinedMaterials)
            particlesCombinedMaterials.push_back(entry.second);
}
