/*
 * Describes the decal types to reflection and keeps each enabled decal registered in two places:
 * its scene's `decals` list and the DecalSystem's use counts. Enabling a decal records which
 * parameters object was counted, and disabling or syncing releases that recorded object, so adds
 * and removes pair up even after the `parameters` field was reassigned. The registrations of the
 * DecalAmountLimiter types are here as well.
 */
#include "KEngine/Render/Decal.h"

#include <algorithm>
#include "KEngine/Render/DecalAmountLimiter.h"
#include "KEngine/Render/DecalSystem.h"
#include "KEngine/Scene.h"
#include "KEngine/SimpleFieldAttributes.h"

ReflectedTypeBase* DecalParameters::TypeOf()
{
    // The null initializer is a constant, so the variable is ready before the registrators below
    // call TypeOf during static initialization.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<DecalParameters>(staticType, "DecalParameters", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "textureAlbedo", &DecalParameters::textureAlbedo);
        ReflectUtils::AddVar(t, "texturePbr", &DecalParameters::texturePbr);
        ReflectUtils::AddVar(t, "metalicMultiplier", &DecalParameters::metalicMultiplier)
            .AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Range(0.0f, 1.0f, true));
        ReflectUtils::AddVar(t, "roughnessMultiplier", &DecalParameters::roughnessMultiplier)
            .AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Range(0.0f, 1.0f, true));
    });
}

ReflectedTypeBase* Decal::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    // usedParameters is left out of the description because it is bookkeeping that OnEnable fills.
    return ReflectUtils::DescribeType<Decal>(staticType, "Decal", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Decal, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "parameters", &Decal::parameters);
        ReflectUtils::AddVar(t, "decalMask", &Decal::decalMask);
        ReflectUtils::AddVar(t, "alpha", &Decal::alpha)
            .AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Range(0.0f, 1.0f, true));
    });
}

static TypeRegistrator decalParametersRegistrator(DecalParameters::TypeOf());
static TypeRegistrator decalRegistrator(Decal::TypeOf());
static SceneSystemRegistrator<DecalAmountLimiterSystem> decalAmountLimiterSystemRegistrator("DecalAmountLimiterSystem");
static TypeRegistrator decalAmountLimiterSystemTypeRegistrator(DecalAmountLimiterSystem::TypeOf());
static TypeRegistrator decalAmountLimiterRegistrator(DecalAmountLimiter::TypeOf());

void DecalParameters::OnAfterDeserializeCallback()
{
    // The multipliers are baked into the atlas copy when it is packed, so new field values show
    // after a repack. For an object that no enabled decal uses, OnChanged does nothing.
    if (DecalSystem* system = DecalSystem::Get())
        system->OnChanged(this);
}

void Decal::OnEnable()
{
    // Remembered before anything else, since `parameters` may point elsewhere by the time
    // OnDisable runs.
    usedParameters = parameters;
    if (DecalSystem* system = DecalSystem::Get())
        system->AddUsed(usedParameters);
    // The scene list holds raw pointers, so OnDisable has to take this entry out again.
    if (const tinystl::shared_ptr<Scene> scene = GetScene())
        scene->decals.push_back(this);
}

void Decal::OnDisable()
{
    // Releases usedParameters, not `parameters`: releasing an object this decal never counted
    // would take away another decal's use.
    if (DecalSystem* system = DecalSystem::Get())
        system->RemoveUsed(usedParameters);
    usedParameters.reset();
    if (const tinystl::shared_ptr<Scene> scene = GetScene())
    {
        Decal** found = std::find(scene->decals.begin(), scene->decals.end(), this);
        if (found != scene->decals.end())
            scene->decals.erase(found);
    }
}

void Decal::SyncParameters()
{
    // Call this for enabled decals only. After OnDisable usedParameters is empty, so a call would
    // count a use that the next OnEnable counts again, while OnDisable releases just one.
    if (usedParameters == parameters)
        return;
    if (DecalSystem* system = DecalSystem::Get())
    {
        // If this decal was the sole user of A and now names B, A drops from 1 to 0 and frees its
        // rectangles at once, while B rises from 0 to 1 and waits for the next packing.
        system->RemoveUsed(usedParameters);
        system->AddUsed(parameters);
    }
    usedParameters = parameters;
}
