/*
 * Describes the light components for reflection and keeps enabled lights in their scene's list for
 * their kind. OnEnable passes the light to EnterList and OnDisable to LeaveList; the concrete type
 * of the argument selects the list through ListOf. The lists hold raw pointers, so a light must
 * leave before it is destroyed. In edit mode no light is entered.
 */
#include "KEngine/Render/Light.h"

#include <algorithm>
#include "KEngine/GameObject.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/Scene.h"

// Has to stand before Light::TypeOf, which describes a variable of this type: C++ requires a
// specialisation to be declared before its first use.
template <>
ReflectedTypeBase* GetReflectedType<ShadowDrawingMode>()
{
    return GetEnumDescription<ShadowDrawingMode, false>("ShadowDrawingMode");
}

namespace
{
    // Declared without a body, so a light type with no specialisation below fails to build instead
    // of landing in a wrong list.
    template <class L>
    ke::vector<L*>* ListOf(Scene& scene);

    template <>
    ke::vector<DirLight*>* ListOf<DirLight>(Scene& scene) { return &scene.dirLights; }
    template <>
    ke::vector<PointLight*>* ListOf<PointLight>(Scene& scene) { return &scene.pointLights; }
    template <>
    ke::vector<SpotLight*>* ListOf<SpotLight>(Scene& scene) { return &scene.spotLights; }

    // The concrete light types do not run in edit mode themselves, but their reflected types
    // inherit Light's ExecuteInEditModeAttribute, so the scene still enables them there.
    template <class L>
    void EnterList(L& light)
    {
        const tinystl::shared_ptr<Scene> scene = light.GetScene();
        // No check for duplicates is made: each enable must be paired with a disable, since
        // LeaveList takes out one entry.
        if (scene && !scene->isEditMode)
            ListOf<L>(*scene)->push_back(&light);
    }

    // Removes the first entry, keeping the order of the rest.
    template <class L>
    void LeaveList(L& light)
    {
        const tinystl::shared_ptr<Scene> scene = light.GetScene();
        if (!scene)
            return;
        ke::vector<L*>* list = ListOf<L>(*scene);
        L** found = std::find(list->begin(), list->end(), &light);
        // A light enabled in edit mode was not listed, so not being found is a normal case here.
        if (found != list->end())
            list->erase(found);
    }
}

ReflectedTypeBase* Light::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Light>(staticType, "Light", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Light, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "color", &Light::color);
        ReflectUtils::AddVar(t, "intensity", &Light::intensity);
        ReflectUtils::AddVar(t, "drawShadows", &Light::drawShadows);
        ReflectUtils::AddVar(t, "shadowDrawingMode", &Light::shadowDrawingMode);
    });
}

ReflectedTypeBase* DirLight::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<DirLight>(staticType, "DirLight", [](ReflectedTypeBase* t) {
        // This link ties DirLight to the colour, intensity and shadow variables described for
        // Light; it adds none of its own.
        ReflectUtils::SetParentType<DirLight, Light>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
    });
}

// Each light type needs its own pair: *this must have the concrete type for ListOf to resolve, so
// the calls cannot move up into Light.
void DirLight::OnEnable() { EnterList(*this); }
void DirLight::OnDisable() { LeaveList(*this); }

ReflectedTypeBase* PointLight::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PointLight>(staticType, "PointLight", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<PointLight, Light>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(t, "radius", &PointLight::radius);
        ReflectUtils::AddVar(t, "innerRadius", &PointLight::innerRadius);
    });
}

void PointLight::OnEnable() { EnterList(*this); }
void PointLight::OnDisable() { LeaveList(*this); }

ReflectedTypeBase* SpotLight::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SpotLight>(staticType, "SpotLight", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<SpotLight, Light>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(t, "radius", &SpotLight::radius);
        ReflectUtils::AddVar(t, "innerRadius", &SpotLight::innerRadius);
        ReflectUtils::AddVar(t, "innerAngle", &SpotLight::innerAngle);
        ReflectUtils::AddVar(t, "outerAngle", &SpotLight::outerAngle);
    });
}

void SpotLight::OnEnable() { EnterList(*this); }
void SpotLight::OnDisable() { LeaveList(*this); }

// Static initialisers in one file run from top to bottom, so the enum and Light are registered
// before the lights derived from it.
static TypeRegistrator shadowDrawingModeRegistrator(GetReflectedType<ShadowDrawingMode>());
static TypeRegistrator lightRegistrator(Light::TypeOf());
static TypeRegistrator dirLightRegistrator(DirLight::TypeOf());
static TypeRegistrator pointLightRegistrator(PointLight::TypeOf());
static TypeRegistrator spotLightRegistrator(SpotLight::TypeOf());
