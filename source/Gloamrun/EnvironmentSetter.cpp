/*
 * When enabled, writes its environment into the owner's scene; among several setters in one scene,
 * the last one enabled decides.
 */
#include "Gloamrun/EnvironmentSetter.h"

#include "KEngine/GameObject.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/Scene.h"

static TypeRegistrator environmentSetterTypeRegistrator(EnvironmentSetter::TypeOf());

ReflectedTypeBase* EnvironmentSetter::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<EnvironmentSetter>(staticType, "EnvironmentSetter", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<EnvironmentSetter, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "environment", &EnvironmentSetter::environment);
    });
}

void EnvironmentSetter::OnEnable()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    // Without an owner or a scene nothing is written or logged, and the environment is not applied
    // later unless the component is enabled again.
    if (const tinystl::shared_ptr<Scene> scene = owner ? owner->GetScene() : tinystl::shared_ptr<Scene>())
        scene->environment = environment;
}
